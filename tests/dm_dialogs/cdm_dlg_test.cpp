// The CdmDlg model: item list, datum and zone after adding sheets, the item
// dialog CDmSelDlg, the checks of 変換 and the zone code.
#include <gtest/gtest.h>

#include "../dm/dm_text.h"
#include "convert/dm/dm_dataset.h"
#include "dialogs/catalogue.h"
#include "dialogs/cdm_dlg.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

using grivlet::test::read_file;
using grivlet::test::TempDir;
using grivlet::test::write_file;
using namespace grivlet::dm::test;
namespace fs = std::filesystem;

fs::path basic() { return grivlet::test::fixtures_dir() / "dm" / "basic"; }

// A model on a folder, without the user's settings.
struct Dialog {
    RecordingHost host;
    CdmDlgModel dlg{host};
    explicit Dialog(const fs::path& folder, bool scan_ok = true) {
        dlg.set_settings(std::nullopt);
        EXPECT_EQ(dlg.scan_folder(folder), scan_ok);
        dlg.input_folder = folder;
        dlg.initialise();
    }
    int row_of(int code) const { return dlg.layer_index(code); }
};

// A sheet file: number, datum (-1: no datum line), one group of points.
void sheet(const fs::path& folder, const std::string& file, const std::string& number, int datum) {
    auto v = header(number, "NAME", 1, 0, 0, 100, 100, 1, datum, {0, 0, 0, 0});
    v.push_back(group(73, {{5, 1}}));
    v.push_back(element(5, 73, 1, '0').num(36, 42, 10).num(43, 49, 10));
    write_file(folder / file, join(v));
}

TEST(CdmDlg, CatalogueOptionsAreTheZoneAndDatumCombos) {
    const DialogSpec* def = find_dialog_spec("dm");
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->options.size(), 2u);
    EXPECT_EQ(def->options[dm::kZoneOption].cli_name, "zone");
    EXPECT_EQ(def->options[dm::kZoneOption].choices.size(), 19u);
    EXPECT_EQ(def->options[dm::kDatumOption].cli_name, "datum");
    EXPECT_EQ(def->options[dm::kDatumOption].choices[1].caption, "世界測地系");
}

TEST(CdmDlg, ItemListAfterTheScan) {
    Dialog d(basic());
    const auto& cols = CdmDlgModel::item_columns();
    ASSERT_EQ(cols.size(), 6u);
    EXPECT_EQ(cols[0].heading, "コード");
    EXPECT_EQ(cols[0].width, 48);
    EXPECT_EQ(cols[5].heading, "属性ﾌｨｰﾙﾄﾞ名");
    EXPECT_EQ(cols[5].width, 96);

    const auto rows = d.dlg.item_rows();
    ASSERT_EQ(rows.size(), 6u);
    std::vector<std::string> codes;
    for (const auto& r : rows) codes.push_back(r.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"1103", "2102", "3001", "3506", "7305", "8107"}));
    const DmItemRow building = d.dlg.item_row(d.row_of(3001));
    EXPECT_EQ(building.code, "3001");
    EXPECT_EQ(building.convert, J("変換する"));
    EXPECT_EQ(building.class_name, J("建物"));
    EXPECT_EQ(building.type_name, J("面"));
    EXPECT_EQ(building.shape_name, "dmdt3001");
    EXPECT_EQ(building.field_name, "");
    EXPECT_EQ(d.dlg.item_row(d.row_of(7305)).field_name, "ELEV");
    EXPECT_EQ(d.dlg.item_row(d.row_of(1103)).type_name, J("円"));
    // The layers of the shared model: numbered by item code, named like the items.
    EXPECT_EQ(d.dlg.layers()[static_cast<std::size_t>(d.row_of(3001))].caption, J("建物 (面)"));

    // Sheet list: number, name, title, coordinates, index.
    ASSERT_EQ(d.dlg.data_rows().size(), 2u);
    EXPECT_EQ(d.dlg.data_rows()[0].cells[0], "09LD3511");
    EXPECT_EQ(d.dlg.data_rows()[1].cells[1].substr(0, 10), J("試験二丁目"));
    EXPECT_EQ(d.dlg.projection(), 1);  // 出力しない
}

