/*
 * Turns a folder of map sheet files into list rows and converts the chosen ones through run_jpgis.
 * scan_folder fills sheets_, sheet_rows puts each index into a hidden cell, and run looks those
 * indexes up in sheets_ again, so the scan must come first and the list must not change until the
 * run. A line feature with several names or route numbers becomes several records; record_count
 * and field_values have to agree on how those are numbered.
 */
#include "convert/xml/sdf25k_dataset.h"

#include <algorithm>

#include "convert/xml/sdf25k_layers.h"
#include "platform/cp932.h"

namespace grivlet::xml {
namespace {

constexpr std::string_view kName = "名称";
constexpr std::string_view kNumber = "国道番号";

// The line layers whose records repeat per name and route number.
bool repeats(const LayerDef& layer) {
    // Point and polygon layers carry 名称 too but are left to the base rules. Of the line layers in
    // the table, 道路区間, 鉄道区間 and 河川区間 qualify; 水域界 and 行政界 have neither field.
    if (layer.kind != kLines) return false;
    return std::any_of(layer.fields.begin(), layer.fields.end(),
                       [](const FieldDef& f) { return f.xml_name == kName || f.xml_name == kNumber; });
}

}  // namespace

void Sdf25kRules::collect(XmlNode feature) {
    names_.clear();
    numbers_.clear();
    select_all(feature, kName, names_);
    select_all(feature, kNumber, numbers_);
}

int Sdf25kRules::record_count(const LayerDef& layer, XmlNode feature) {
    if (!repeats(layer)) return JpgisRules::record_count(layer, feature);
    collect(feature);
    // An empty list counts as one, so a feature without names or numbers still gets a record; 2
    // numbers and 3 names give 6.
    return static_cast<int>(std::max<std::size_t>(1, numbers_.size()) * std::max<std::size_t>(1, names_.size()));
}

void Sdf25kRules::field_values(const LayerDef& layer, XmlNode feature, int record, ShapeField* fields) {
    // The base writes its values first and the loop below replaces two of them; the other way
    // round the choice per record would be lost.
    JpgisRules::field_values(layer, feature, record, fields);
    if (!repeats(layer)) return;
    collect(feature);
    const std::size_t per_number = std::max<std::size_t>(1, names_.size());
    // With 3 names, record 4 takes name 4 % 3 = 1 and number 4 / 3 = 1, both counted from 0.
    const std::size_t name = static_cast<std::size_t>(record) % per_number;
    const std::size_t number = static_cast<std::size_t>(record) / per_number;
    // Field 0 is the ID in each layer of the table, so the search starts at 1.
    for (std::size_t f = 1; f < layer.fields.size(); ++f) {
        const std::string_view xml = layer.fields[f].xml_name;
        // When the list is empty, index 0 already lies past its end and the field becomes an empty
        // string.
        if (xml == kName)
            fields[f].value = name < names_.size() ? node_text(names_[name]) : std::string();
        else if (xml == kNumber)
            fields[f].value = number < numbers_.size() ? node_text(numbers_[number]) : std::string();
    }
}

const JpgisSettings& sdf25k_settings() {
    static const JpgisSettings settings = [] {
        JpgisSettings s;
        s.dataset_path = "/sdf25k:GI/dataset";
        s.layers = &sdf25k_layers();
        s.scope = ReferenceScope::kDocument;
        s.points_by_reference = true;
        return s;
    }();
    return settings;
}

bool Sdf25kDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    sheets_ = scan_sdf25k_folder(folder, host);
    if (sheets_.empty()) {
        host.message_box(
            J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
              "数値地図CD内のZIPファイルを解凍したフォルダーを指定してください。"));
        return false;
    }
    return true;
}

std::vector<SheetRow> Sdf25kDataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    rows.reserve(sheets_.size());
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        rows.push_back(xml_sheet_row({sheets_[i].name, sheets_[i].title, sheets_[i].zone}, i));
    return rows;
}

int Sdf25kDataSet::zone_code(const ConvertRequest&) const { return 2000; }

bool Sdf25kDataSet::run(const ConvertRequest& request, Host& host) {
    JpgisRun run;
    for (const XmlSheet& s : xml_chosen_sheets(sheets_, request.sheets))
        run.files.push_back({s.path, s.name, s.title, 0});
    run.layer_on = request.layer_on;
    run.layer_names = request.layer_names;
    run.output_folder = request.output_folder;
    run.zone = request.zone;
    return run_jpgis(sdf25k_settings(), &make_rules<Sdf25kRules>, run, host);
}

std::unique_ptr<DataSet> make_sdf25k_dataset() { return std::make_unique<Sdf25kDataSet>(); }

}  // namespace grivlet::xml
