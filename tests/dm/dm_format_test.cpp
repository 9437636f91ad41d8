// Record fields, the sheet header, JIS conversion and the folder scan.
#include <gtest/gtest.h>

#include <cstring>

#include "convert/dm/dm_dataset.h"
#include "convert/dm/dm_format.h"
#include "dm_text.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet::dm {
namespace {

using grivlet::test::TempDir;
using grivlet::test::write_file;
using namespace grivlet::dm::test;

TEST(DmFields, NumbersReadLikeTheFixedFieldsAreWritten) {
    struct Case {
        std::string text;
        int i;
        double d;
    };
    const Case cases[] = {
        {"   123", 123, 123},   {"  -45", -45, -45},    {"12ab", 12, 12},     {"", 0, 0},
        {"   ", 0, 0},          {"  3.25", 3, 3.25},    {"-0.5", 0, -0.5},    {"+7", 7, 7},
        {"x12", 0, 0},          {" 1 2", 1, 1},         {"nan", 0, 0},        {"inf", 0, 0},
        {"99999999999", 2147483647, 99999999999.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_int(c.text), c.i) << c.text;
        EXPECT_DOUBLE_EQ(to_double(c.text), c.d) << c.text;
    }
    EXPECT_EQ(field("ABCDEF", 3, 4), "CD");
    EXPECT_EQ(field("ABCDEF", 5, 9), "EF");
    EXPECT_EQ(field("ABC", 5, 9), "");
    EXPECT_EQ(char_at("ABC", 3), 'C');
    EXPECT_EQ(char_at("ABC", 4), '\0');
}

TEST(DmFields, RoundingToThousandthsGoesAwayFromZero) {
    EXPECT_DOUBLE_EQ(round_thousandth(1.0005), 1.001);
    EXPECT_DOUBLE_EQ(round_thousandth(-1.0005), -1.001);
    EXPECT_DOUBLE_EQ(round_thousandth(-11.5), -11.5);
    EXPECT_DOUBLE_EQ(round_thousandth(2.00049), 2.0);
    EXPECT_DOUBLE_EQ(round_thousandth(-2.00049), -2.0);
}

TEST(DmFields, AxisGivesExactlyTheReferenceValue) {
    // Integer fields take a shortcut through whole thousandths; the doubles
    // must be the very same as those of the step-by-step computation.
    std::uint32_t state = 7;
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    const double origins[] = {0, -30, -12000, -30999.75, -11999.5, 123456.789, -0.001, 0.0005, 1e-9, 9999999};
    const double scales[] = {1000, 100, 1};
    for (double scale : scales) {
        for (double origin : origins) {
            const Axis axis(scale, origin);
            for (int i = 0; i < 3000; ++i) {
                const long long v = static_cast<long long>(next() % 20000000) - 10000000;
                std::string text = std::to_string(v / (i % 7 == 0 ? 1000 : 1));
                text = std::string(text.size() < 7 ? 7 - text.size() : 0, ' ') + text;
                if (i % 11 == 0) text = text.substr(0, 3) + ".5";
                const double a = axis(text), b = axis.reference(text);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << text << " " << scale << " " << origin;
            }
            for (const char* text : {"", "-", "   -0", "12ab", "0", " 1234567", "-9999999"}) {
                const double a = axis(text), b = axis.reference(text);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << text << " " << scale << " " << origin;
            }
        }
    }
}

TEST(DmFields, AxisOfEverySevenColumnFieldIsTheReferenceValue) {
    // Every field of seven columns over blanks, digits, signs, a point and a
    // letter: the word-at-once reading of "  -1234" forms and the character
    // reading of the rest both give the reference's double.
    const std::string alphabet = " 09-+.a";
    const Axis axes[] = {Axis(1000, -30999.75), Axis(1, 0)};
    std::string text(7, ' ');
    for (long k = 0, total = 823543; k < total; ++k) {  // 7^7
        long r = k;
        for (char& c : text) {
            c = alphabet[static_cast<std::size_t>(r % 7)];
            r /= 7;
        }
        for (const Axis& axis : axes) {
            const double a = axis(text), b = axis.reference(text);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << '[' << text << ']';
        }
    }
}

TEST(DmText, JisToShiftJisByTheStandardRuleKeepingBlanks) {
    // 日本 = JIS 0x467C 0x4B5C; ア = 0x2522; 　 = 0x2121; ｰ is not in JIS X 0208.
    EXPECT_EQ(jis_to_sjis("\x46\x7C\x4B\x5C"), J("日本"));
    EXPECT_EQ(jis_to_sjis("\x25\x22"), J("ア"));
    EXPECT_EQ(jis_to_sjis("\x21\x21"), J("　"));
    EXPECT_EQ(jis_to_sjis("\x74\x26"), J("熙"));  // last row of level 2
    // Blanks are not JIS characters and stay as they are, as does an odd byte.
    EXPECT_EQ(jis_to_sjis(std::string("\x46\x7C", 2) + "    x"), J("日") + "    x");
}

TEST(DmText, TrailingBlanksAndIdeographicSpacesRemovedWholeCharacters) {
    EXPECT_EQ(trim_trailing_blanks(J("注記　 　  ")), J("注記"));
    EXPECT_EQ(trim_trailing_blanks("   "), "");
    // "ァ" is 0x83 0x40: its trail byte is not a blank.
    EXPECT_EQ(trim_trailing_blanks(J("ァ")), J("ァ"));
    // A blank inside stays.
    EXPECT_EQ(trim_trailing_blanks(J("Ａ　Ｂ ")), J("Ａ　Ｂ"));
    // A lead byte without a trail byte after it is a byte of its own: the
    // blank after it is removed (it was kept as half of a character).
    EXPECT_EQ(trim_trailing_blanks("\x82 "), "\x82");
    EXPECT_EQ(trim_trailing_blanks("A\x82  \x82\x0A "), "A\x82  \x82\x0A");
    EXPECT_EQ(trim_trailing_blanks("\x82\x40 "), "\x82\x40");  // a whole character, then a blank
}

TEST(DmNames, TypesAndClassifications) {
    EXPECT_EQ(type_name(1), J("面"));
    EXPECT_EQ(type_name(3), J("円"));
    EXPECT_EQ(type_name(9), J("グリッド"));
    EXPECT_EQ(type_name(0), "");
    EXPECT_EQ(class_name(30), J("建物"));
    EXPECT_EQ(class_name(52), J("水部に関する構造物"));
    EXPECT_EQ(class_name(99), "");
    for (int t = 1; t <= 9; ++t) EXPECT_EQ(is_converted_type(t), t == 1 || t == 2 || t == 5 || t == 6 || t == 7);
}

TEST(DmItems, DefaultNamesAndElevationAttribute) {
    const DmItem building = make_item(30, 1);
    EXPECT_EQ(building.name, "dmdt3001");
    EXPECT_EQ(item_code_text(building), "3001");
    EXPECT_TRUE(building.selected);
    EXPECT_FALSE(building.has_attribute);
    for (int layer : {71, 73}) {
        const DmItem it = make_item(layer, 5);
        EXPECT_TRUE(it.has_attribute);
        EXPECT_EQ(it.attribute, "ELEV");
    }
    EXPECT_EQ(make_item(5, 2).name, "dmdt0502");
    EXPECT_EQ(item_code_text(make_item(5, 2)), "502");
}

TEST(DmHeader, ZoneFromSheetNumber) {
    const std::pair<std::string, int> cases[] = {
        {"09LD3511", 9}, {"19AB1   ", 19}, {"01xy9", 1}, {"20AB1234", -1}, {"00AB1234", -1},
        {"9LD35111", -1}, {"09L13511", -1}, {"09LDX511", -1}, {"09LD", -1}, {"", -1},
    };
    for (const auto& [number, zone] : cases) EXPECT_EQ(zone_from_sheet_number(number), zone) << number;
    // Digits in an index record never give a zone.
    EXPECT_EQ(zone_from_index_record("I 09"), -1);
    EXPECT_EQ(zone_from_index_record(std::string("I \x00\x09", 4)), 9);
}

TEST(DmHeader, DatumLineWalk) {
    auto lines = [](int n, char step) {
        std::vector<std::string> v(static_cast<std::size_t>(n), std::string(80, ' '));
        if (n > 3) v[3][10] = step;
        return v;
    };
    EXPECT_EQ(datum_line_index(lines(3, '0')), -1);
    EXPECT_EQ(datum_line_index(lines(4, '0')), 3);
    EXPECT_EQ(datum_line_index(lines(6, '0')), 3);
    EXPECT_EQ(datum_line_index(lines(7, '0')), 6);
    EXPECT_EQ(datum_line_index(lines(10, '0')), 9);
    EXPECT_EQ(datum_line_index(lines(7, '1')), 6);   // a step of 1 adds nothing
    EXPECT_EQ(datum_line_index(lines(9, '2')), 8);   // 3 -> 8
    EXPECT_EQ(datum_line_index(lines(8, '2')), 3);
    EXPECT_EQ(datum_line_index(lines(20, '4')), 17);  // 3 -> 10 -> 17
}

TEST(DmHeader, CornersUnitDatumAndFractions) {
    // JGD2000 (datum 1): fractions added, divided by 1000 for unit 1, else 100.
    DmHeader h = parse_header(header("09LD3511", "NAME", 1, -31000, -12000, -30700, -11600, 1, 1,
                                     {250, 500, 750, 1000}));
    EXPECT_EQ(h.number, "09LD3511");
    EXPECT_EQ(h.datum, 1);
    EXPECT_EQ(h.unit, 1);
    EXPECT_DOUBLE_EQ(h.scale(), 1000);
    EXPECT_DOUBLE_EQ(h.x0, -30999.75);
    EXPECT_DOUBLE_EQ(h.y0, -11999.5);
    EXPECT_DOUBLE_EQ(h.x1, -30699.25);
    EXPECT_DOUBLE_EQ(h.y1, -11599.0);

    h = parse_header(header("X", "", 1, 100, 200, 300, 400, 10, 1, {250, 500, 0, 0}));
    EXPECT_DOUBLE_EQ(h.scale(), 100);
    EXPECT_DOUBLE_EQ(h.x0, 102.5);
    EXPECT_DOUBLE_EQ(h.y0, 205);

    // Tokyo datum: the fraction line is not read.
    h = parse_header(header("X", "", 1, 100, 200, 300, 400, 2, 0, {250, 500, 0, 0}));
    EXPECT_EQ(h.datum, 0);
    EXPECT_DOUBLE_EQ(h.x0, 100);
    EXPECT_DOUBLE_EQ(h.scale(), 1);

    // No datum line.
    h = parse_header(header("X", "", 1, 100, 200, 300, 400, 1));
    EXPECT_EQ(h.datum, -1);
}

TEST(DmHeader, JisCodedNamesAndTitles) {
    auto lines = header("09LD3511", "\x46\x7C\x4B\x5C", 0, 0, 0, 10, 10, 1);
    lines[0] = Rec(lines[0]).put(36, "\x25\x22\x25\x22");
    DmHeader h = parse_header(lines);
    EXPECT_EQ(h.char_code, 0);
    EXPECT_EQ(h.name.substr(0, 4), J("日本"));
    EXPECT_EQ(h.title.substr(0, 4), J("アア"));
    // Flag 1: the bytes are Shift_JIS already.
    lines = header("09LD3511", J("日本"), 1, 0, 0, 10, 10, 1);
    EXPECT_EQ(parse_header(lines).name.substr(0, 4), J("日本"));
}

// ---- folder scan ----------------------------------------------------------------

// Files are scanned several at a time; the sheets and the item list (order of
// first appearance, 3D flags from any file) are those of one file read after
// another, also when later files bring items, flags or no sheet at all.
TEST(DmScan, FolderScanEqualsTheFilesReadInTurn) {
    TempDir in;
    const int layers[] = {30, 21, 73, 35, 81, 11, 44};
    for (int f = 0; f < 9; ++f) {
        auto v = header("09LD35" + std::to_string(10 + f), "", 1, 0, 0, 100, 200 + f, 0);
        if (f == 4) v.erase(v.begin());  // no "M" record: no sheet, no items
        for (int g = 0; g < 3; ++g) {
            const int layer = layers[(f * 2 + g * 3) % 7];
            const int type = 1 + (f + g) % 7;
            v.push_back(group(layer, {{type, 1}, {5, 1}}));
            v.push_back(element(5, layer, 1, f % 3 == 2 ? '3' : '2').num(36, 42, 5).num(43, 49, 5));
        }
        write_file(in / ("f" + std::to_string(f) + ".dm"), join(v));
    }
    DmScan one_by_one;
    for (int f = 0; f < 9; ++f) scan_file(in / ("f" + std::to_string(f) + ".dm"), one_by_one);
    const DmScan scan = scan_folder(in.path());
    ASSERT_EQ(scan.sheets.size(), 8u);
    ASSERT_EQ(scan.sheets.size(), one_by_one.sheets.size());
    for (std::size_t i = 0; i < scan.sheets.size(); ++i) {
        EXPECT_EQ(scan.sheets[i].number, one_by_one.sheets[i].number) << i;
        EXPECT_EQ(scan.sheets[i].north, one_by_one.sheets[i].north) << i;
    }
    ASSERT_EQ(scan.items.size(), one_by_one.items.size());
    ASSERT_GT(scan.items.size(), 8u);
    bool some_3d = false;
    for (std::size_t i = 0; i < scan.items.size(); ++i) {
        EXPECT_EQ(scan.items[i].code(), one_by_one.items[i].code()) << i;
        EXPECT_EQ(scan.items[i].has_height, one_by_one.items[i].has_height) << i;
        EXPECT_EQ(scan.items[i].name, one_by_one.items[i].name) << i;
        some_3d = some_3d || scan.items[i].has_height;
    }
    EXPECT_TRUE(some_3d);
}

TEST(DmScan, EveryFileOfTheFolderIsLookedAt) {
    const DmScan scan = scan_folder(grivlet::test::fixtures_dir() / "dm" / "basic");
    ASSERT_EQ(scan.sheets.size(), 2u);  // readme.txt is no sheet
    const DmSheet& a = scan.sheets[0];
    EXPECT_EQ(a.number, "09LD3511");
    EXPECT_EQ(a.zone, 9);
    EXPECT_EQ(a.datum, 1);
    EXPECT_EQ(a.unit, 1);
    EXPECT_EQ(a.char_code, 1);
    EXPECT_EQ(a.name.substr(0, 10), J("試験一丁目"));
    EXPECT_DOUBLE_EQ(a.west, -11999.5);
    EXPECT_DOUBLE_EQ(a.south, -30999.75);
    EXPECT_DOUBLE_EQ(a.east, -11599.5);
    EXPECT_DOUBLE_EQ(a.north, -30699.75);
    const DmSheet& b = scan.sheets[1];  // ab123456.dat, JIS-coded
    EXPECT_EQ(b.zone, -1);
    EXPECT_EQ(b.datum, 0);
    EXPECT_EQ(b.char_code, 0);
    EXPECT_EQ(b.name.substr(0, 10), J("試験二丁目"));
    EXPECT_EQ(b.title.substr(0, 16), J("ＪＩＳ符号の図郭"));

    // Items in order of discovery; 3D points flagged; 71/73 get ELEV.
    std::vector<int> codes;
    for (const DmItem& it : scan.items) codes.push_back(it.code());
    EXPECT_EQ(codes, (std::vector<int>{3001, 2102, 7305, 3506, 8107, 1103}));
    for (const DmItem& it : scan.items) {
        EXPECT_EQ(it.has_height, it.code() == 7305) << it.code();
        EXPECT_EQ(it.has_attribute, it.layer == 73) << it.code();
    }
}

TEST(DmScan, SheetRowsAndSortedItems) {
    DmDataSet ds;
    grivlet::RecordingHost host;
    ASSERT_TRUE(ds.scan_folder(grivlet::test::fixtures_dir() / "dm" / "basic", host));
    const auto rows = ds.sheet_rows();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].cells.size(), 5u);
    EXPECT_EQ(rows[0].cells[0], "09LD3511");
    EXPECT_EQ(rows[0].cells[3], "-12000 , -31000  -11600 , -30700");
    EXPECT_EQ(rows[0].cells[4], "000000");
    EXPECT_EQ(rows[1].cells[4], "000001");
    std::vector<int> codes;
    for (const DmItem& it : ds.items()) codes.push_back(it.code());
    EXPECT_EQ(codes, (std::vector<int>{1103, 2102, 3001, 3506, 7305, 8107}));
    EXPECT_TRUE(host.message_boxes.empty());
}