TEST(CdmDlg, SelectAndClearAllItems) {
    Dialog d(basic());
    d.dlg.clear_all_items();
    for (const auto& r : d.dlg.item_rows()) EXPECT_EQ(r.convert, "");
    d.dlg.select_all_items();
    for (const auto& r : d.dlg.item_rows()) EXPECT_EQ(r.convert, J("変換する"));
}

TEST(CdmDlg, SheetNumberGivesZoneNineWithoutDatumLine) {
    TempDir dir;
    sheet(dir.path(), "a.dm", "09LD3511", -1);
    Dialog d(dir.path());
    d.dlg.set_datum_jgd2000(true);
    d.dlg.add({0});
    EXPECT_EQ(d.dlg.zone_choice(), 9);
    EXPECT_EQ(d.dlg.projection(), 0);   // 出力する
    EXPECT_TRUE(d.dlg.datum_jgd2000());  // unchanged
    EXPECT_TRUE(d.host.message_boxes.empty());
    EXPECT_EQ(d.dlg.build_request().zone, 2009);
}

TEST(CdmDlg, AgreeingDatumChoosesProjectionAndCombo) {
    TempDir dir;
    sheet(dir.path(), "a.dm", "AB000001", 1);
    sheet(dir.path(), "b.dm", "AB000002", 1);
    Dialog d(dir.path());
    d.dlg.add_all();
    EXPECT_EQ(d.dlg.projection(), 0);
    EXPECT_TRUE(d.dlg.datum_jgd2000());
    EXPECT_EQ(d.dlg.zone_choice(), 1);  // no zone found: the combo stays
    EXPECT_TRUE(d.host.message_boxes.empty());

    TempDir dir0;
    sheet(dir0.path(), "a.dm", "AB000001", 0);
    Dialog t(dir0.path());
    t.dlg.set_datum_jgd2000(true);
    t.dlg.add({0});
    EXPECT_FALSE(t.dlg.datum_jgd2000());
    EXPECT_EQ(t.dlg.build_request().zone, 1);
}

TEST(CdmDlg, MixedDatumsWarnInAnyOrder) {
    const std::string warning = J("変換対象データに含まれているデータは、異なる測地成果識別を持っています。\n"
                                  "このまま変換を行うと誤った図形が出力される可能性があります。");
    EXPECT_EQ(CdmDlgModel::mixed_datum_text(), warning);
    // Datum 0 then 1, 1 then 0 (by sheet number order in the list), and a third of datum 1.
    const std::vector<std::vector<std::pair<std::string, int>>> folders = {
        {{"AB000001", 0}, {"AB000002", 1}},
        {{"AB000001", 1}, {"AB000002", 0}},
        {{"AB000001", 0}, {"AB000002", 1}, {"AB000003", 1}},
        {{"AB000001", 1}, {"AB000002", 1}, {"AB000003", 0}},
    };
    for (const auto& sheets : folders) {
        TempDir dir;
        for (const auto& [number, datum] : sheets) sheet(dir.path(), number + ".dm", number, datum);
        Dialog d(dir.path());
        d.dlg.add_all();
        ASSERT_EQ(d.host.message_boxes.size(), 1u);
        EXPECT_EQ(d.host.message_boxes[0], warning);
        EXPECT_EQ(d.dlg.projection(), 1);  // the warning chooses nothing
    }
    // Added one by one: the second 追加 warns.
    TempDir dir;
    sheet(dir.path(), "b.dm", "AB000002", 0);
    sheet(dir.path(), "a.dm", "AB000001", 1);
    Dialog d(dir.path());
    d.dlg.double_click_data(1);
    EXPECT_TRUE(d.host.message_boxes.empty());
    EXPECT_TRUE(d.dlg.datum_jgd2000() == false);
    d.dlg.add({0});
    EXPECT_EQ(d.host.message_boxes.size(), 1u);
}

TEST(CdmDlg, SheetsWithoutDatumDoNotMakeItMixed) {
    // A sheet without a datum line takes no part, wherever the list holds it.
    for (const auto& order : {std::pair{-1, 0}, std::pair{0, -1}}) {
        TempDir dir;
        sheet(dir.path(), "a.dm", "AB000001", order.first);
        sheet(dir.path(), "b.dm", "AB000002", order.second);
        Dialog d(dir.path());
        d.dlg.add_all();
        EXPECT_TRUE(d.host.message_boxes.empty());
        EXPECT_EQ(d.dlg.projection(), 0);
    }
}

