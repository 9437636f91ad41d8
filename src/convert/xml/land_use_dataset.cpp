/*
 * Sets up the conversion of the land use map, whose one layer is read in one of two ways.
 * scan_folder fills sheets_, sheet_rows shows name, title and zone text of each sheet, and
 * zone_code turns the zone text of the first chosen row into a code. run takes its files from
 * sheets_, so it needs an earlier scan, and goes by the edition of the first file: 1 leads to
 * convert_surfaces, any other value to the JPGIS conversion with the table here.
 */
#include "convert/xml/land_use_dataset.h"

#include "convert/xml/land_use_scan.h"
#include "convert/xml/land_use_surfaces.h"
#include "convert/xml/sheet_run.h"

namespace grivlet {

namespace {

constexpr std::string_view kOutputName = "土地利用区域";  // the layer's display name
// Index of the zone text in a row's cells; it has to match the order name, title, zone in
// sheet_rows.
constexpr std::size_t kZoneColumn = 2;

const std::vector<xml::LayerDef> kEdition2Layers = {
    {"lu:LandUseCoverage/jps:CV_DiscreteCoverage.element/lu:LandUseSurface", "", xml::kPolygons, kOutputName,
     {xml::FieldDef{"", 0, "", "ID", 'C', 48, 0}, xml::FieldDef{"土地利用分類", 0, "", "CODE", 'N', 4, 0}},
     xml::SurfaceForm::kCoverage},
};

xml::JpgisSettings edition2_settings() {
    xml::JpgisSettings s;
    s.dataset_path = "/lu:GI/dataset/lu:object/lu:LandUseDS/lu:LandUseDS.object";
    s.layers = &kEdition2Layers;
    s.scope = xml::ReferenceScope::kKinds;
    s.record_form = xml::RecordForm::kEntriesInAttributes;
    return s;
}

// Edition 1: the areas of one file into the set.
void convert_surfaces(const XmlDocument& doc, const xml::JpgisFile&, const std::string& file_text,
                      const std::string& output_name, ShapeBatch& set, SheetNotes& notes) {
    const XmlNode dataset = LandUseSurfaces::dataset_of(doc);
    // A dataset element alone is not enough: without an area directly under it the file counts as
    // having no layer.
    const bool has_features = dataset && select_one(dataset, "lu:LUSurface");
    start_layer(notes, output_name, has_features);
    if (!has_features) return;
    LandUseSurfaces surfaces;
    surfaces.convert(dataset, file_text, output_name, set, notes, notes);
}

}  // namespace

const xml::JpgisSettings& land_use_settings() {
    static const xml::JpgisSettings settings = edition2_settings();
    return settings;
}

bool LandUseDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    return scan_land_use_folder(folder, host, sheets_);
}

std::vector<SheetRow> LandUseDataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    rows.reserve(sheets_.size());
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        rows.push_back(xml::xml_sheet_row({sheets_[i].name, sheets_[i].title, sheets_[i].zone}, i));
    return rows;
}

int LandUseDataSet::zone_code(const ConvertRequest& request) const {
    // Only the first chosen sheet sets the zone for the whole run. With no sheet, or a row too
    // short to hold the zone cell, the result is 2000, the same as for a zone text without a
    // number.
    if (request.sheets.empty() || request.sheets.front().cells.size() <= kZoneColumn) return 2000;
    return land_use_zone_code(request.sheets.front().cells[kZoneColumn]);
}

bool LandUseDataSet::run(const ConvertRequest& request, Host& host) {
    xml::JpgisRun run;
    run.files = jpgis_files(xml::xml_chosen_sheets(sheets_, request.sheets));
    run.layer_on = {1};  // the one layer is always converted
    run.layer_names = {request.layer_names.empty() ? std::string("tochiriyo") : request.layer_names[0]};
    run.output_folder = request.output_folder;
    run.zone = request.zone;
    // The scan gives edition 1 or 0, never 2, so the test is for 1 and everything else, an empty
    // list included, takes the JPGIS way.
    if (!run.files.empty() && run.files.front().edition == 1) {
        return run_document_edition(run, 0, kOutputName, &define_land_use_surface_fields, &convert_surfaces,
                                    host);
    }
    return run_jpgis_edition(land_use_settings(), run, host);
}

std::unique_ptr<DataSet> make_land_use_dataset() { return std::make_unique<LandUseDataSet>(); }

}  // namespace grivlet