TEST(DmScan, FoldersWithoutSheetsSayso) {
    TempDir dir;
    DmDataSet ds;
    grivlet::RecordingHost host;
    EXPECT_FALSE(ds.scan_folder(dir.path(), host));  // no file at all
    write_file(dir / "a.txt", "hello\r\n");
    // A header whose rectangle is empty.
    write_file(dir / "b.dm", join(header("09LD0001", "", 1, 100, 100, 100, 200, 1)));
    EXPECT_FALSE(ds.scan_folder(dir.path(), host));
    ASSERT_EQ(host.message_boxes.size(), 2u);
    EXPECT_EQ(host.message_boxes[0], J("ＤＭデータが見つかりません。正しいフォルダーを選択してください。"));
}

TEST(DmScan, HeaderRunningToTheEndOfFileIsStillASheet) {
    TempDir dir;
    write_file(dir / "x.dm", join(header("09LD0001", "", 1, 0, 0, 100, 200, 1)));
    const DmScan scan = scan_folder(dir.path());
    ASSERT_EQ(scan.sheets.size(), 1u);
    EXPECT_TRUE(scan.items.empty());
    EXPECT_DOUBLE_EQ(scan.sheets[0].east, 200);
}

TEST(DmScan, MRecordMustComeWithinSixtyFourLines) {
    TempDir dir;
    auto body = [](int lines_before) {
        std::vector<std::string> v(static_cast<std::size_t>(lines_before), "0000");
        for (auto& l : header("09LD0001", "", 1, 0, 0, 100, 100, 1)) v.push_back(l);
        v.push_back(group(30, {{1, 1}}));
        return join(v);
    };
    write_file(dir / "a63.dm", body(63));
    write_file(dir / "b64.dm", body(64));
    const DmScan scan = scan_folder(dir.path());
    ASSERT_EQ(scan.sheets.size(), 1u);
    EXPECT_EQ(scan.sheets[0].path.filename(), "a63.dm");
}

