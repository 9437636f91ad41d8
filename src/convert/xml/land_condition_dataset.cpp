/*
 * Sets up the conversion of the land condition map and chooses between its two readers.
 * scan_folder keeps the sheets it finds in sheets_, sheet_rows lists them in the same order, and
 * run looks up the chosen ones there, so a scan has to come first. The edition of the first chosen
 * sheet sends the run either to the JPGIS conversion, driven by the layer table and settings here,
 * or to convert_coverage, which handles one document at a time.
 */
#include "convert/xml/land_condition_dataset.h"

#include "convert/xml/land_condition_coverage.h"
#include "convert/xml/land_condition_scan.h"
#include "convert/xml/sheet_run.h"

namespace grivlet {

namespace {

using xml::FieldDef;
using xml::LayerDef;

constexpr FieldDef kId{"", 0, "", "ID", 'C', 48, 0};

FieldDef text(std::string_view xml_name, std::string_view dbf_name, int width) {
    return FieldDef{xml_name, 0, "", dbf_name, 'C', width, 0};
}

// The row order matters: run pairs layer_on, layer_names and its default names with these rows by
// index, and kAreaRow is the index of the third. The line layers find their attributes by element
// name, the areas by the Japanese names of their record entries.
const std::vector<LayerDef> kEdition1Layers = {
    {"lc:CLandformClass", "", xml::kLines, "土地分類線",
     {kId, text("lc:CLandformClass.mapName", "ZNAME", 24), text("lc:CLandformClass.majorClass", "CODE1", 4),
      text("lc:CLandformClass.middleClass", "CODE2", 4), text("lc:CLandformClass.minorClass", "CODE3", 4)}},
    {"lc:Contour", "", xml::kLines, "等高線",
     {kId, text("lc:Contour.mapName", "ZNAME", 24), text("lc:Contour.majorClass", "CODE1", 4),
      text("lc:Contour.middleClass", "CODE2", 4), text("lc:Contour.minorClass", "CODE3", 4)}},
    {"lc:LandformClassCoverage/jps:CV_DiscreteCoverage.element/lc:SLandformClass", "", xml::kPolygons,
     "土地分類面",
     {kId, text("図葉名", "ZNAME", 24), text("大分類", "CODE1", 4), text("中分類", "CODE2", 4),
      text("小分類", "CODE3", 4)},
     xml::SurfaceForm::kCoverage},
};

xml::JpgisSettings edition1_settings() {
    xml::JpgisSettings s;
    s.dataset_path = "/lc:GI/dataset/lc:object/lc:LandConditionDS/lc:LandConditionDS.object";
    // Only the table's address is kept, so the table must live as long as the settings; at
    // namespace scope it does.
    s.layers = &kEdition1Layers;
    s.scope = xml::ReferenceScope::kKinds;
    s.record_form = xml::RecordForm::kEntryPerAttributes;
    s.curve_reference_from_first_feature = true;
    s.skip_table_only = true;
    return s;
}

constexpr std::size_t kAreaRow = 2;  // the one row of edition 2

// Edition 2: the tuples of one file's coverage into the area set.
void convert_coverage(const XmlDocument& doc, const xml::JpgisFile& file, const std::string& file_text,
                      const std::string& output_name, ShapeBatch& set, SheetNotes& notes) {
    const XmlNode cov = LandConditionCoverage::coverage_of(doc);
    const XmlNode tuples = cov ? LandConditionCoverage::tuple_list_of(cov) : XmlNode();
    // Called before the return, so start_layer also learns of a file that has no coverage or no
    // tuple list.
    start_layer(notes, output_name, static_cast<bool>(tuples));
    if (!tuples) return;
    // A new converter for each file, so no polygon index or ring buffer carries over. notes serves
    // as both log and progress.
    LandConditionCoverage coverage;
    coverage.convert(cov, tuples, file_text, file.sheet_name, output_name, set, notes, notes);
}

}  // namespace

const xml::JpgisSettings& land_condition_settings() {
    static const xml::JpgisSettings settings = edition1_settings();
    return settings;
}

bool LandConditionDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    return scan_land_condition_folder(folder, host, sheets_);
}

std::vector<SheetRow> LandConditionDataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    rows.reserve(sheets_.size());
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        rows.push_back(xml::xml_sheet_row({sheets_[i].name, sheets_[i].title}, i));
    return rows;
}

int LandConditionDataSet::zone_code(const ConvertRequest&) const { return 2000; }

bool LandConditionDataSet::run(const ConvertRequest& request, Host& host) {
    static const char* const kDefaultNames[kLayers] = {"lchikei", "contour", "pchikei"};
    xml::JpgisRun run;
    run.files = jpgis_files(xml::xml_chosen_sheets(sheets_, request.sheets));
    for (std::size_t i = 0; i < kLayers; ++i) {
        // Entries the request lacks fall back to on and to the default name: layer_on {0} without
        // names turns lchikei off and leaves contour and pchikei on.
        run.layer_on.push_back(i < request.layer_on.size() ? request.layer_on[i] : 1);
        run.layer_names.push_back(i < request.layer_names.size() ? request.layer_names[i]
                                                                 : std::string(kDefaultNames[i]));
    }
    run.output_folder = request.output_folder;
    run.zone = request.zone;
    // front() needs a non-empty list; with no files the JPGIS run is called instead.
    if (!run.files.empty() && run.files.front().edition == 2) {
        return run_document_edition(run, kAreaRow, kEdition1Layers[kAreaRow].output_name,
                                    &define_coverage_area_fields, &convert_coverage, host);
    }
    return run_jpgis_edition(land_condition_settings(), run, host);
}

std::unique_ptr<DataSet> make_land_condition_dataset() { return std::make_unique<LandConditionDataSet>(); }

}  // namespace grivlet