TEST(CdmDlg, MixedZonesWarn) {
    TempDir dir;
    sheet(dir.path(), "a.dm", "09LD0001", 1);
    sheet(dir.path(), "b.dm", "10LD0001", 1);
    Dialog d(dir.path());
    d.dlg.add_all();
    ASSERT_EQ(d.host.message_boxes.size(), 1u);
    EXPECT_EQ(d.host.message_boxes[0], J("変換対象データに含まれているデータは、異なる座標系を持っています。\n"
                                         "このまま変換を行うと誤った図形が出力される可能性があります。"));
    // The datum agreed: projection and datum are chosen, the zone combo stays.
    EXPECT_EQ(d.dlg.projection(), 0);
    EXPECT_EQ(d.dlg.zone_choice(), 1);
    // Removing needs no check.
    d.dlg.remove({1});
    EXPECT_EQ(d.host.message_boxes.size(), 1u);
}

TEST(CdmDlg, ItemDialogShowsAndStoresRows) {
    Dialog d(basic());
    const int row = d.row_of(3001);
    CDmSelDlg sel(d.dlg, row);
    EXPECT_EQ(sel.code, "3001");
    EXPECT_EQ(sel.caption, J("建物 (面)"));
    EXPECT_TRUE(sel.convert);
    EXPECT_EQ(sel.name, "dmdt3001");
    EXPECT_FALSE(sel.attribute);
    EXPECT_EQ(sel.type(), 1);
    EXPECT_TRUE(sel.name_enabled());
    EXPECT_TRUE(sel.attribute_enabled());
    EXPECT_TRUE(sel.prev_enabled());
    EXPECT_TRUE(sel.next_enabled());

    // Ticking the attribute with an empty field name stores "DATA".
    sel.attribute = true;
    sel.name = "tatemono";
    sel.next();
    EXPECT_EQ(sel.row(), row + 1);
    EXPECT_EQ(d.dlg.item_row(row).field_name, "DATA");
    EXPECT_EQ(d.dlg.item_row(row).shape_name, "tatemono");
    EXPECT_EQ(sel.code, "3506");

    // Unticking 1011 disables the name and the attribute; the row stores empty.
    sel.set_convert(false);
    EXPECT_FALSE(sel.name_enabled());
    EXPECT_FALSE(sel.attribute_enabled());
    sel.prev();
    EXPECT_EQ(sel.row(), row);
    EXPECT_EQ(d.dlg.item_row(row + 1).convert, "");
    // Back on 3001: the stored values come back.
    EXPECT_TRUE(sel.attribute);
    EXPECT_EQ(sel.field_name, "DATA");
    sel.attribute = false;
    sel.close();
    EXPECT_EQ(d.dlg.item_row(row).field_name, "");
}

TEST(CdmDlg, ItemDialogEnableRules) {
    Dialog d(basic());
    // First row: no 前へ. Last row (8107, 注記): no 次へ, no attribute.
    CDmSelDlg first(d.dlg, 0);
    EXPECT_FALSE(first.prev_enabled());
    first.prev();
    EXPECT_EQ(first.row(), 0);
    CDmSelDlg last(d.dlg, d.dlg.item_count() - 1);
    EXPECT_EQ(last.code, "8107");
    EXPECT_FALSE(last.next_enabled());
    EXPECT_TRUE(last.name_enabled());
    EXPECT_FALSE(last.attribute_enabled());
    // 7305 carries ELEV: ticked with its field name.
    CDmSelDlg point(d.dlg, d.row_of(7305));
    EXPECT_TRUE(point.attribute);
    EXPECT_EQ(point.field_name, "ELEV");
    EXPECT_TRUE(point.attribute_enabled());
    // A row not selected opens with name and attribute disabled.
    d.dlg.clear_all_items();
    CDmSelDlg off(d.dlg, d.row_of(7305));
    EXPECT_FALSE(off.convert);
    EXPECT_FALSE(off.name_enabled());
    EXPECT_FALSE(off.attribute_enabled());
    off.set_convert(true);
    EXPECT_TRUE(off.name_enabled());
    EXPECT_TRUE(off.attribute_enabled());
}

