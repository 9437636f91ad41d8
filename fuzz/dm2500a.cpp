// Fuzz target of the 2500a line reader: the input is one file, cut into
// feature chunks and converted into every layer of its feature group in a
// temporary folder (polygons reading their boundary lines back by offset).
// A garbled or cut file may log but must never crash; the sets read back
// whole (invariants.h).
#include <cstdint>
#include <filesystem>
#include <string>

#include "convert/xml/dm2500a_job.h"
#include "invariants.h"
#include "platform/host.h"
#include "work_folder.h"

namespace fs = std::filesystem;
using namespace grivlet;
using namespace grivlet::xml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::WorkFolder work("dm2500a");
    const fs::path file = work.in() / "sheet.xml";
    fuzz::write_file(file, data, size);
    const fs::path out = work.out();
    fuzz::clear_folder(out);

    // The chunks alone: every feature lies inside the file, in order.
    Dm2500aFeatureReader reader;
    if (reader.open(file)) {
        reader.read_header();
        Dm2500aFeature f;
        std::uint64_t last_end = reader.body_start();
        while (reader.next(f)) {
            fuzz::require(f.start >= last_end && f.end > f.start && f.end <= reader.size(), "feature span");
            last_end = f.end;
        }
    }

    RecordingHost host;
    Dm2500aRun run;
    run.files.push_back({file, "sheet.xml"});
    for (std::size_t i = 0; i < dm2500a_layers().size(); ++i) {
        run.layer_on.push_back(1);
        run.layer_names.push_back("set" + std::to_string(i));
    }
    run.output_folder = out;
    run.zone = 2009;
    run_dm2500a(run, host);
    fuzz::check_outputs(out);
    return 0;
}
