/*
 * Checks the arithmetic that turns mesh codes, header text and sheet numbers into coordinates,
 * mostly against values worked out by hand. Fixed-width fields come first, then corners and sheet
 * rectangles, then the cell centres placed from them. Where two routes lead to one answer, such as
 * reading a row at once or field by field, one is held against the other. The tests keep no state
 * between them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/mesh/first_mesh_names.h"
#include "convert/mesh/mesh_geometry.h"
#include "platform/cp932.h"

namespace grivlet::mesh {
namespace {

TEST(MeshCode, GroupsReadLikeDecimalNumbers) {
    struct Case {
        const char* text;
        std::size_t pos, len;
        int want;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "12a45" gives 12. A group without digits gives 0, and so does one that starts at or past the
    // end of the text, as position 6 of "53" does.
    const Case cases[] = {
        {"  123", 0, 5, 123},  {"-9999", 0, 5, -9999}, {"   -5", 0, 5, -5},  {"12a45", 0, 5, 12},
        {"     ", 0, 5, 0},    {"ab", 0, 2, 0},        {"5339", 2, 2, 39},  {"5339", 4, 1, 0},
        {"53", 6, 1, 0},       {"12\r", 0, 5, 12},     {"+7", 0, 2, 7},     {"", 0, 5, 0},
        {"-9", 0, 5, -9},      {"12345\r", 0, 5, 12345}, {" 12\r", 0, 4, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(group_int(c.text, c.pos, c.len), c.want) << '"' << c.text << '"';
        // The cell readers' form agrees where the field is whole, and refuses a
        // field that the line (its carriage return not counted) cuts short.
        int v = -1;
        const std::string_view text(c.text);
        const std::size_t end = text.size() - (text.ends_with('\r') ? 1 : 0);
        // "12345\r" has six characters but end is 5, so its field of five is whole. "12\r" ends at
        // 2 and is refused, though group_int still reads 12 from it.
        const bool whole = c.pos + c.len <= end;
        EXPECT_EQ(value_field(text, c.pos, c.len, v), whole) << c.text;
        if (whole) {
            EXPECT_EQ(v, c.want) << c.text;
        }
    }
}

// A row of five-character values read several at a time gives what reading
// the fields one by one gives, also for signs, garbage and short lines.
TEST(MeshCode, RowsOfValuesReadAsFieldByField) {
    std::uint32_t state = 11;
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    const char* pieces[] = {" 3577", "-9999", "    0", "12345", "   -5", "  +12", "1 2 3", "     ", "\t  42", "ab123"};
    for (int trial = 0; trial < 2000; ++trial) {
        std::string line = "BM0001   ";
        const int fields = static_cast<int>(next() % 30);
        // Each piece is exactly five characters long, which keeps the fields aligned from position
        // 9 on. Two trials in three draw only from the first two, plain numbers; every third mixes
        // in signs, inner blanks, a tab and letters.
        for (int i = 0; i < fields; ++i) line += pieces[next() % (trial % 3 == 0 ? 10 : 2)];
        // At most six characters go and the prefix alone has nine, so the size cannot wrap below
        // zero. A line without fields can still end before position 9, where reading starts.
        if (next() % 2) line.resize(line.size() - next() % 7);  // cut inside a field
        if (next() % 3 == 0) line += "\r";
        const int count = static_cast<int>(next() % 32);
        // The extra last element keeps its 77 unless read_values5 writes past count, which may be
        // 0 or more than the line holds.
        std::vector<std::int32_t> got(static_cast<std::size_t>(count) + 1, 77);
        const int n = read_values5(line, 9, count, got.data());
        int want_n = 0;
        for (; want_n < count; ++want_n) {
            int v;
            if (!value_field(line, 9 + 5 * static_cast<std::size_t>(want_n), 5, v)) break;
            ASSERT_EQ(got[static_cast<std::size_t>(want_n)], v) << '[' << line << "] field " << want_n;
        }
        ASSERT_EQ(n, want_n) << '[' << line << ']';
        EXPECT_EQ(got[static_cast<std::size_t>(count)], 77);  // nothing written past count
    }
}

TEST(MeshCode, SecondOrderCorner53_39_4_5) {
    // 35° 40′ N, 139° 37.5′ E.
    const LatLon c = second_order_corner("533945");
    // 53 / 1.5 is 35° 20′, and the fifth digit, 4, adds four steps of 5′. The last digit, 5, adds
    // five steps of 7.5′ to 139°.
    EXPECT_DOUBLE_EQ(c.lat, 53 / 1.5 + 4 * 5.0 / 60.0);
    EXPECT_NEAR(c.lat, 35.0 + 40.0 / 60.0, 1e-12);
    EXPECT_NEAR(c.lon, 139.0 + 37.5 / 60.0, 1e-12);
    // The 50 m header rule lands on the same corner with its stored factors.
    const Rect r = sheet_from_header("533945", kSecondOrderSheet);
    EXPECT_NEAR(r.south, c.lat, 1e-12);
    EXPECT_NEAR(r.west, c.lon, 1e-12);
    EXPECT_DOUBLE_EQ(r.east - r.west, 0.125);
    EXPECT_NEAR(r.north - r.south, 5.0 / 60.0, 1e-13);
}

TEST(MeshCode, FirstOrderHeader5339AndItsFirstCell) {
    // "5339" and two blanks: the blanks count 0.
    const Rect r = sheet_from_header("5339  rest of the header", kFirstOrderSheet);
    EXPECT_DOUBLE_EQ(r.south, 53 / 1.5);
    EXPECT_NEAR(r.south, 35.0 + 20.0 / 60.0, 1e-12);
    EXPECT_DOUBLE_EQ(r.west, 139.0);
    EXPECT_DOUBLE_EQ(r.east, 140.0);
    EXPECT_DOUBLE_EQ(r.north, 53 / 1.5 + 0.6666666666666666);
    // First listed row (k = 0) is row j = N - 1 of the sheet.
    const ShapePoint p = cell_centre_deg({r.south, r.west}, kCells1km.dx, kCells1km.dy, 0,
                                         kCells1km.n - 1);
    // The centre lies half a cell inside the west edge, at 139.00625. Rows count from the south,
    // so row 79 of 80 is 79.5 cells up, just under the north edge.
    EXPECT_DOUBLE_EQ(p.x, 139 + 0.5 * 0.0125);
    EXPECT_DOUBLE_EQ(p.y, 53 / 1.5 + 79.5 * 0.008333333333333333);
}

TEST(MeshCode, ThirdOrderCornerAndSubdivisionCell) {
    const LatLon c = third_order_corner("53394500");
    EXPECT_NEAR(c.lat, 35.0 + 40.0 / 60.0, 1e-12);
    EXPECT_NEAR(c.lon, 139.0 + 37.5 / 60.0, 1e-12);
    const LatLon d = third_order_corner("53394537");
    // The last two digits, 3 and 7, add three steps of 30″ north and seven of 45″ east.
    EXPECT_DOUBLE_EQ(d.lat, 53 / 1.5 + 4 * 5.0 / 60.0 + 3 * 30.0 / 3600.0);
    EXPECT_DOUBLE_EQ(d.lon, 39 + 100.0 + 5 * 7.5 / 60.0 + 7 * 45.0 / 3600.0);
    // First value (south row, west column) at the corner plus half a cell.
    const ShapePoint p = cell_centre_deg(c, kCells110.dx, kCells110.dy, 0, 0);
    EXPECT_DOUBLE_EQ(p.x, c.lon + 0.000625);
    EXPECT_DOUBLE_EQ(p.y, c.lat + 0.0004166666666666667);
    // The sheet of a 1/10 subdivision file is the first-order mesh.
    const Rect r = first_order_rect("53394500");
    EXPECT_DOUBLE_EQ(r.west, 139.0);
    EXPECT_DOUBLE_EQ(r.south, 53 / 1.5);
    EXPECT_DOUBLE_EQ(r.east, 140.0);
}

TEST(MeshGeometry, PlaneCellCentres) {
    // Record 1 is the northernmost row; column 0 the western one.
    const ShapePoint a = cell_centre_plane(-1000, 2000, 5, 300, 0, 1);
    EXPECT_DOUBLE_EQ(a.x, -997.5);
    // The top edge is 2000 + 300 * 5 = 3500, so record 1 is centred at 3497.5. Records count from
    // 1 here, while landuse_row_y counts its rows from 0.
    EXPECT_DOUBLE_EQ(a.y, 2000 + 1500 - 2.5);
    const ShapePoint b = cell_centre_plane(-1000, 2000, 5, 300, 399, 300);
    EXPECT_DOUBLE_EQ(b.x, -1000 + 2000 - 2.5);
    EXPECT_DOUBLE_EQ(b.y, 2002.5);
    EXPECT_DOUBLE_EQ(landuse_row_y(24000, 0), 27000 - 5);
    EXPECT_DOUBLE_EQ(landuse_row_y(24000, 299), 24005);
}

TEST(LanduseSheets, Sheet0102OfAreaS) {
    const LanduseArea* s = landuse_area('S');
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->zone, 9);
    const Rect r = landuse_sheet_rect(*s, 102);
    EXPECT_DOUBLE_EQ(r.west, -72000);
    EXPECT_DOUBLE_EQ(r.east, -68000);
    EXPECT_DOUBLE_EQ(r.north, 27000);
    EXPECT_DOUBLE_EQ(r.south, 24000);
}

TEST(LanduseSheets, NumberFromBlockPositionInvertsTheRectangle) {
    for (char letter : {'S', 'K', 'C', 'k'}) {
        const LanduseArea* a = landuse_area(letter);
        ASSERT_NE(a, nullptr) << letter;
        for (int n : {0, 1, 102, 1530, 2799, 4499}) {
            const Rect r = landuse_sheet_rect(*a, n);
            EXPECT_EQ(landuse_sheet_number(*a, int_part(r.west), int_part(r.north)), n)
                << letter << ' ' << n;
        }
    }
    EXPECT_EQ(landuse_area('X'), nullptr);
    EXPECT_EQ(landuse_area('N'), nullptr);
}

TEST(MeshZones, CodesPerDataSet) {
    // The flag adds 2000 to the area's own zone, so 9 becomes 2009, while false leaves the 6 of K
    // as it is. zone_5m adds 2000 without a flag.
    EXPECT_EQ(zone_landuse(*landuse_area('S'), true), 2009);
    EXPECT_EQ(zone_landuse(*landuse_area('K'), false), 6);
    EXPECT_EQ(zone_landuse(*landuse_area('C'), true), 2007);
    EXPECT_EQ(zone_volcano(8, true), 2008);
    EXPECT_EQ(zone_volcano(8, false), 8);
    EXPECT_EQ(zone_5m(9), 2009);
}

TEST(MeshExtent, StartValuesAndWidening) {
    Extent e;
    EXPECT_TRUE(e.untouched());
    double out[4];
    e.copy_to(out);
    // The minima start huge and the maxima hugely negative, so the first widen replaces all four.
    EXPECT_EQ(out[0], 99999999.0);
    EXPECT_EQ(out[1], 99999999.0);
    EXPECT_EQ(out[2], -99999999.0);
    EXPECT_EQ(out[3], -99999999.0);
    e.widen({-10, 5, 0, 8});
    e.widen({-4, -3, 6, 7});
    EXPECT_FALSE(e.untouched());
    EXPECT_EQ(e.xmin, -10);
    EXPECT_EQ(e.ymin, -3);
    EXPECT_EQ(e.xmax, 6);
    EXPECT_EQ(e.ymax, 8);
}

TEST(MeshExtent, IntegerPartTruncatesTowardZeroAndStaysDefined) {
    EXPECT_EQ(int_part(-72000.0), -72000);
    EXPECT_EQ(int_part(-1.7), -1);
    EXPECT_EQ(int_part(1.7), 1);
    // Converting a double outside the integer's range is undefined behaviour in C++, so int_part
    // stops at 4e15 either way and turns NaN into 0.
    EXPECT_EQ(int_part(1e300), 4000000000000000LL);
    EXPECT_EQ(int_part(-1e300), -4000000000000000LL);
    EXPECT_EQ(int_part(0.0 / 0.0), 0);
}

TEST(FirstMeshNames, TableAndLookup) {
    ASSERT_EQ(first_mesh_name_count(), 175);
    const FirstMeshName* t = first_mesh_name_table();
    EXPECT_EQ(t[0].code, 6848);
    EXPECT_EQ(t[174].code, 3036);
    EXPECT_EQ(t[175].code, 0);
    EXPECT_STREQ(t[175].name, "");
    for (int i = 0; i < 175; ++i) {
        if (i > 0) {
            EXPECT_LT(t[i].code, t[i - 1].code) << i;
        }
        // The limit counts CP932 bytes, not UTF-8 ones: ベヨネイス列岩 takes 14 bytes there but 21 in
        // UTF-8.
        EXPECT_LE(utf8_to_cp932(t[i].name).size(), 15u) << t[i].name;
    }
    EXPECT_EQ(first_mesh_name(5339), J("東京"));
    EXPECT_EQ(first_mesh_name(4739), J("ベヨネイス列岩"));
    EXPECT_EQ(first_mesh_name(3036), J("沖ノ鳥島"));
    EXPECT_EQ(first_mesh_name(6440), J("岩内"));
    // Missing codes give the empty name.
    EXPECT_EQ(first_mesh_name(5341), "");
    EXPECT_EQ(first_mesh_name(0), "");
    EXPECT_EQ(first_mesh_name(-1), "");
}

}  // namespace
}  // namespace grivlet::mesh
