// The digital mapping data dialog (CdmDlg, template 148) with its item list
// (1088) and the item dialog CDmSelDlg (template 149, "変換項目の指定").
//
// The layers of the shared model are the conversion items of the scan, in the
// order of the item list (ascending by the code text); a layer's number is the
// item code (layer x 100 + type, e.g. 3001), its check the "変換する" column and
// its name the "ｼｪｰﾌﾟﾌｧｲﾙ名" column. The "属性ﾌｨｰﾙﾄﾞ名" column is kept here.
// The two combo boxes are the option groups "zone" (1107, "1".."19") and
// "datum" (1112, 日本測地系 / 世界測地系); the projection choice starts on
// 出力しない.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "convert/dm/dm_dataset.h"
#include "dialogs/converter_dialog.h"

namespace grivlet {

// One row of the item list, as the six columns show it (program text).
struct DmItemRow {
    std::string code;        // "%02d" of layer x 100 + type
    std::string convert;     // "変換する" or empty
    std::string class_name;  // classification name of the layer (may be empty)
    std::string type_name;   // "面", "線", ...
    std::string shape_name;  // output base name (path text, not CP932)
    std::string field_name;  // attribute field name, empty: no attribute
};

class CDmSelDlg;

class CdmDlgModel : public CdmDlg {
public:
    explicit CdmDlgModel(Host& host, std::unique_ptr<DataSet> data_set = nullptr);

    // ---- item list 1088 ----------------------------------------------------------
    // Columns "コード" 48, "変換区分" 80, "分類名称" 160, "ﾃﾞｰﾀﾀｲﾌﾟ" 64,
    // "ｼｪｰﾌﾟﾌｧｲﾙ名" 96, "属性ﾌｨｰﾙﾄﾞ名" 96 (headings in UTF-8, as the catalogue).
    static const std::vector<ColumnSpec>& item_columns();
    std::vector<DmItemRow> item_rows() const;
    DmItemRow item_row(int row) const;
    int item_count() const { return static_cast<int>(layers().size()); }
    // 全選択 (id 2) / 全解除 (id 3) on the item rows.
    void select_all_items() { select_all_layers(); }
    void clear_all_items() { clear_all_layers(); }
    // Writes one row back (what CDmSelDlg stores): the convert column, the
    // name and the attribute field name (empty: none).
    void store_item(int row, bool convert, const std::string& name, const std::string& field_name);

    // ---- 投影情報 ----------------------------------------------------------------
    int zone_choice() const;        // zone of the combo, 1..19
    bool datum_jgd2000() const;     // the datum combo shows 世界測地系
    void set_zone_choice(int zone);           // 1..19
    void set_datum_jgd2000(bool jgd2000);

    // Texts of the two warnings after 追加 (program text).
    static std::string mixed_datum_text();
    static std::string mixed_zone_text();

    ConvertOutcome convert() override;

protected:
    void after_scan() override;
    // Datum and zone of the sheets in the target list.
    void after_add() override;

private:
    dm::DmDataSet* dm_data();
    const dm::DmDataSet* dm_data() const;

    std::vector<std::string> fields_;  // attribute field name per item row
};

// The item dialog on one row of the item list. Its members mirror the
// controls; the enable states follow from them. Opened by a double click on
// an item row; 前へ / 次へ store the row and move to the neighbour; 閉じる stores.
class CDmSelDlg {
public:
    CDmSelDlg(CdmDlgModel& owner, int row);

    std::string code;          // 1093
    std::string caption;       // 1094: "%s (%s)" of classification and type name
    bool convert = false;      // 1011 "シェープファイルに変換する"
    std::string name;          // 1060
    bool attribute = false;    // 1013 "属性数値を取り出す"
    std::string field_name;    // 1090

    int row() const { return row_; }
    int type() const { return type_; }
    // 1096 / 1060: while 1011 is ticked.
    bool name_enabled() const { return convert; }
    // 1013 / 1090 / 1095: while 1011 is ticked, never for 注記 (type 7).
    bool attribute_enabled() const { return convert && type_ != 7; }
    bool prev_enabled() const { return row_ > 0; }                    // 1091 "<< 前へ <<"
    bool next_enabled() const { return row_ + 1 < owner_.item_count(); }  // 1092 ">> 次へ >>"

    void set_convert(bool on) { convert = on; }  // ticking 1011
    void prev();
    void next();
    void close();  // 閉じる: the row is stored

private:
    void show(int row);
    void store();

    CdmDlgModel& owner_;
    int row_ = 0;
    int type_ = 0;
};

}  // namespace grivlet
