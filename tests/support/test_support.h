// Helpers shared by the tests: temporary folders, whole-file reads, running a
// command with its output captured, paths of the source and build trees.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace grivlet::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& p);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& bytes);

struct CommandResult {
    int exit_code = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};
// Runs argv (no shell) and captures its output.
CommandResult run_command(const std::vector<std::string>& argv);
// True when a program is found on PATH.
bool have_program(const std::string& name);

// While it lives, no file this process writes may grow past bytes: writes
// beyond fail (EFBIG) as on a full disk; SIGXFSZ is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uint64_t old_soft_;
    void (*old_handler_)(int);
};

// Source and build trees (from GRIVLET_SOURCE_DIR / GRIVLET_BINARY_DIR, set by CTest).
std::filesystem::path source_dir();
std::filesystem::path binary_dir();
std::filesystem::path cli_path();  // the built grivlet-cli
std::filesystem::path fixtures_dir();  // tests/fixtures

}  // namespace grivlet::test
