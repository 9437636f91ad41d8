// Shared by the mesh fuzz targets: one temporary work folder per process (on
// a memory file system when there is one) and a request for every sheet.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "convert/common/dataset.h"
#include "invariants.h"
#include "platform/host.h"

namespace grivlet::fuzz {

namespace fs = std::filesystem;

class WorkFolder {
public:
    explicit WorkFolder(const char* name) {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        std::string templ = (base / (std::string("grivlet-fuzz-") + name + "-XXXXXX")).string();
        if (!mkdtemp(templ.data())) std::abort();
        path_ = templ;
    }
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline void put(const fs::path& p, const uint8_t* data, size_t size) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (std::FILE* fp = std::fopen(p.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, fp);
        std::fclose(fp);
    }
}

// Scans in and converts every listed sheet into an emptied out with the given
// options; the outputs must read back whole (invariants.h).
inline void scan_and_run(DataSet& ds, const fs::path& in, const fs::path& out,
                         std::vector<int> options) {
    RecordingHost host;
    if (!ds.scan_folder(in, host)) return;
    ConvertRequest r;
    r.sheets = ds.sheet_rows();
    r.layer_on = {1};
    r.layer_names = {"fuzz"};
    r.input_folder = in;
    r.output_folder = out;
    r.options = std::move(options);
    r.zone = ds.zone_code(r);
    std::error_code ec;
    fs::create_directories(out, ec);
    clear_folder(out);
    ds.run(r, host);
    check_outputs(out);
}

}  // namespace grivlet::fuzz