TEST(CdmDlg, ChecksOfConvert) {
    TempDir out;
    Dialog d(basic());
    d.dlg.output_folder = (out / "new").string();
    EXPECT_EQ(d.dlg.convert(), ConvertOutcome::kRefused);
    ASSERT_EQ(d.host.message_boxes.size(), 1u);
    EXPECT_EQ(d.host.message_boxes[0], J("変換対象データを選択してください。"));
    d.dlg.add_all();  // the two sheets differ in datum: a warning
    d.host.message_boxes.clear();
    d.dlg.clear_all_items();
    EXPECT_EQ(d.dlg.convert(), ConvertOutcome::kRefused);
    d.dlg.output_folder = (out / "a" / "b").string();
    d.dlg.set_layer_on(d.row_of(3001), true);
    EXPECT_EQ(d.dlg.convert(), ConvertOutcome::kRefused);
    ASSERT_EQ(d.host.message_boxes.size(), 2u);
    EXPECT_EQ(d.host.message_boxes[0], J("変換する項目を最低１つ選択してください。"));
    EXPECT_EQ(d.host.message_boxes[1],
              J("出力フォルダー見つからないか作成に失敗しました。\n別なフォルダーを選択して下さい。"));
    EXPECT_FALSE(fs::exists(out / "new"));
    EXPECT_FALSE(fs::exists(out / "a"));
}

TEST(CdmDlg, ConvertHandsItemsFieldsAndZone) {
    TempDir out, conf;
    Dialog d(basic());
    d.dlg.set_settings(SettingsStore(conf / "settings"));
    d.dlg.add({0});  // 09LD3511: JGD2000, zone 9
    EXPECT_EQ(d.dlg.zone_choice(), 9);
    EXPECT_TRUE(d.dlg.datum_jgd2000());
    d.dlg.clear_all_items();
    CDmSelDlg sel(d.dlg, d.row_of(3001));
    sel.set_convert(true);
    sel.name = "建物";  // path text, as the edit hands it over
    sel.attribute = true;
    sel.field_name = "NUM";
    sel.close();
    // Zone code from the combos: the user picks zone 8.
    d.dlg.set_zone_choice(8);
    d.dlg.output_folder = out.path().string() + "/";
    EXPECT_EQ(d.dlg.build_request().zone, 2008);
    ASSERT_EQ(d.dlg.convert(), ConvertOutcome::kConverted);
    const fs::path base = out / fs::path(u8"建物");
    ASSERT_TRUE(fs::exists(base.string() + ".shp"));
    EXPECT_NE(read_file(base.string() + ".prj").find("JGD_2000_Japan_Zone_8"), std::string::npos);
    const std::string dbf = read_file(base.string() + ".dbf");
    EXPECT_NE(dbf.find("NUM"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 6);  // shp shx dbf prj cpg qix
    // Only the output folder is kept in the settings.
    SettingsStore store(conf / "settings");
    const std::string key = J("Software\\Halvorn\\Plotmere\\DM\\Parameters");
    EXPECT_EQ(store.read(key, "OutputPath"), d.dlg.output_folder);
    EXPECT_FALSE(store.read(key, "ShapeName01").has_value());

    // 出力しない: no projection file.
    d.dlg.set_projection(1);
    EXPECT_EQ(d.dlg.build_request().zone, -1);
}

TEST(CdmDlg, CliNamesDriveTheItemsAndCombos) {
    Dialog d(basic());
    EXPECT_GE(d.dlg.layer_index(3001), 0);
    EXPECT_EQ(d.dlg.layer_index(3002), -1);
    EXPECT_TRUE(d.dlg.set_option_by_cli("zone", "12"));
    EXPECT_TRUE(d.dlg.set_option_by_cli("datum", "jgd2000"));
    EXPECT_FALSE(d.dlg.set_option_by_cli("zone", "20"));
    d.dlg.set_projection(0);
    EXPECT_EQ(d.dlg.build_request().zone, 2012);
}

TEST(CdmDlg, EmptyFolderSaysNoDmData) {
    TempDir dir;
    Dialog d(dir.path(), false);
    ASSERT_EQ(d.host.message_boxes.size(), 1u);
    EXPECT_EQ(d.host.message_boxes[0], J("ＤＭデータが見つかりません。正しいフォルダーを選択してください。"));
    EXPECT_EQ(d.dlg.item_count(), 0);
}

}  // namespace
}  // namespace grivlet
