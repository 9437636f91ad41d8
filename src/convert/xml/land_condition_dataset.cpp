#include "convert/xml/land_condition_dataset.h"

#include "convert/xml/land_condition_coverage.h"
#include "convert/xml/sheet_run.h"
#include "job/close_outputs.h"
#include "platform/cp932.h"

namespace grivlet {

namespace {

using xml::FieldDef;
using xml::LayerDef;

constexpr FieldDef kId{"", 0, "", "ID", 'C', 48, 0};

FieldDef text(std::string_view xml_name, std::string_view dbf_name, int width) {
    return FieldDef{xml_name, 0, "", dbf_name, 'C', width, 0};
}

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
    s.layers = &kEdition1Layers;
    s.scope = xml::ReferenceScope::kKinds;
    s.record_form = xml::RecordForm::kEntryPerAttributes;
    s.curve_reference_from_first_feature = true;
    s.skip_table_only = true;
    return s;
}

constexpr int kAreaRow = 2;                   // the one row of edition 2
constexpr const char* kAreaName = "土地分類面";  // its display name

// Edition 1 run: the JPGIS feature conversion, file by file.
void run_edition1(const std::vector<LandConditionSheet>& sheets, const xml::JpgisRun& run,
                  RunFrame& frame) {
    xml::JpgisRules rules;
    xml::JpgisJob job(land_condition_settings(), rules, frame);
    if (job.create_outputs(run)) {
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            if (sheets[i].edition == 1) {
                job.convert_file(run.files[i]);
            } else {
                announce_file(frame.progress(), sheets[i].name);
                frame.log().log(other_edition_text(path_to_text(sheets[i].path)));
            }
        }
    }
    job.close_outputs(run.zone);
}

// Edition 2 run: the area set from the coverages.
void run_edition2(const std::vector<LandConditionSheet>& sheets, const xml::JpgisRun& run,
                  RunFrame& frame) {
    if (!run.layer_on[kAreaRow]) return;
    ShapeWriter set;
    define_coverage_area_fields(set);
    if (!create_polygon_set(set, run.output_folder, run.layer_names[kAreaRow], frame.log())) return;
    CWorkJobDlg& progress = frame.progress();
    const std::string area_name = J(kAreaName);
    XmlDocument doc;
    LandConditionCoverage coverage;
    for (const LandConditionSheet& sheet : sheets) {
        announce_file(progress, sheet.name);
        const std::string file_text = path_to_text(sheet.path);
        if (sheet.edition != 2) {
            frame.log().log(other_edition_text(file_text));
            continue;
        }
        if (!doc.load(sheet.path)) {
            frame.log().logf(J("入力ファイル %s が開けません。\n").c_str(), file_text.c_str());
            continue;
        }
        const XmlNode cov = LandConditionCoverage::coverage_of(doc);
        const XmlNode tuples = cov ? LandConditionCoverage::tuple_list_of(cov) : XmlNode();
        start_layer(progress, area_name, static_cast<bool>(tuples));
        if (tuples)
            coverage.convert(cov, tuples, file_text, sheet.map_name, area_name, set, frame.log(), progress);
        doc.release();
    }
    close_set(set, run.zone, frame.log());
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
        rows.push_back(land_condition_row(sheets_[i], static_cast<int>(i)));
    return rows;
}

int LandConditionDataSet::zone_code(const ConvertRequest&) const { return 2000; }

bool LandConditionDataSet::run(const ConvertRequest& request, Host& host) {
    static const char* const kDefaultNames[kLayers] = {"lchikei", "contour", "pchikei"};
    std::vector<LandConditionSheet> sheets;
    for (const std::size_t i : chosen_positions(request.sheets, 2, sheets_.size())) sheets.push_back(sheets_[i]);
    xml::JpgisRun run;
    for (const LandConditionSheet& s : sheets)
        run.files.push_back(xml::JpgisFile{s.path, s.name, s.map_name, s.edition});
    for (std::size_t i = 0; i < kLayers; ++i) {
        run.layer_on.push_back(i < request.layer_on.size() ? request.layer_on[i] : 1);
        run.layer_names.push_back(i < request.layer_names.size() ? request.layer_names[i]
                                                                 : std::string(kDefaultNames[i]));
    }
    run.output_folder = request.output_folder;
    run.zone = request.zone;

    RunFrame frame(host, request.output_folder);
    if (!frame.begin()) return false;
    if (!sheets.empty() && sheets.front().edition == 2)
        run_edition2(sheets, run, frame);
    else
        run_edition1(sheets, run, frame);
    return frame.finish();
}

std::unique_ptr<DataSet> make_land_condition_dataset() { return std::make_unique<LandConditionDataSet>(); }

}  // namespace grivlet
