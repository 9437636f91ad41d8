// A private folder for one fuzz target's inputs and outputs, made once per
// process with its input folder "in" and output folder "out", and removed at
// the process's end: on a memory file system when there is one (many small
// sets are created and deleted). write_file puts an input's bytes there.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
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
        std::filesystem::create_directory(in(), ec);
        std::filesystem::create_directory(out(), ec);
    }
    ~WorkFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path in() const { return path_ / "in"; }
    std::filesystem::path out() const { return path_ / "out"; }

private:
    std::filesystem::path path_;
};

// Writes bytes as the whole of file, making its folders first. A file that
// cannot be written is left out: the target then reads what is there.
inline void write_file(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (std::FILE* fp = std::fopen(file.c_str(), "wb")) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), fp);
        std::fclose(fp);
    }
}

inline void write_file(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    write_file(file, std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace grivlet::fuzz
