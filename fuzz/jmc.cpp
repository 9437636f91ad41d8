// Fuzz target of the JMC map reader: the input is one ".dat" file, listed and
// converted into all seven sets in a temporary folder. Bad input may log lines
// but must never crash; the sets read back whole (invariants.h).
#include <cstdint>
#include <filesystem>
#include <string>

#include "convert/common/line_reader.h"
#include "convert/legacy/jmc_job.h"
#include "invariants.h"
#include "platform/host.h"
#include "work_folder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    set_line_buffer_size(7);  // every line read through a tiny buffer: a refill per line
    static const fuzz::WorkFolder work("jmc");
    const fs::path in = work.in();
    const fs::path out = work.out();
    fuzz::write_file(in / "sheet.dat", data, size);
    RecordingHost host;
    JmcDataSet ds;
    if (ds.scan_folder(in, host)) {
        ConvertRequest r;
        r.sheets = ds.sheet_rows();
        r.output_folder = out;
        r.options = {static_cast<int>(size % 2)};  // sea areas built or left out
        r.zone = ds.zone_code(r);
        fuzz::clear_folder(out);
        ds.run(r, host);
        fuzz::check_outputs(out);
    }
    return 0;
}