TEST(DmScan, LongHeaderStopsAfterSixtyFourLinesWithoutItems) {
    TempDir dir;
    auto v = header("09LD0001", "", 1, 0, 0, 100, 100, 1);
    while (v.size() < 64) v.push_back("0000");
    v.push_back(group(30, {{1, 1}}));
    write_file(dir / "a.dm", join(v));
    const DmScan scan = scan_folder(dir.path());
    EXPECT_EQ(scan.sheets.size(), 1u);
    EXPECT_TRUE(scan.items.empty());
}

TEST(DmScan, ManyItemsAndSheetsAreKept) {
    // Far beyond the tables the format was made for: nothing is lost, nothing overflows.
    TempDir dir;
    for (int f = 0; f < 3; ++f) {
        auto v = header("09LD000" + std::to_string(f), "", 1, 0, 0, 100, 100, 1);
        for (int layer = 10; layer < 100; ++layer)
            v.push_back(group(layer, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}));
        write_file(dir / ("s" + std::to_string(f) + ".dm"), join(v));
    }
    const DmScan scan = scan_folder(dir.path());
    EXPECT_EQ(scan.sheets.size(), 3u);
    EXPECT_EQ(scan.items.size(), 90u * 9u);
}

TEST(DmScan, HeightFlagBelongsToTheItemOfTheElementsGroupAndType) {
    TempDir dir;
    auto v = header("09LD0001", "", 1, 0, 0, 100, 100, 1);
    v.push_back(group(71, {{2, 1}}));
    v.push_back(element(2, 71, 1, '3'));  // 3D line: 7102 has heights
    v.push_back(element(5, 71, 1, '3'));  // type 5 has no count in this group: nothing
    v.push_back(group(73, {{5, 1}}));
    v.push_back(element(5, 73, 1, '2'));
    write_file(dir / "a.dm", join(v));
    const DmScan scan = scan_folder(dir.path());
    ASSERT_EQ(scan.items.size(), 2u);
    EXPECT_EQ(scan.items[0].code(), 7102);
    EXPECT_TRUE(scan.items[0].has_height);
    EXPECT_EQ(scan.items[1].code(), 7305);
    EXPECT_FALSE(scan.items[1].has_height);
}

}  // namespace
}  // namespace grivlet::dm
