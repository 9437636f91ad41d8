/*
 * Checks file lookup that ignores letter case, using small folder trees built afresh in a
 * temporary directory. Paths are resolved one part at a time, listings are filtered by wildcard
 * and returned in a fixed order, and the wildcard matcher is also tried directly. The fixtures
 * need a case-sensitive file system, because names differing only in case must exist side by side.
 */
#include "platform/file_lookup.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// Keeps the order it is given and does not sort, so the comparisons below also check the order of
// the listing.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename().string());
    return out;
}

TEST(FileLookup, FindsPathsIgnoringCase) {
    TempDir dir;
    write_file(dir / "gyousei" / "Gyousei.arc", "x");
    write_file(dir / "HEADER" / "file.csv", "x");
    write_file(dir / "HEADER" / "FILE.CSV", "y");  // exact match wins over a case-insensitive one
    write_file(dir / "data" / "数値.txt", "z");

    EXPECT_EQ(find_ci(dir.path(), "GYOUSEI\\GYOUSEI.ARC"), dir / "gyousei" / "Gyousei.arc");
    EXPECT_EQ(find_ci(dir.path(), "gyousei/gyousei.ARC"), dir / "gyousei" / "Gyousei.arc");
    EXPECT_EQ(find_ci(dir.path(), "header/FILE.CSV"), dir / "HEADER" / "FILE.CSV");
    EXPECT_EQ(find_ci(dir.path(), "header/file.csv"), dir / "HEADER" / "file.csv");
    EXPECT_EQ(find_ci(dir.path(), "header/File.Csv"), dir / "HEADER" / "FILE.CSV");  // first in byte order
    EXPECT_EQ(find_ci(dir.path(), "DATA/数値.TXT"), dir / "data" / "数値.txt");
    EXPECT_EQ(find_ci(dir.path(), "GYOUSEI"), dir / "gyousei");
    EXPECT_FALSE(find_ci(dir.path(), "GYOUSEI/missing.arc"));
    // Gyousei.arc lies one level down, and a lookup does not search below the folder it was given.
    EXPECT_FALSE(find_ci(dir.path(), "gyousei.arc/GYOUSEI"));
    EXPECT_FALSE(find_ci(dir / "nowhere", "a"));
}

TEST(FileLookup, ListsMatchingFilesInStableOrder) {
    TempDir dir;
    for (const char* n : {"0002.tem", "0001.TEM", "abc.Tem", "x.tem.bak", "readme.txt", "B.TEM"})
        write_file(dir / n, "x");
    fs::create_directory(dir / "sub.tem");  // a folder is not a file

    // Order follows the bytes of the names as spelled, so B.TEM comes before abc.Tem. The pattern
    // must cover the whole name, which leaves out x.tem.bak.
    EXPECT_EQ(names(list_ci(dir.path(), "*.TEM")),
              (std::vector<std::string>{"0001.TEM", "0002.tem", "B.TEM", "abc.Tem"}));
    EXPECT_EQ(names(list_ci(dir.path(), "000?.tem")), (std::vector<std::string>{"0001.TEM", "0002.tem"}));
    EXPECT_EQ(names(list_ci(dir.path(), "*")).size(), 6u);
    EXPECT_TRUE(list_ci(dir / "nowhere", "*").empty());
    EXPECT_EQ(names(list_files(dir.path())).front(), "0001.TEM");
    EXPECT_EQ(names(list_folders(dir.path())), (std::vector<std::string>{"sub.tem"}));
}

// A question mark takes exactly one character, not one byte: two of them match 数値, six bytes in
// UTF-8, and the last one in a?c? has nothing left to take in abc. A star may take nothing.
TEST(FileLookup, Wildcards) {
    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"FG-GML-5339.xml", "*.XML", true},   {"a.xml.txt", "*.xml", false},
        {"ludata.TDU", "*.tdu", true},        {"abc", "a*b*c", true},
        {"abxc", "a*b?c", true},              {"abc", "a?c?", false},
        {"数値.csv", "??.CSV", true},          {"", "*", true},
        {"aaa", "*a*a*a*a", false},           {"MAP1234", "map*", true},
    };
    for (const auto& c : cases) EXPECT_EQ(match_ci(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

}  // namespace
}  // namespace grivlet
