// Files that cannot be read, also when the tests run as root (whom file modes
// do not stop): the file gets mode 000, and while an AsUnprivileged object lives
// the calling thread accesses files as an unprivileged user.
#pragma once

#include <filesystem>

namespace grivlet::test {

// Mode 000 for file; its folder is opened to every user so that the
// unprivileged user can still list it and write beside it.
void make_unreadable(const std::filesystem::path& file);

class AsUnprivileged {
public:
    AsUnprivileged();
    ~AsUnprivileged();
    AsUnprivileged(const AsUnprivileged&) = delete;
    AsUnprivileged& operator=(const AsUnprivileged&) = delete;

private:
    bool switched_ = false;
};

}  // namespace grivlet::test
