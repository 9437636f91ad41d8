#include "platform/cp932.h"

#include <gtest/gtest.h>

namespace grivlet {
namespace {

TEST(Cp932, ConvertsBothWays) {
    const std::string text = J("ソ表ｱ～Ａ\\abc");
    EXPECT_EQ(text, std::string("\x83\x5C\x95\x5C\xB1\x81\x60\x82\x60\\abc"));
    EXPECT_EQ(cp932_to_utf8(text), "ソ表ｱ～Ａ\\abc");
    EXPECT_EQ(utf8_to_cp932(""), "");
}

TEST(Cp932, ReplacesWhatCannotBeConverted) {
    // An emoji has no CP932 form; a broken UTF-8 byte neither.
    EXPECT_EQ(utf8_to_cp932("a\xF0\x9F\x98\x80" "b\xFF" "c"), "a?b?c");
    // A lone lead byte at the end and an unassigned double-byte code.
    EXPECT_EQ(cp932_to_utf8("A\x82"), "A\xEF\xBF\xBD");
    EXPECT_EQ(cp932_to_utf8("\x85\x40Z"), "\xEF\xBF\xBDZ");
}

TEST(Cp932, UpperCasesAsciiAndFullWidthOnly) {
    EXPECT_EQ(upper_cp932(J("abc.tem ａｂｚ ソ表ｱ")), J("ABC.TEM ＡＢＺ ソ表ｱ"));
    // 0x82 0x61 would be 'a' as a trail byte if taken byte by byte: left alone.
    const std::string trail_a("\x88\x61");  // a kanji whose trail byte is 'a'
    EXPECT_EQ(upper_cp932(trail_a), trail_a);
}

TEST(Cp932, LastSingleByteSeparatorIsNotATrailByte) {
    struct Case {
        std::string text;
        bool ends_with_backslash;
    };
    const Case cases[] = {
        {J("C:\\データ\\"), true},
        {J("C:\\データ\\ソ"), false},  // ends in 0x83 0x5C
        {J("表"), false},             // 0x95 0x5C
        {J("表\\"), true},
        {"\\", true},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ends_with_single_byte(c.text, '\\'), c.ends_with_backslash) << cp932_to_utf8(c.text);
}

TEST(Cp932, CutsOnCharacterBoundaries) {
    const std::string t = J("aソ表b");  // 1 + 2 + 2 + 1 bytes
    EXPECT_EQ(cut_to_width(t, 0), "");
    EXPECT_EQ(cut_to_width(t, 2), "a");
    EXPECT_EQ(cut_to_width(t, 3), J("aソ"));
    EXPECT_EQ(cut_to_width(t, 4), J("aソ"));
    EXPECT_EQ(cut_to_width(t, 6), t);
    EXPECT_EQ(cut_to_width(t, 100), t);
}

TEST(Cp932, DropsALeadByteThatLostItsTrailAtTheEnd) {
    const struct {
        std::string text, kept;
    } cases[] = {
        {"\x95\x69\x90\xEC\x89", "\x95\x69\x90\xEC"},   // 品川 and half a character
        {"\x95\x69\x89   ", "\x95\x69"},                // the same before blanks
        {"AB\x81\x40  ", "AB\x81\x40  "},                // ideographic space: whole, kept
        {"\x83\x5C  ", "\x83\x5C  "},                    // ソ: its trail byte is a backslash
        {"A\x89 B", "A\x89 B"},                          // not at the end: left as it is
        {"\x89", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(drop_half_character(c.text), c.kept) << c.text;
}

TEST(Cp932, PathsAndText) {
    EXPECT_EQ(path_to_text("/data/数値地図"), J("/data/数値地図"));
    EXPECT_EQ(text_to_path(J("/data/数値地図")), std::filesystem::path("/data/数値地図"));
    // A Latin-1 file name is no UTF-8: its bytes pass through both ways.
    const std::string raw = "/data/caf\xE9";
    EXPECT_EQ(path_to_text(std::filesystem::path(raw)), raw);
    EXPECT_EQ(text_to_path(raw).native(), raw);
}

}  // namespace
}  // namespace grivlet
