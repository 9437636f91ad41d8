// Opening with the desktop's handler: the opener's end status decides; an
// opener that is not installed or fails is a failure, one that keeps running
// is not.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/desktop_open.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

using test::TempDir;

// PATH holds only a folder with the given xdg-open script (none when empty);
// the scripts name the programs they run by their full path.
class FakeOpener {
public:
    explicit FakeOpener(const std::string& script) {
        if (const char* old = std::getenv("PATH")) old_ = old;
        if (!script.empty()) {
            test::write_file(dir_ / "xdg-open", "#!/bin/sh\n" + script + "\n");
            ::chmod((dir_ / "xdg-open").c_str(), 0755);
        }
        ::setenv("PATH", dir_.path().c_str(), 1);
    }
    ~FakeOpener() {
        if (old_) ::setenv("PATH", old_->c_str(), 1);
    }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    std::optional<std::string> old_;
};

TEST(DesktopOpen, TheOpenersEndStatusDecides) {
    using namespace std::chrono_literals;
    {
        FakeOpener opener("");  // none installed
        EXPECT_FALSE(open_with_desktop("/tmp/errorlog.txt"));
    }
    {
        // xdg-open's "no handler found".
        FakeOpener opener("exit 3");
        EXPECT_FALSE(open_with_desktop("/tmp/errorlog.txt"));
    }
    {
        FakeOpener opener("echo \"$1\" > \"${0%/*}/opened\"; exit 0");
        int waits = 0;
        EXPECT_TRUE(open_with_desktop("/tmp/a b/errorlog.txt", [&] { ++waits; }));
        EXPECT_EQ(test::read_file(opener.dir() / "opened"), "/tmp/a b/errorlog.txt\n");
    }
    {
        // Stays with the editor it started: a success once the wait is over.
        FakeOpener opener("exec /bin/sleep 1 </dev/null >/dev/null 2>&1");
        int waits = 0;
        EXPECT_TRUE(open_with_desktop("/tmp/errorlog.txt", [&] { ++waits; }, 200ms));
        EXPECT_GT(waits, 0);
    }
}

}  // namespace
}  // namespace grivlet
