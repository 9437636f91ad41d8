// Fuzz target of the 1:10,000 reader: the input is one sheet file. It is
// scanned as a folder and converted into all eight sets in a temporary folder;
// bad input may log lines but must never crash, and the sets read back whole
// (invariants.h).
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "convert/common/line_reader.h"
#include "convert/legacy/dm10000_dataset.h"
#include "convert/legacy/dm10000_job.h"
#include "invariants.h"
#include "platform/host.h"
#include "work_folder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    set_line_buffer_size(7);  // every line read through a tiny buffer: a refill per line
    static const fuzz::WorkFolder work("dm10000");
    const fs::path in = work.in();
    const fs::path out = work.out();
    const fs::path file = in / "sheet.dat";
    fuzz::write_file(file, data, size);
    RecordingHost host;
    const std::array<int, kDm10000Sets> on = {1, 1, 1, 1, 1, 1, 1, 1};
    const std::array<std::string, kDm10000Sets> names = {"all", "gyosei", "road", "tetsudo",
                                                         "suibu", "tatemono", "kijun", "chuki"};
    // As the dialog would: through the scan, when the file is listed.
    Dm10000DataSet ds;
    if (ds.scan_folder(in, host)) {
        ConvertRequest r;
        r.sheets = ds.sheet_rows();
        r.layer_on.assign(on.begin(), on.end());
        r.layer_names.assign(names.begin(), names.end());
        r.output_folder = out;
        r.zone = ds.zone_code(r);
        fuzz::clear_folder(out);
        ds.run(r, host);
        fuzz::check_outputs(out);
    }
    // And the reader on its own, whatever the first line says.
    Dm10000Sheet sheet;
    sheet.code = "0";
    sheet.path = file;
    fuzz::clear_folder(out);
    run_dm10000({sheet}, on, names, out, 9, host);
    fuzz::check_outputs(out);
    return 0;
}
