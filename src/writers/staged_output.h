// A file that a library writes by name (GDAL's GeoPackage and GeoTIFF
// drivers), made in a private folder beside its final name and renamed into
// place when complete.
//
// The folder ".<final name>.XXXXXX" is made with mkdtemp (mode 0700), so the
// library creates its file, and any journal beside it, where no one else can
// plant a name. commit() renames the file over the final name and removes the
// folder; discard() (and the destructor) removes the folder with everything in
// it. The file inside is registered for removal on SIGINT/SIGTERM like every
// other temporary output, and so is the folder, with the SQLite companions a
// GeoPackage may have beside its file.
#pragma once

#include <filesystem>

namespace grivlet {

class StagedOutput {
public:
    StagedOutput() = default;
    ~StagedOutput() { discard(); }
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Makes the private folder for final_path; false when it cannot be made.
    bool create(const std::filesystem::path& final_path);
    bool pending() const { return !folder_.empty(); }
    // Where the library writes the file.
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& final_path() const { return final_; }
    // Renames the file into place; false (everything removed) on failure.
    bool commit();
    void discard();

private:
    std::filesystem::path final_;
    std::filesystem::path folder_;
    std::filesystem::path path_;
    int slot_ = -1;
};

}  // namespace grivlet
