// Fuzz target of the JPGIS feature reader: the input is one XML file,
// converted into every set of the 25000x table (one shared index over the
// dataset's children) and of a small coverage table (indexes per element
// kind, polygons whose fields come from records), in a temporary folder. A
// garbled or cut file may log lines but must never crash; the sets read back
// whole (invariants.h).
#include <cstdint>
#include <filesystem>
#include <vector>

#include "convert/xml/boundary25000x_dataset.h"
#include "convert/xml/jpgis_driver.h"
#include "jpgis_run.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace grivlet;
using namespace grivlet::xml;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::WorkFolder work("jpgis");
    const fs::path file = work.in() / "sheet.xml";
    fuzz::write_file(file, data, size);
    fuzz::convert_every_layer(boundary25000x_settings(), &make_rules<JpgisRules>, run_jpgis, file, work.out());
    fuzz::convert_every_layer(coverage_settings(), &make_rules<JpgisRules>, run_jpgis, file, work.out());
    return 0;
}
