// Fuzz target of the JPGIS feature reader: the input is one XML file,
// converted into every set of the 25000x table (one shared index over the
// dataset's children) and of a small coverage table (indexes per element
// kind, polygons whose fields come from records), in a temporary folder. A
// garbled or cut file may log lines but must never crash; the sets read back
// whole (invariants.h).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "convert/xml/boundary25000x_dataset.h"
#include "convert/xml/jpgis_driver.h"
#include "invariants.h"
#include "work_folder.h"
#include "platform/host.h"

namespace {

namespace fs = std::filesystem;
using namespace grivlet;
using namespace grivlet::xml;

const fs::path& work_folder() {
    static const fuzz::WorkFolder folder("jpgis");
    return folder.path();
}

// The same samples read as a coverage: areas under the dataset whose fields
// come from records, every kind in its own index.
const JpgisSettings& coverage_settings() {
    static const std::vector<LayerDef> layers = {
        {"行政界", "線", kLines, "線", {{"", 0, "", "ID", 'C', 48, 0}, {"データ項目", 0, "", "DCODE", 'N', 2, 0}}},
        {"c/jps:CV_DiscreteCoverage.element/e", "", kPolygons, "面",
         {{"", 0, "", "ID", 'C', 48, 0}, {"大分類", 0, "", "CODE1", 'C', 4, 0}, {"名称", 0, "", "NAME", 'C', 20, 0}},
         SurfaceForm::kCoverage},
        {"行政区域", "代表点", kPoints, "点", {{"", 0, "", "ID", 'C', 48, 0}, {"名称", 1, "Br", "REF", 'C', 16, 0}}},
        {"橋", "", kTableOnly, "表", {{"", 0, "", "ID", 'C', 16, 0}, {"名称", 0, "", "NAME", 'C', 50, 0}}},
    };
    static const JpgisSettings settings = [] {
        JpgisSettings s;
        s.dataset_path = "/acj:GI/dataset";
        s.layers = &layers;
        s.scope = ReferenceScope::kKinds;
        s.points_by_reference = true;
        return s;
    }();
    return settings;
}

void convert(const JpgisSettings& settings, const fs::path& file, const fs::path& out) {
    RecordingHost host;
    JpgisRun run;
    run.files.push_back({file, "sheet.xml", "", 0});
    for (std::size_t i = 0; i < settings.layers->size(); ++i) {
        run.layer_on.push_back(1);
        run.layer_names.push_back("set" + std::to_string(i));
    }
    run.output_folder = out;
    run.zone = 2000;
    JpgisRules rules;
    fuzz::clear_folder(out);
    run_jpgis(settings, rules, run, host);
    fuzz::check_outputs(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = work_folder() / "sheet.xml";
    if (std::FILE* fp = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, fp);
        std::fclose(fp);
    }
    const fs::path out = work_folder() / "out";
    std::error_code ec;
    fs::create_directory(out, ec);
    convert(boundary25000x_settings(), file, out);
    convert(coverage_settings(), file, out);
    return 0;
}
