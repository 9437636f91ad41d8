// A private folder for one fuzz target's inputs and outputs, made once per
// process and removed at its end: on a memory file system when there is one
// (many small sets are created and deleted).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace grivlet::fuzz {

class WorkFolder {
public:
    explicit WorkFolder(const char* target) {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string templ = (base / ("grivlet-fuzz-" + std::string(target) + "-XXXXXX")).string();
        if (!mkdtemp(templ.data())) std::abort();
        path_ = templ;
    }
    ~WorkFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace grivlet::fuzz
