// Fuzz target of the 1:10,000 reader: the input is one sheet file. It is
// scanned as a folder and converted into all eight sets in a temporary folder;
// bad input may log lines but must never crash, and the sets read back whole
// (invariants.h).
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "convert/common/line_reader.h"
#include "convert/legacy/dm10000_dataset.h"
#include "convert/legacy/dm10000_job.h"
#include "invariants.h"
#include "platform/host.h"

namespace {

namespace fs = std::filesystem;

char work_path[4096];  // plain storage: still there when the cleanup runs

const fs::path& work_folder() {
    static const fs::path folder = [] {
        // Memory-backed when there is such a folder: each input writes and
        // truncates a dozen small files.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string templ = (base / "grivlet-fuzz-dm10000-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        fs::create_directory(fs::path(templ) / "in");
        fs::create_directory(fs::path(templ) / "out");
        std::snprintf(work_path, sizeof work_path, "%s", templ.c_str());
        return fs::path(templ);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    set_line_buffer_size(7);  // every line read through a tiny buffer: a refill per line
    const fs::path in = work_folder() / "in";
    const fs::path out = work_folder() / "out";
    const fs::path file = in / "sheet.dat";
    if (std::FILE* fp = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, fp);
        std::fclose(fp);
    }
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

namespace {
// The work folder goes when the process ends.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        if (work_path[0]) fs::remove_all(fs::path(work_path), ec);
    }
} cleanup;
}
