// Fuzz target of the JMC map reader: the input is one ".dat" file, listed and
// converted into all seven sets in a temporary folder. Bad input may log lines
// but must never crash; the sets read back whole (invariants.h).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "convert/common/line_reader.h"
#include "convert/legacy/jmc_job.h"
#include "invariants.h"
#include "platform/host.h"

namespace {

namespace fs = std::filesystem;

struct WorkFolder {
    fs::path path;
    WorkFolder() {
        // Many small sets are created and deleted: a memory file system when
        // there is one.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        std::string templ = (base / "grivlet-fuzz-jmc-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        path = templ;
        fs::create_directory(path / "in");
        fs::create_directory(path / "out");
    }
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& work_folder() {
    static const WorkFolder folder;
    return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace grivlet;
    set_line_buffer_size(7);  // every line read through a tiny buffer: a refill per line
    const fs::path in = work_folder() / "in";
    const fs::path out = work_folder() / "out";
    if (std::FILE* fp = std::fopen((in / "sheet.dat").c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, fp);
        std::fclose(fp);
    }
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
