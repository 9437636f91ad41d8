/*
 * Checks a settings store that keeps registry-like keys and named values in one text file. Values
 * are written through one store object and read back through another on the same file, so what is
 * tested is the file's content and not memory. The remaining cases cover failure: an unreadable or
 * unwritable file must be left as it was, with no temporary file beside it. The last test changes
 * environment variables of the whole process and puts them back at the end.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/cp932.h"
#include "support/test_support.h"
#include "support/unreadable.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::string kKey = "Software\\Halvorn\\Plotmere\\S2500\\Parameters";

TEST(SettingsStore, RoundTripsAnyBytes) {
    TempDir dir;
    SettingsStore store(dir / "cfg" / "settings");
    EXPECT_FALSE(store.key_exists(kKey));
    EXPECT_FALSE(store.read(kKey, "OutputPath"));
    ASSERT_TRUE(store.create_key(kKey));
    EXPECT_TRUE(store.key_exists(kKey));
    // Creating a key adds no values, and a missing value reads as absent. That differs from the
    // empty string stored below, which must come back as a value.
    EXPECT_FALSE(store.read(kKey, "OutputPath"));

    // These hold characters that often have a meaning in text formats, line breaks, and bytes that
    // are not valid text. The third gives its length of 19 explicitly because a plain literal
    // would end at the embedded NUL.
    const std::string values[] = {
        J("/home/user/出力ソ表"),
        "a=b%41 [x] ;c#",
        std::string("line\r\nbreak\ttab\0nul", 19),
        "\x85\x40\xFF\x80\x82",  // bytes that are no CP932 characters
        "",
    };
    int i = 0;
    for (const auto& v : values) ASSERT_TRUE(store.write(kKey, "V" + std::to_string(i++), v));
    ASSERT_TRUE(store.write("Software\\Halvorn\\Plotmere\\RootPath", "Path1", J("データ")));

    SettingsStore again(dir / "cfg" / "settings");
    i = 0;
    for (const auto& v : values) EXPECT_EQ(again.read(kKey, "V" + std::to_string(i++)), v);
    // Key and value names are matched without regard to case, though they were written in another
    // spelling.
    EXPECT_EQ(again.read("software\\HALVORN\\plotmere\\rootpath", "PATH1"), J("データ"));

    // The Japanese text is stored readable.
    EXPECT_NE(test::read_file(store.file()).find("出力ソ表"), std::string::npos);

    ASSERT_TRUE(again.write(kKey, "V0", "replaced"));
    // The first object sees what the second one wrote, so neither may answer from a stale copy. V1
    // must survive the rewrite of its neighbour.
    EXPECT_EQ(store.read(kKey, "V0"), "replaced");
    EXPECT_EQ(store.read(kKey, "V1"), values[1]);
}

// A store that exists but cannot be read is never replaced (the other keys in it
// would be lost): writes fail, reads find nothing, and that is said once.
TEST(SettingsStore, FileThatCannotBeReadIsNeverReplaced) {
    TempDir dir;
    SettingsStore store(dir / "settings");
    ASSERT_TRUE(store.write("Software\\Halvorn\\Plotmere\\RootPath", "Path1", "/data"));
    ASSERT_TRUE(store.write(kKey, "OutputPath", "/out"));
    const std::string before = test::read_file(store.file());
    test::make_unreadable(store.file());
    testing::internal::CaptureStderr();
    {
        // Root can read a file whatever its permission bits, so the failing calls are made without
        // that privilege. The scope ends before the permissions are restored and the file is
        // compared.
        test::AsUnprivileged unprivileged;
        EXPECT_FALSE(store.key_exists(kKey));
        EXPECT_FALSE(store.read(kKey, "OutputPath"));
        EXPECT_FALSE(store.write(kKey, "OutputPath", "/elsewhere"));
        EXPECT_FALSE(store.write_all(kKey, {{"ShapeName01", "road"}}));
        // Even an unrelated new key is refused, because adding it would mean rewriting a file
        // whose other content is unknown.
        EXPECT_FALSE(store.create_key("Software\\Halvorn\\Plotmere\\S10000\\Parameters"));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    fs::permissions(store.file(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::read_file(store.file()), before);
    EXPECT_EQ(store.read("Software\\Halvorn\\Plotmere\\RootPath", "Path1"), "/data");
    // One line, naming the file.
    EXPECT_NE(said.find(store.file().string()), std::string::npos) << said;
    // Five calls fail above, but the newline count shows that only one message was printed.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(SettingsStore, ValueLongerThanTheLimitIsAbsent) {
    TempDir dir;
    SettingsStore store(dir / "settings");
    // Writing has no such limit: both values are stored, and the length is checked on reading. By
    // default 127 bytes are returned and 128 are not.
    ASSERT_TRUE(store.write_all(kKey, {{"A", std::string(127, 'x')}, {"B", std::string(128, 'y')}}));
    EXPECT_EQ(store.read(kKey, "A"), std::string(127, 'x'));
    EXPECT_FALSE(store.read(kKey, "B"));
    EXPECT_EQ(store.read(kKey, "B", 128), std::string(128, 'y'));
    // A value over the limit is reported as absent, never cut to fit.
    EXPECT_FALSE(store.read(kKey, "A", 10));
}

TEST(SettingsStore, AtomicWritesLeaveNoTemporaryFiles) {
    TempDir dir;
    SettingsStore store(dir / "settings");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(store.write(kKey, "N" + std::to_string(i), "v"));
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"settings"});

    // A store that cannot be written reports it and leaves the old file alone.
    SettingsStore blocked(dir / "settings" / "inside");
    // The path runs through settings, which is a regular file, so the folder for this store cannot
    // be created.
    EXPECT_FALSE(blocked.write(kKey, "X", "y"));
    EXPECT_FALSE(blocked.create_key(kKey));
    EXPECT_EQ(store.read(kKey, "N4"), "v");
}

TEST(SettingsStore, UserStoreFollowsXdgConfigHome) {
    TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because a later setenv may invalidate the pointer from getenv. Afterwards
    // the pointer only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(SettingsStore::user().file(), dir / "grivlet" / "settings");
    ASSERT_TRUE(SettingsStore::user().write(kKey, "OutputPath", "/out"));
    EXPECT_TRUE(fs::exists(dir / "grivlet" / "settings"));
    ::setenv("XDG_CONFIG_HOME", "", 1);
    ::setenv("HOME", dir.path().c_str(), 1);
    // An empty XDG_CONFIG_HOME counts as unset, so the path falls back to .config under HOME. The
    // user store must read the environment on each call for this to show.
    EXPECT_EQ(SettingsStore::user().file(), dir / ".config" / "grivlet" / "settings");
    ::setenv("HOME", home.c_str(), 1);
    // A variable that was unset is removed again, not left behind as an empty one.
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace grivlet
