// Fuzz target of the land condition (25000tx) and land use (5000tx) readers:
// the input is one XML file in a folder that both data sets scan; every sheet
// found is converted (its edition from its head: the JPGIS features, the GML
// coverage with its tuple lists, or the inline short-encoded surfaces) into a
// temporary folder. A garbled or cut file may log lines but must never crash;
// the sets read back whole (invariants.h).
#include <cstdint>
#include <filesystem>
#include <string>

#include "convert/xml/land_condition_dataset.h"
#include "convert/xml/land_use_dataset.h"
#include "invariants.h"
#include "platform/host.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace grivlet;

void convert(DataSet& data_set, int layers, const fs::path& in, const fs::path& out) {
    RecordingHost host;
    if (!data_set.scan_folder(in, host)) return;
    ConvertRequest request;
    request.sheets = data_set.sheet_rows();
    for (int i = 0; i < layers; ++i) {
        request.layer_on.push_back(1);
        request.layer_names.push_back("set" + std::to_string(i));
    }
    request.input_folder = in;
    request.output_folder = out;
    request.zone = 2000;
    fuzz::clear_folder(out);
    data_set.run(request, host);
    fuzz::check_outputs(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::WorkFolder work("land");
    const fs::path in = work.in();
    fuzz::write_file(in / "sheet.xml", data, size);
    LandConditionDataSet land_condition;
    convert(land_condition, LandConditionDataSet::kLayers, in, work.out());
    LandUseDataSet land_use;
    convert(land_use, 1, in, work.out());
    return 0;
}
