// The input-folder history and the folder-field text rules, without a window.
#include "dialogs/folder_history.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

using Slots = FolderHistory::Slots;

Slots slots_of(std::initializer_list<const char*> entries) {
    Slots s;
    std::size_t i = 0;
    for (const char* e : entries) {
        if (e) s[i] = std::string(e);
        ++i;
    }
    return s;
}

TEST(FolderHistory, RearrangementSwapsWithPath1OrShiftsDown) {
    struct Case {
        Slots before;
        const char* folder;
        Slots after;
    };
    const Case cases[] = {
        // Found in Path1: nothing moves.
        {slots_of({"P", "Q", "R", "S", "T"}), "P", slots_of({"P", "Q", "R", "S", "T"})},
        // Found in slot 3: a swap with Path1, the slots between stay.
        {slots_of({"P", "Q", "R", "S", "T"}), "R", slots_of({"R", "Q", "P", "S", "T"})},
        {slots_of({"P", "Q", "R", "S", "T"}), "T", slots_of({"T", "Q", "R", "S", "P"})},
        // Not found: shift down, Path5 dropped.
        {slots_of({"P", "Q", "R", "S", "T"}), "U", slots_of({"U", "P", "Q", "R", "S"})},
        {slots_of({}), "D", slots_of({"D"})},
        {slots_of({"P", "Q"}), "U", slots_of({"U", "P", "Q"})},
        // Byte for byte: case matters, and a trailing separator makes another entry.
        {slots_of({"/map", "/Map"}), "/MAP", slots_of({"/MAP", "/map", "/Map"})},
        {slots_of({"/map"}), "/map/", slots_of({"/map/", "/map"})},
        // A gap: the empty slot moves down like the others.
        {slots_of({"P", nullptr, "R"}), "U", slots_of({"U", "P", nullptr, "R"})},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderHistory::rearranged(c.before, c.folder), c.after) << c.folder;
}

class FolderHistoryStore : public ::testing::Test {
protected:
    test::TempDir dir;
    SettingsStore store{dir / "settings"};
};

TEST_F(FolderHistoryStore, RecordsIntoPath1ToPath5AndNeverDeletesAValue) {
    EXPECT_FALSE(store.key_exists(FolderHistory::kKey));
    Slots empty = FolderHistory::load(store);
    for (const auto& s : empty) EXPECT_FALSE(s.has_value());

    ASSERT_TRUE(FolderHistory::record(store, "/data/map"));
    Slots one = FolderHistory::load(store);
    EXPECT_EQ(one, slots_of({"/data/map"}));

    for (const char* f : {"/b", "/c", "/d", "/e", "/f"}) ASSERT_TRUE(FolderHistory::record(store, f));
    EXPECT_EQ(FolderHistory::load(store), slots_of({"/f", "/e", "/d", "/c", "/b"}));
    EXPECT_EQ(store.read(FolderHistory::kKey, "Path1", FolderHistory::kMaxBytes), "/f");

    // An empty text records nothing.
    ASSERT_TRUE(FolderHistory::record(store, ""));
    EXPECT_EQ(FolderHistory::load(store), slots_of({"/f", "/e", "/d", "/c", "/b"}));

    // Program text in CP932 is kept byte for byte.
    const std::string japanese = J("/データ/地図");
    ASSERT_TRUE(FolderHistory::record(store, japanese));
    EXPECT_EQ(FolderHistory::load(store)[0], japanese);
}

TEST_F(FolderHistoryStore, TooLongValueCountsAsAbsentAndStaysStored) {
    const std::string long_value(1024, 'x');
    const std::string fits(1023, 'y');
    ASSERT_TRUE(store.write(FolderHistory::kKey, "Path1", long_value));
    ASSERT_TRUE(store.write(FolderHistory::kKey, "Path2", fits));
    Slots loaded = FolderHistory::load(store);
    EXPECT_FALSE(loaded[0].has_value());
    EXPECT_EQ(loaded[1], fits);

    // Recording a new folder: the unreadable Path1 is an empty slot and moves
    // down as one; an empty slot is not written, so Path2 keeps what it held.
    ASSERT_TRUE(FolderHistory::record(store, "/new"));
    loaded = FolderHistory::load(store);
    EXPECT_EQ(loaded[0], "/new");
    EXPECT_EQ(loaded[1], fits);
    EXPECT_EQ(loaded[2], fits);
    EXPECT_FALSE(loaded[3].has_value());
}

TEST(FolderText, ResultFolderDropsOneTrailingSeparator) {
    EXPECT_EQ(result_folder("/data/map/"), "/data/map");
    EXPECT_EQ(result_folder("/data/map//"), "/data/map/");
    EXPECT_EQ(result_folder("/data/map"), "/data/map");
    EXPECT_EQ(result_folder(""), "");
    // A name ending in a multibyte character keeps it whole.
    EXPECT_EQ(result_folder("/地図/ソ"), "/地図/ソ");
}

TEST(FolderText, DropRules) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "map" / "sheet");
    test::write_file(dir / "map" / "sheet" / "a.txt", "x");
    const std::string folder = (dir / "map" / "sheet").string();
    EXPECT_EQ(dropped_folder_text(folder + "/a.txt"), folder + "/");
    EXPECT_EQ(dropped_folder_text(folder), folder);
    // Shorter than two characters: left to the default handling.
    EXPECT_EQ(dropped_folder_text("/"), std::nullopt);
    EXPECT_EQ(dropped_folder_text(""), std::nullopt);
    EXPECT_EQ(dropped_folder_text("地"), std::nullopt);
    // A file name without a separator leaves nothing.
    EXPECT_EQ(dropped_folder_text("file.dat"), std::string());
    // Multibyte names are cut only at a separator.
    EXPECT_EQ(dropped_folder_text("/地図/ソ.txt"), std::string("/地図/"));
}

}  // namespace
}  // namespace grivlet
