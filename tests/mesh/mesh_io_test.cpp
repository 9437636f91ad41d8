/*
 * Checks the text side of the mesh converters: lines, list entries and header keys going in, grid
 * cells and value texts coming out. The readers get short literals or temporary files, and what
 * they return is compared piece by piece. The number writers must give the same bytes as snprintf,
 * so they are held against it over wide ranges of values. A grid file is closed before it is read
 * back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/mesh/mesh_common.h"
#include "convert/mesh/mesh_header.h"
#include "convert/mesh/mesh_io.h"
#include "mesh/mesh_fixtures.h"
#include "platform/cp932.h"
#include "support/test_support.h"
#include "writers/ascii_grid.h"

namespace grivlet::mesh {
namespace {

using test::TempDir;

std::vector<std::string> all_lines(const std::filesystem::path& p, std::size_t buffer,
                                   std::uint64_t* end = nullptr) {
    LineReader r(buffer);
    // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in a
    // function that returns a vector.
    EXPECT_TRUE(r.open(p));
    std::vector<std::string> out;
    std::string_view line;
    while (r.next(line)) out.emplace_back(line);
    if (end) *end = r.position();
    return out;
}

TEST(LineReader, KeepsCarriageReturnsAndCountsBytes) {
    TempDir dir;
    const auto p = dir / "a.txt";
    // The lines take 5 + 4 + 1 + 5 = 15 bytes with their line ends. The empty third line and the
    // last one, which has no newline, both count as lines.
    test::write_file(p, "one\r\ntwo\n\nlast\r");
    for (std::size_t buffer : {0, 7}) {
        std::uint64_t end = 0;
        const auto lines = all_lines(p, buffer, &end);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "one\r");
        EXPECT_EQ(lines[1], "two");
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[3], "last\r");
        EXPECT_EQ(end, 15u);
    }
}

TEST(LineReader, LinesLongerThanItsBuffer) {
    TempDir dir;
    const auto p = dir / "long.txt";
    const std::string a(200000, 'a'), b(70000, 'b');
    test::write_file(p, a + "\n" + b + "\n");
    for (std::size_t buffer : {0, 7}) {
        const auto lines = all_lines(p, buffer);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], a);
        EXPECT_EQ(lines[1], b);
    }
    const auto empty = dir / "empty.txt";
    test::write_file(empty, "");
    EXPECT_TRUE(all_lines(empty, 7).empty());
    // An empty file gives an empty string and a missing one gives nullopt, so a caller can tell
    // the two apart.
    EXPECT_EQ(read_first_line(empty), std::string());
    EXPECT_EQ(read_first_line(dir / "missing.txt"), std::nullopt);
}

TEST(ListFile, CodeCommaName) {
    struct Case {
        const char* line;
        bool ok;
        long code;
        const char* name;
    };
    // Only the number is required: without a comma right after it, as in "5339 東京", the entry is
    // accepted with an empty name. Blanks before the number and before the name are skipped.
    const Case cases[] = {
        {"5339,東京", true, 5339, "東京"},
        {"533945,東京,x", true, 533945, "東京,x"},  // %s runs to the first white space
        {"  5339,  東京 南部", true, 5339, "東京"},
        {"5339,", true, 5339, ""},
        {"5339 東京", true, 5339, ""},
        {"-12,x", true, -12, "x"},
        {"", false, 0, ""},
        {"\r", false, 0, ""},
        {"abc,def", false, 0, ""},
    };
    for (const Case& c : cases) {
        const auto got = scan_code_name(J(c.line));
        ASSERT_EQ(got.has_value(), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(got->code, c.code) << c.line;
        EXPECT_EQ(got->name, J(c.name)) << c.line;
    }
}

TEST(HeaderFile, KeysWithTheExchangeOfXAndY) {
    MeshSheet e;
    for (const char* l : {"図名,浅間山 北部,,,\r\n", "区画左下Ｘ座標,-315\r", "区画左下Ｙ座標,-120",
                          "区画右上Ｘ座標,150000,,", "区画右上Ｙ座標,200000  ",
                          "平面直角座標系番号,8", "東西方向の点数,400", "南北方向の点数,300"})
        EXPECT_TRUE(apply_header_line(J(l), false, e));
    EXPECT_EQ(e.name, J("浅間山"));
    // X runs north and Y east in the plane coordinate system, so the X keys fill south and north,
    // the Y keys west and east. The values are in hundredths: -315 becomes -3.15 and 150000
    // becomes 1500.
    EXPECT_DOUBLE_EQ(e.south, -3.15);
    EXPECT_DOUBLE_EQ(e.west, -1.2);
    EXPECT_DOUBLE_EQ(e.north, 1500);
    EXPECT_DOUBLE_EQ(e.east, 2000);
    EXPECT_EQ(e.zone, 8);
    EXPECT_EQ(e.cols, 400);
    EXPECT_EQ(e.rows, 300);
}

TEST(HeaderFile, HalfWidthKeysAndSpacingOnlyFor5m) {
    const char* lines[] = {"区画左下X座標,100", "区画右上Y座標,200", "座標系番号,12",
                           "東西方向のデータ間隔,2"};
    MeshSheet five, volcano;
    for (const char* l : lines) {
        apply_header_line(J(l), true, five);
        apply_header_line(J(l), false, volcano);
    }
    EXPECT_DOUBLE_EQ(five.south, 1);
    EXPECT_DOUBLE_EQ(five.east, 2);
    EXPECT_EQ(five.zone, 12);
    EXPECT_EQ(five.spacing, 2);
    // With the flag false none of these four keys is taken, and the fields stay at their initial
    // 0.
    EXPECT_EQ(volcano.south, 0);
    EXPECT_EQ(volcano.east, 0);
    EXPECT_EQ(volcano.zone, 0);
    EXPECT_EQ(volcano.spacing, 0);
    // The record mark ends the header; a value that is no number leaves the field.
    MeshSheet e;
    EXPECT_TRUE(apply_header_line(J("東西方向の点数,abc"), true, e));
    EXPECT_EQ(e.cols, 0);
    EXPECT_FALSE(apply_header_line(J("レコード,1"), true, e));
}

TEST(HeaderFile, WholeFileStopsAtTheRecordMark) {
    TempDir dir;
    test::meshfx::LemHeader h;
    h.west = -2000;
    h.south = 1500;
    h.east = 0;
    h.north = 3000;
    h.cols = 400;
    h.rows = 300;
    h.spacing = 5;
    h.half_width_keys = true;
    test::write_file(dir / "h.csv", test::meshfx::lem_header_text(h));
    MeshSheet e;
    // The flag must be true here, because the fixture writes half-width keys and those are read
    // only in the 5 m form.
    ASSERT_TRUE(read_header_file(dir / "h.csv", true, e));
    EXPECT_EQ(e.name, J("テスト"));  // the "図名" after "レコード" is not read
    EXPECT_DOUBLE_EQ(e.west, -2000);
    EXPECT_DOUBLE_EQ(e.north, 3000);
    EXPECT_EQ(e.spacing, 5);
    EXPECT_FALSE(read_header_file(dir / "none.csv", true, e));
}

TEST(AsciiGrid, TenthsFormatMatchesPrintfOfTheFloat) {
    char mine[32], want[32];
    for (int v = -100000; v <= 100000; ++v) {
        const int n = format_tenths(v, mine);
        mine[n] = 0;
        // The division is done in float, and the rounding this brings is part of the expected
        // text. 2147483647 becomes 214748368.0, not 214748364.7, because floats of that size lie
        // 16 apart.
        std::snprintf(want, sizeof want, "%.1f", static_cast<double>(static_cast<float>(v) / 10.0f));
        ASSERT_STREQ(mine, want) << v;
    }
    for (int v : {2147483647, -2147483647, 800001, -800001, 12345678}) {
        const int n = format_tenths(v, mine);
        mine[n] = 0;
        std::snprintf(want, sizeof want, "%.1f", static_cast<double>(static_cast<float>(v) / 10.0f));
        EXPECT_STREQ(mine, want) << v;
    }
}

// The writer's cells (its own fast path for |v| < 100000 included) against
// printf, every value of the five-character field range and the edges past it.
TEST(AsciiGrid, CellsMatchPrintfOfTheFloat) {
    // The second pass makes 0 the nodata value: 0 is then written as "0 " instead of "0.0 ", and
    // -9999 becomes an ordinary cell, "-999.9 ".
    for (int nodata : {-9999, 0}) {
        TempDir dir;
        AsciiGridWriter g;
        ASSERT_TRUE(g.create(dir / "g.asc"));
        std::string want;
        std::vector<std::int32_t> row;  // the same cells once more, a row at a time
        char cell[32];
        auto put = [&](int v) {
            g.put_tenths(v, nodata);
            row.push_back(v);
            if (v == nodata)
                std::snprintf(cell, sizeof cell, "%d ", v);
            else
                std::snprintf(cell, sizeof cell, "%.1f ", static_cast<double>(static_cast<float>(v) / 10.0f));
            want += cell;
        };
        for (int v = -100002; v <= 100002; ++v) put(v);
        for (int v : {2147483647, -2147483647, 800001, -800001, 12345678}) put(v);
        g.end_row();
        want += "\r\n";
        ASSERT_TRUE(g.close());
        const std::string got = test::read_file(dir / "g.asc");
        ASSERT_EQ(got.size(), want.size()) << nodata;
        // A mismatch inside EXPECT_TRUE prints little, while EXPECT_EQ would print both texts of
        // more than 200000 cells.
        EXPECT_TRUE(got == want) << nodata;
        AsciiGridWriter r;
        ASSERT_TRUE(r.create(dir / "r.asc"));
        r.put_tenths_row(row.data(), static_cast<std::int64_t>(row.size()), nodata);
        r.end_row();
        ASSERT_TRUE(r.close());
        EXPECT_TRUE(test::read_file(dir / "r.asc") == want) << nodata;
    }
}

TEST(ValueTexts, SameBytesAsPrintf) {
    char mine[48], want[48];
    auto check = [&](int v) {
        // These three functions end the text themselves, unlike format_tenths, whose returned
        // length the tests above use to place the zero. This one must match a division in double,
        // the next one a division in float padded to six characters, so 5 gives "0.500000" and "
        // 0.5".
        format_tenths_lf(v, mine);
        std::snprintf(want, sizeof want, "%lf", v / 10.0);
        ASSERT_STREQ(mine, want) << v;
        format_tenths_6_1(v, mine);
        std::snprintf(want, sizeof want, "%6.1f", static_cast<double>(static_cast<float>(v) / 10.0f));
        ASSERT_STREQ(mine, want) << v;
        format_int(v, mine);
        std::snprintf(want, sizeof want, "%d", v);
        ASSERT_STREQ(mine, want) << v;
    };
    for (int v = -99999; v <= 99999; ++v) check(v);
    for (int v : {2147483647, -2147483647, 800001, -12345678}) check(v);
}

TEST(AsciiGrid, HeaderAndRowsWithCrLf) {
    TempDir dir;
    AsciiGridWriter g;
    ASSERT_TRUE(g.create(dir / "g.asc"));
    AsciiGridHeader h;
    h.ncols = 800;
    // Header numbers are rounded to whole ones: 299.6 is written as 300 and -2000.4 as -2000.
    h.nrows = 299.6;
    h.xllcorner = -2000.4;
    h.yllcorner = 1500;
    h.cellsize = 5;
    h.nodata = -9999;
    g.write_header(h);
    g.put_tenths(123, -9999);
    g.put_tenths(-9999, -9999);
    g.put_tenths(-5, -9999);
    g.end_row();
    // put_int_run and put_int write the number as it stands, so 7 stays "7", while put_tenths
    // turns 123 into "12.3".
    g.put_int_run(-9999, 2);
    g.put_int(7);
    g.end_row();
    ASSERT_TRUE(g.close());
    EXPECT_EQ(test::read_file(dir / "g.asc"),
              "ncols 800\r\nnrows 300\r\nxllcorner -2000\r\nyllcorner 1500\r\ncellsize 5\r\n"
              "nodata_value -9999\r\n12.3 -9999 -0.5 \r\n-9999 -9999 7 \r\n");
    // create makes no folders, so a path through a missing one fails.
    EXPECT_FALSE(g.create(dir / "missing" / "g.asc"));
}

}  // namespace
}  // namespace grivlet::mesh
