#include "support/unreadable.h"

#include <sys/fsuid.h>
#include <unistd.h>

namespace grivlet::test {

namespace fs = std::filesystem;

namespace {
constexpr unsigned kNobody = 65534;
}

void make_unreadable(const fs::path& file) {
    fs::permissions(file, fs::perms::none);
    fs::permissions(file.parent_path(), fs::perms::all);
}

// The file-system user of the calling thread alone changes (setfsuid is not
// shared between threads); dropping it from 0 drops the override of file modes.
AsUnprivileged::AsUnprivileged() {
    if (::geteuid() != 0) return;
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
    switched_ = true;
}

AsUnprivileged::~AsUnprivileged() {
    if (!switched_) return;
    ::setfsuid(0);
    ::setfsgid(0);
}

}  // namespace grivlet::test
