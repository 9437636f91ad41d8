#include "convert/xml/land_use_dataset.h"

#include "convert/xml/land_use_surfaces.h"
#include "convert/xml/sheet_run.h"
#include "job/close_outputs.h"
#include "platform/cp932.h"

namespace grivlet {

namespace {

constexpr const char* kOutputName = "土地利用区域";  // the layer's display name
constexpr std::size_t kZoneColumn = 2, kHiddenColumn = 3;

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

// Edition 2 first: the JPGIS feature conversion, file by file.
void run_edition2(const std::vector<LandUseSheet>& sheets, const xml::JpgisRun& run, RunFrame& frame) {
    xml::JpgisRules rules;
    xml::JpgisJob job(land_use_settings(), rules, frame);
    if (job.create_outputs(run)) {
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            if (sheets[i].edition != 1) {
                job.convert_file(run.files[i]);
            } else {
                announce_file(frame.progress(), sheets[i].name);
                frame.log().log(other_edition_text(path_to_text(sheets[i].path)));
            }
        }
    }
    job.close_outputs(run.zone);
}

// Edition 1 first: the inline surfaces.
void run_edition1(const std::vector<LandUseSheet>& sheets, const xml::JpgisRun& run, RunFrame& frame) {
    ShapeWriter set;
    define_land_use_surface_fields(set);
    if (!create_polygon_set(set, run.output_folder, run.layer_names[0], frame.log())) return;
    CWorkJobDlg& progress = frame.progress();
    const std::string output_name = J(kOutputName);
    XmlDocument doc;
    LandUseSurfaces surfaces;
    for (const LandUseSheet& sheet : sheets) {
        announce_file(progress, sheet.name);
        const std::string file_text = path_to_text(sheet.path);
        if (sheet.edition != 1) {
            frame.log().log(other_edition_text(file_text));
            continue;
        }
        if (!doc.load(sheet.path)) {
            frame.log().logf(J("入力ファイル %s が開けません。\n").c_str(), file_text.c_str());
            continue;
        }
        const XmlNode dataset = LandUseSurfaces::dataset_of(doc);
        const bool has_features = dataset && select_one(dataset, "lu:LUSurface");
        start_layer(progress, output_name, has_features);
        if (has_features) surfaces.convert(dataset, file_text, output_name, set, frame.log(), progress);
        doc.release();
    }
    close_set(set, run.zone, frame.log());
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
    for (std::size_t i = 0; i < sheets_.size(); ++i) rows.push_back(land_use_row(sheets_[i], static_cast<int>(i)));
    return rows;
}

int LandUseDataSet::zone_code(const ConvertRequest& request) const {
    if (request.sheets.empty() || request.sheets.front().cells.size() <= kZoneColumn) return 2000;
    return land_use_zone_code(request.sheets.front().cells[kZoneColumn]);
}

bool LandUseDataSet::run(const ConvertRequest& request, Host& host) {
    std::vector<LandUseSheet> sheets;
    for (const std::size_t i : chosen_positions(request.sheets, kHiddenColumn, sheets_.size()))
        sheets.push_back(sheets_[i]);
    xml::JpgisRun run;
    for (const LandUseSheet& s : sheets)
        run.files.push_back(xml::JpgisFile{s.path, s.name, s.area_name, s.edition});
    run.layer_on = {1};  // the one layer is always converted
    run.layer_names = {request.layer_names.empty() ? std::string("tochiriyo") : request.layer_names[0]};
    run.output_folder = request.output_folder;
    run.zone = request.zone;

    RunFrame frame(host, request.output_folder);
    if (!frame.begin()) return false;
    if (!sheets.empty() && sheets.front().edition == 1)
        run_edition1(sheets, run, frame);
    else
        run_edition2(sheets, run, frame);
    return frame.finish();
}

std::unique_ptr<DataSet> make_land_use_dataset() { return std::make_unique<LandUseDataSet>(); }

}  // namespace grivlet
