/*
 * Stages one output at a time: create() first drops any earlier folder, and both rename outcomes
 * in commit() end in discard(), leaving the object reusable.
 */
#include "writers/staged_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "writers/output_file.h"

namespace grivlet {

bool StagedOutput::create(const std::filesystem::path& final_path) {
    discard();
    struct stat st;
    // lstat does not follow links, so a symlink to a directory passes and the later rename
    // replaces the link itself.
    if (::lstat(final_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    const std::string name = final_path.filename().string();
    // At most 1 + 200 + 7 = 208 bytes, within the usual 255-byte name limit.
    std::string folder = (final_path.parent_path() / ("." + name.substr(0, 200) + ".XXXXXX")).string();
    if (!::mkdtemp(folder.data())) return false;
    final_ = final_path;
    folder_ = folder;
    path_ = folder_ / name;
    slot_ = watch_temporary(path_, true);
    return true;
}

bool StagedOutput::commit() {
    if (!pending()) return false;
    if (std::rename(path_.c_str(), final_.c_str()) != 0) {
        discard();
        return false;
    }
    unwatch_temporary(slot_);
    slot_ = -1;
    discard();  // the folder and whatever the library left beside its file
    return true;
}

void StagedOutput::discard() {
    unwatch_temporary(slot_);
    slot_ = -1;
    if (folder_.empty()) return;
    std::error_code ec;
    // The error_code overload keeps filesystem errors from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
    path_.clear();
}

}  // namespace grivlet
