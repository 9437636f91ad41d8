/*
 * Keeps the conversion items of a digital mapping scan as the layers of the shared dialog model
 * and lets a second dialog edit them row by row. A scan fills the layers and a parallel list of
 * attribute field names, so one row index serves both. Adding sheets can preset datum, zone and
 * projection from what the target sheets agree on. Edits stay in the model until conversion, when
 * the field names are handed to the data set before the shared conversion runs.
 */
#include "dialogs/cdm_dlg.h"

#include <cstdio>

#include "convert/dm/dm_format.h"
#include "platform/cp932.h"

namespace grivlet {

namespace {

// The datum or zone found in the target list.
struct Agreement {
    // Moves only forward, from kNone to kValue to kMixed; value is meaningful only in kValue.
    enum State { kNone, kValue, kMixed } state = kNone;
    int value = 0;

    // The difference test comes first, so the first value is merely recorded. Taking 9, 9, 10
    // gives kValue with 9, stays there, then turns kMixed, which no later value can undo.
    void take(int v) {
        if (state == kValue && v != value) state = kMixed;
        if (state == kNone) {
            state = kValue;
            value = v;
        }
    }
};

// Index of the group within the dialog's options, which is also its index in option_values(); -1
// when the dialog has no such group.
int option_group(const DialogSpec& def, std::string_view cli_name) {
    for (std::size_t g = 0; g < def.options.size(); ++g)
        if (def.options[g].cli_name == cli_name) return static_cast<int>(g);
    return -1;
}

}  // namespace

CdmDlgModel::CdmDlgModel(Host& host, std::unique_ptr<DataSet> data_set)
    : CdmDlg(host, std::move(data_set)) {}

// Null when the data set is of another type, so callers test the result before use.
dm::DmDataSet* CdmDlgModel::dm_data() { return dynamic_cast<dm::DmDataSet*>(&data_set()); }

const dm::DmDataSet* CdmDlgModel::dm_data() const {
    return dynamic_cast<const dm::DmDataSet*>(&data_set());
}

const std::vector<ColumnSpec>& CdmDlgModel::item_columns() {
    static const std::vector<ColumnSpec> columns = {
        {"コード", 48},       {"変換区分", 80},     {"分類名称", 160},
        {"ﾃﾞｰﾀﾀｲﾌﾟ", 64}, {"ｼｪｰﾌﾟﾌｧｲﾙ名", 96}, {"属性ﾌｨｰﾙﾄﾞ名", 96},
    };
    return columns;
}

std::string CdmDlgModel::mixed_datum_text() {
    return J("変換対象データに含まれているデータは、異なる測地成果識別を持っています。\n"
             "このまま変換を行うと誤った図形が出力される可能性があります。");
}

std::string CdmDlgModel::mixed_zone_text() {
    return J("変換対象データに含まれているデータは、異なる座標系を持っています。\n"
             "このまま変換を行うと誤った図形が出力される可能性があります。");
}

// Both lists are rebuilt in one loop, in the order of items(), because store_item() and convert()
// rely on equal indexes. With another kind of data set both end up empty.
void CdmDlgModel::after_scan() {
    ConverterDialog::after_scan();
    std::vector<LayerState> layers;
    fields_.clear();
    if (const dm::DmDataSet* d = dm_data()) {
        for (const dm::DmItem& item : d->items()) {
            LayerState s;
            s.number = item.code();
            s.caption = dm::class_name(item.layer) + " (" + dm::type_name(item.type) + ")";
            s.name = item.name;
            s.on = item.selected;
            s.settings_slot = 0;  // item names are not kept in the settings
            layers.push_back(std::move(s));
            fields_.push_back(item.has_attribute ? item.attribute : std::string());
        }
    }
    set_layers(std::move(layers));
}

// A row out of range gives a blank record. Code 3001 splits into layer 30 and type 1; the format
// pads to two digits only, so 7 would read "07".
DmItemRow CdmDlgModel::item_row(int row) const {
    DmItemRow r;
    if (row < 0 || row >= item_count()) return r;
    const LayerState& l = layers()[static_cast<std::size_t>(row)];
    char code[24];
    std::snprintf(code, sizeof code, "%02d", l.number);
    r.code = code;
    r.convert = l.on ? J("変換する") : std::string();
    const int layer = l.number / 100;
    const int type = l.number % 100;
    r.class_name = dm::class_name(layer);
    r.type_name = dm::type_name(type);
    r.shape_name = l.name;
    r.field_name = fields_[static_cast<std::size_t>(row)];
    return r;
}

std::vector<DmItemRow> CdmDlgModel::item_rows() const {
    std::vector<DmItemRow> rows;
    for (int i = 0; i < item_count(); ++i) rows.push_back(item_row(i));
    return rows;
}

// Both lists are updated before notify(), so listeners see a consistent row.
void CdmDlgModel::store_item(int row, bool convert, const std::string& name,
                             const std::string& field_name) {
    if (row < 0 || row >= item_count()) return;
    fields_[static_cast<std::size_t>(row)] = field_name;
    LayerState& l = mutable_layers()[static_cast<std::size_t>(row)];
    l.on = convert;
    l.name = name;
    notify();
}

// The combo index counts from 0: index 8 is zone 9. Without the group the answer is zone 1.
int CdmDlgModel::zone_choice() const {
    const int g = option_group(def(), "zone");
    return g < 0 ? 1 : option_values()[static_cast<std::size_t>(g)] + 1;
}

bool CdmDlgModel::datum_jgd2000() const {
    const int g = option_group(def(), "datum");
    return g >= 0 && option_values()[static_cast<std::size_t>(g)] == 1;
}

void CdmDlgModel::set_zone_choice(int zone) { set_option(option_group(def(), "zone"), zone - 1); }

void CdmDlgModel::set_datum_jgd2000(bool jgd2000) {
    set_option(option_group(def(), "datum"), jgd2000 ? 1 : 0);
}

void CdmDlgModel::after_add() {
    const dm::DmDataSet* d = dm_data();
    if (!d) return;
    // Sheets that carry no datum or zone take no part: the result must not
    // depend on the order in which the list holds the sheets.
    Agreement datum, zone;
    for (const SheetRow& row : target_rows()) {
        const dm::DmSheet* s = d->sheet_of(row);
        if (!s) continue;
        // Datum 0 is a real value and only negatives mean none, whereas a zone must be above 0 to
        // count.
        if (s->datum >= 0) datum.take(s->datum);
        if (s->zone > 0) zone.take(s->zone);
    }
    // Datum and zone are judged separately: sheets with one datum but zones 9 and 10 set the datum
    // and switch projection output on (0), then show the zone warning and leave the zone choice
    // alone.
    if (datum.state == Agreement::kValue) {
        set_projection(0);
        set_datum_jgd2000(datum.value != 0);
    } else if (datum.state == Agreement::kMixed) {
        host().message_box(mixed_datum_text());
    }
    if (zone.state == Agreement::kValue) {
        set_zone_choice(zone.value);
        set_projection(0);
    } else if (zone.state == Agreement::kMixed) {
        host().message_box(mixed_zone_text());
    }
}

ConvertOutcome CdmDlgModel::convert() {
    if (dm::DmDataSet* d = dm_data()) {
        // Must precede the base conversion. Index i names the same item here and in the data set;
        // an empty field name switches the attribute off.
        for (std::size_t i = 0; i < fields_.size(); ++i)
            d->set_attribute(i, !fields_[i].empty(), fields_[i]);
    }
    return ConverterDialog::convert();
}

// ---- CDmSelDlg ------------------------------------------------------------------

CDmSelDlg::CDmSelDlg(CdmDlgModel& owner, int row) : owner_(owner) { show(row); }

void CDmSelDlg::show(int row) {
    row_ = row;
    const DmItemRow r = owner_.item_row(row);
    code = r.code;
    caption = r.class_name + " (" + r.type_name + ")";
    convert = !r.convert.empty();
    name = r.shape_name;
    // The type is the number in the last two characters of the code.
    type_ = dm::to_int(code.size() >= 2 ? std::string_view(code).substr(code.size() - 2) : code);
    attribute = !r.field_name.empty();
    field_name = r.field_name;
}

// An empty field name means "no attribute" in the list, so a ticked box with no name is stored as
// "DATA". Unticking drops the typed name.
void CDmSelDlg::store() {
    std::string field;
    if (attribute) field = field_name.empty() ? std::string("DATA") : field_name;
    owner_.store_item(row_, convert, name, field);
}

void CDmSelDlg::prev() {
    if (!prev_enabled()) return;
    // Stored first, since show() overwrites the members with the neighbour's values.
    store();
    show(row_ - 1);
}

void CDmSelDlg::next() {
    if (!next_enabled()) return;
    store();
    show(row_ + 1);
}

void CDmSelDlg::close() { store(); }

}  // namespace grivlet
