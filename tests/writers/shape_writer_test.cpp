/*
 * Writes small shape sets and tables into a temporary folder and checks the resulting bytes
 * against offsets and sizes worked out by hand. A test defines the fields, opens a set or a lone
 * table, fills in field values, writes records and closes; the files are read back only after the
 * close, which also settles the .prj file and the removal of empty sets. The byte readers at the
 * top decode integers and doubles independently of the writer. Ring orientation is checked in
 * memory, without files.
 */
#include "writers/shape_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::read_file;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Uses at(), so a file that is too short throws and fails the test instead of being read past its
// end. The bytes are widened to unsigned before the shift, because a high bit shifted into the
// sign of an int is best avoided.
std::int32_t be32(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>((std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) |
                                     (std::uint32_t{b.at(at + 2)} << 8) | b.at(at + 3));
}
std::int32_t le32(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>((std::uint32_t{b.at(at + 3)} << 24) | (std::uint32_t{b.at(at + 2)} << 16) |
                                     (std::uint32_t{b.at(at + 1)} << 8) | b.at(at));
}
int le16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
// Takes the bytes from the last to the first, so the first byte in the file ends up lowest, then
// copies the bit pattern into a double. Results can be compared exactly because nothing is rounded
// on the way.
double dbl(const Bytes& b, std::size_t at) {
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | b.at(at + static_cast<std::size_t>(i));
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// Checks the 100-byte header of a main or index file.
void expect_header(const Bytes& b, int type, int words, const double box[4]) {
    // A failed ASSERT leaves only this helper, the calling test goes on.
    ASSERT_GE(b.size(), 100u);
    EXPECT_EQ(be32(b, 0), 9994);
    for (std::size_t i = 4; i < 24; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(be32(b, 24), words);
    // The length field counts 16-bit words, header included: a file of 128 bytes must say 64.
    EXPECT_EQ(static_cast<std::size_t>(words) * 2, b.size());
    EXPECT_EQ(le32(b, 28), 1000);
    EXPECT_EQ(le32(b, 32), type);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dbl(b, 36 + 8 * static_cast<std::size_t>(i)), box[i]);
    for (std::size_t i = 68; i < 100; ++i) EXPECT_EQ(b[i], 0) << i;
}

// Returns one raw row, including the flag byte in front of the fields. Header and row lengths come
// from the table itself: with one field of width 4 they are 65 and 5, so row 1 covers bytes 70 to
// 74. The row must exist, as the range is not checked.
std::string row_of(const fs::path& dbf, int row) {
    const Bytes b = read_bytes(dbf);
    const int header = le16(b, 8);
    const int length = le16(b, 10);
    return std::string(b.begin() + header + row * length, b.begin() + header + (row + 1) * length);
}

TEST(ShapeWriter, OnePointSet) {
    TempDir dir;
    ShapeWriter w;
    w.clear_fields(1);
    w.define_field("ID", 'N', 4, 0);
    ASSERT_TRUE(w.create(dir / "pt", kShapePoint));
    w.extent[0] = 1.5, w.extent[1] = 2.5, w.extent[2] = 1.5, w.extent[3] = 2.5;
    // Set before write_point, which writes the table row from the current field values along with
    // the shape.
    w.fields[0].value = "7";
    w.write_point(1.5, 2.5);
    EXPECT_EQ(w.record_count(), 1);
    ASSERT_TRUE(w.close(2009));

    const Bytes shp = read_bytes(dir / "pt.shp");
    const Bytes shx = read_bytes(dir / "pt.shx");
    // 100 bytes of file header, 8 of record header and 20 of content (a 4-byte type and two
    // doubles). The index needs only 8 bytes per record.
    ASSERT_EQ(shp.size(), 128u);
    ASSERT_EQ(shx.size(), 108u);
    const double box[4] = {1.5, 2.5, 1.5, 2.5};
    expect_header(shp, 1, 64, box);
    expect_header(shx, 1, 54, box);
    EXPECT_EQ(be32(shp, 100), 1);   // record number
    EXPECT_EQ(be32(shp, 104), 10);  // content length
    EXPECT_EQ(le32(shp, 108), 1);
    EXPECT_EQ(dbl(shp, 112), 1.5);
    EXPECT_EQ(dbl(shp, 120), 2.5);
    // Offsets and lengths in the index are in 16-bit words too: the record starts at byte 100 and
    // its content takes 20 bytes.
    EXPECT_EQ(be32(shx, 100), 50);
    EXPECT_EQ(be32(shx, 104), 10);

    EXPECT_EQ(row_of(dir / "pt.dbf", 0), "    7");
    EXPECT_EQ(read_file(dir / "pt.cpg"), "932");
    EXPECT_NE(read_file(dir / "pt.prj").find("JGD_2000_Japan_Zone_9"), std::string::npos);
}

TEST(ShapeWriter, PolylineAndPolygonRecords) {
    TempDir dir;
    ShapeWriter w;
    w.clear_fields(0);
    ASSERT_TRUE(w.create(dir / "ln", kShapePolyline));
    const ShapePoint line[3] = {{0, 0}, {1, 2}, {3, 1}};
    const ShapeHeader lh = header_for(line, 3, kShapePolyline);
    EXPECT_EQ(lh.xmax, 3);
    EXPECT_EQ(lh.ymax, 2);
    w.write_line(lh, line);
    w.write_line(header_for(line, 2, 0), line);  // type and part count are not taken from here
    w.extent[0] = 0, w.extent[1] = 0, w.extent[2] = 3, w.extent[3] = 2;
    ASSERT_TRUE(w.close(-1));
    EXPECT_FALSE(fs::exists(dir / "ln.prj"));

    const Bytes shp = read_bytes(dir / "ln.shp");
    const Bytes shx = read_bytes(dir / "ln.shx");
    ASSERT_EQ(shx.size(), 116u);
    EXPECT_EQ(be32(shx, 100), 50);
    // 96 bytes: type 4, box 32, the two counts 8, one part start 4 and three points 48. The next
    // record therefore starts 4 + 48 words after the first, the 4 being its record header.
    EXPECT_EQ(be32(shx, 104), 48);
    EXPECT_EQ(be32(shx, 108), 50 + 4 + 48);
    EXPECT_EQ(be32(shx, 112), 40);
    ASSERT_EQ(shp.size(), 100u + 8 + 96 + 8 + 80);
    EXPECT_EQ(le32(shp, 108), 3);
    EXPECT_EQ(dbl(shp, 112 + 16), 3);  // box xmax
    EXPECT_EQ(le32(shp, 144), 1);      // parts
    EXPECT_EQ(le32(shp, 148), 3);      // points
    EXPECT_EQ(le32(shp, 152), 0);      // part start
    EXPECT_EQ(dbl(shp, 156 + 16), 1);  // second point x
    EXPECT_EQ(dbl(shp, 156 + 40), 1);  // third point y
    // The second record begins at byte 204 (100 + 8 + 96). Its type is 3 although its header was
    // built with type 0, so write_line supplies the type itself.
    EXPECT_EQ(le32(shp, 204 + 8), 3);
    EXPECT_EQ(le32(shp, 204 + 8 + 40), 2);

    ASSERT_TRUE(w.create(dir / "pg", kShapePolygon));
    const ShapePoint pg[9] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}, {1, 1}, {2, 1}, {1, 2}, {1, 1}};
    // Each entry is the index of a ring's first point: the outer ring holds points 0 to 4, the
    // hole points 5 to 8.
    const int starts[2] = {0, 5};
    w.write_polygon(header_for(pg, 9, kShapePolygon), 2, starts, pg);
    ASSERT_TRUE(w.close(-1));
    const Bytes p = read_bytes(dir / "pg.shp");
    // In words: 22 for type, box and counts, 4 for the two part starts, 72 for nine points. The
    // points thus begin at byte 160, after the starts at 152 and 156.
    ASSERT_EQ(p.size(), 100u + 8 + 2 * (22 + 4 + 72));
    EXPECT_EQ(be32(p, 104), 22 + 4 + 72);
    EXPECT_EQ(le32(p, 108), 5);
    EXPECT_EQ(le32(p, 144), 2);
    EXPECT_EQ(le32(p, 148), 9);
    EXPECT_EQ(le32(p, 152), 0);
    EXPECT_EQ(le32(p, 156), 5);
    EXPECT_EQ(dbl(p, 160 + 16 * 5), 1);
}

TEST(ShapeWriter, TableLayout) {
    TempDir dir;
    ShapeWriter w;
    w.clear_fields(2);
    w.define_field("NAME", 'C', 8, 0);
    w.define_field("COUNT_ABCDEFG", 'N', 5, 0);  // name longer than 10 bytes is cut
    // Taken on both sides of the writing, so that a run across midnight can match either day.
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(w.create(dir / "t", kShapePoint));
    w.fields[0].value = "A1";
    w.fields[1].value = "42";
    w.write_point(0, 0);
    w.fields[0].value = J("表");
    w.fields[1].value = "";
    w.write_point(0, 0);
    ASSERT_TRUE(w.close(-1));
    const std::time_t after = std::time(nullptr);

    const Bytes b = read_bytes(dir / "t.dbf");
    // The header is 32 bytes, 32 more for each of the two fields and one closing byte, 97 in all.
    // A row is 1 + 8 + 5 = 14 bytes, and one end byte follows the last row.
    ASSERT_EQ(b.size(), 97u + 2 * 14 + 1);
    EXPECT_EQ(b[0], 0x03);
    // The date of the run (years since 1900, month, day): the day it started
    // or, across midnight, the day it ended.
    const auto ymd = [](std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        return std::vector<int>{tm.tm_year, tm.tm_mon + 1, tm.tm_mday};
    };
    const std::vector<int> written = {b[1], b[2], b[3]};
    EXPECT_TRUE(written == ymd(before) || written == ymd(after))
        << written[0] << "-" << written[1] << "-" << written[2];
    EXPECT_EQ(le32(b, 4), 2);
    EXPECT_EQ(le16(b, 8), 97);
    EXPECT_EQ(le16(b, 10), 14);
    for (std::size_t i = 12; i < 32; ++i) EXPECT_EQ(b[i], i == 29 ? 0x13 : 0) << i;
    const std::string d1(b.begin() + 32, b.begin() + 64);
    // The explicit length 18 is needed because the literal contains zero bytes, at the first of
    // which a plain conversion would stop. With the 14 zeros added it makes one 32-byte field
    // descriptor.
    EXPECT_EQ(d1, std::string("NAME\0\0\0\0\0\0\0C\0\0\0\0\x08\0", 18) + std::string(14, '\0'));
    const std::string d2(b.begin() + 64, b.begin() + 96);
    EXPECT_EQ(d2, std::string("COUNT_ABCD\0N\0\0\0\0\x05\0", 18) + std::string(14, '\0'));
    EXPECT_EQ(b[96], 0x0D);
    EXPECT_EQ(row_of(dir / "t.dbf", 0), " A1         42");
    // The character takes two bytes of the 8, leaving six blanks; the empty number becomes a 0 set
    // to the right of its five columns.
    EXPECT_EQ(row_of(dir / "t.dbf", 1), " " + J("表") + "          0");
    EXPECT_EQ(b.back(), 0x1A);
}

TEST(ShapeWriter, ValueFormatting) {
    // A number is read from the front of the text and the rest ignored, and with no decimals the
    // fraction is dropped rather than rounded: " +17.9" gives 17. The expected text leaves out the
    // row's flag byte.
    const struct {
        char type;
        int width, decimals;
        std::string value, written;
        int overflows;
    } cases[] = {
        {'N', 5, 2, "3.14159", " 3.14", 0},
        {'N', 8, 3, "  -2.5xyz", "  -2.500", 0},
        {'N', 6, 1, "", "   0.0", 0},
        {'N', 6, 0, " +17.9", "    17", 0},
        {'N', 4, 0, "abc", "   0", 0},
        {'N', 4, 0, "0x1F", "   0", 0},
        // Numbers that do not fit: the overflow mark, not the first digits.
        {'N', 3, 0, "12345", "***", 1},
        {'N', 3, 0, "-100", "***", 1},
        {'N', 5, 2, "123.456", "*****", 1},
        {'N', 6, 0, "99999999999999999999999", "******", 1},
        {'N', 6, 2, "1e999", "******", 1},
        // Text is cut at the last whole character and padded with blanks.
        {'C', 4, 0, J("aソ表"), J("aソ") + " ", 0},
        {'C', 5, 0, J("aソ表"), J("aソ表"), 0},
        {'C', 3, 0, J("ｱｲｳｴ"), J("ｱｲｳ"), 0},
        {'C', 2, 0, "", "  ", 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // A new writer for each case, so overflow_count covers just this one row and must equal
        // what write_attributes returns.
        ShapeWriter w;
        w.clear_fields(2);
        w.define_field("V", c.type, c.width, c.decimals);
        // Stands right behind the tested field: a value written too long or too short would move
        // the z.
        w.define_field("Z", 'C', 1, 0);
        ASSERT_TRUE(w.create_table_only(dir / "v"));
        w.fields[0].value = c.value;
        w.fields[1].value = "z";
        EXPECT_EQ(w.write_attributes(), c.overflows) << c.value;
        EXPECT_EQ(w.overflow_count(), c.overflows);
        ASSERT_TRUE(w.close_table_only());
        EXPECT_EQ(row_of(dir / "v.dbf", 0), " " + c.written + "z") << c.value;
    }
}

// The ring is closed, with the first point repeated at the end, so reversing it changes the
// direction but keeps the starting corner.
std::vector<ShapePoint> square(double x0, double y0, double size, bool clockwise) {
    std::vector<ShapePoint> r = {{x0, y0}, {x0, y0 + size}, {x0 + size, y0 + size}, {x0 + size, y0}, {x0, y0}};
    if (!clockwise) std::reverse(r.begin(), r.end());
    return r;
}

// Sums twice the area under each edge, end being one past the ring's last point. For a clockwise
// square of side 10 at the origin only the top edge counts, 10 * (10 + 10) = 200; reversed it
// gives -200. The edge from last to first point is not added, so the ring must be closed.
double signed_sum(const std::vector<ShapePoint>& pts, int start, int end) {
    double s = 0;
    for (int k = start; k + 1 < end; ++k) s += (pts[k + 1].x - pts[k].x) * (pts[k + 1].y + pts[k].y);
    return s;  // > 0 clockwise
}

struct Polygon {
    std::vector<ShapePoint> pts;
    std::vector<int> starts;
    // The start is noted before the points go in, so it is the index of the ring's first point.
    void add(const std::vector<ShapePoint>& ring) {
        starts.push_back(static_cast<int>(pts.size()));
        pts.insert(pts.end(), ring.begin(), ring.end());
    }
    // Reorders the points in place; the ring starts stay as they are.
    void orient() {
        const ShapeHeader h = header_for(pts.data(), static_cast<int>(pts.size()), kShapePolygon);
        ShapeWriter::orient_rings(h, static_cast<int>(starts.size()), starts.data(), pts.data());
    }
    bool clockwise(std::size_t ring) const {
        const int end = ring + 1 < starts.size() ? starts[ring + 1] : static_cast<int>(pts.size());
        return signed_sum(pts, starts[ring], end) > 0;
    }
};

TEST(ShapeWriter, OrientRingsOuterAndHole) {
    Polygon p;
    p.add(square(0, 0, 10, false));  // outer given counter-clockwise
    p.add(square(2, 2, 3, true));    // hole given clockwise
    const auto given = p.pts;
    p.orient();
    EXPECT_TRUE(p.clockwise(0));
    EXPECT_FALSE(p.clockwise(1));
    // Each ring is reversed within its own five points: point 0 swaps with 4, and 5 with 9.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.pts[i].x, given[4 - i].x);
        EXPECT_EQ(p.pts[5 + i].y, given[9 - i].y);
    }
    const auto once = p.pts;
    // A second pass over correct rings must change nothing.
    p.orient();
    for (std::size_t i = 0; i < once.size(); ++i) EXPECT_EQ(p.pts[i].x, once[i].x);
}

TEST(ShapeWriter, OrientRingsByContainment) {
    // Two separate outer rings, the second one's hole listed last, an island in the
    // hole; every ring given with the wrong orientation.
    Polygon p;
    p.add(square(0, 0, 10, false));
    p.add(square(20, 0, 10, false));
    p.add(square(24, 4, 5, true));   // hole of the second ring
    p.add(square(25, 5, 2, false));  // island inside the hole
    // Its first point is the outer ring's own corner and two of its sides run along that ring's
    // edges, so that point alone does not show which side the ring is on.
    p.add(square(20, 0, 3, true));   // hole touching the second ring's corner
    p.orient();
    // The direction follows the nesting depth: rings inside none or two others run clockwise,
    // those inside one run counter-clockwise.
    EXPECT_TRUE(p.clockwise(0));
    EXPECT_TRUE(p.clockwise(1));
    EXPECT_FALSE(p.clockwise(2));
    EXPECT_TRUE(p.clockwise(3));
    EXPECT_FALSE(p.clockwise(4));
}

TEST(ShapeWriter, OrientRingsOfAnyLength) {
    // A counter-clockwise circle of 20000 points (beyond the old 8192-point limit)
    // with a clockwise hole.
    Polygon p;
    std::vector<ShapePoint> circle;
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        circle.push_back({100 * std::cos(2 * M_PI * i / n), 100 * std::sin(2 * M_PI * i / n)});
    // Copied rather than computed, as the cosine and sine of a full turn need not round to exactly
    // the first point.
    circle.push_back(circle.front());
    p.add(circle);
    p.add(square(-5, -5, 10, true));
    p.orient();
    EXPECT_TRUE(p.clockwise(0));
    EXPECT_FALSE(p.clockwise(1));
    EXPECT_EQ(p.pts[0].x, 100);  // closing point stays at both ends
    EXPECT_EQ(p.pts[n].x, 100);
}

TEST(ShapeWriter, EmptySetsLeaveNoFiles) {
    TempDir dir;
    test::write_file(dir / "e.cpg", "932");  // left over from an earlier run
    ShapeWriter w;
    w.clear_fields(1);
    w.define_field("A", 'C', 4, 0);
    ASSERT_TRUE(w.create(dir / "e", kShapePolygon));
    // An empty set closes successfully, and even a valid zone code leaves no .prj behind.
    ASSERT_TRUE(w.close(9));
    ASSERT_TRUE(w.create_table_only(dir / "t"));
    ASSERT_TRUE(w.close_table_only());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ShapeWriter, TableOnlyAndReuse) {
    TempDir dir;
    ShapeWriter w;
    w.clear_fields(1);
    w.define_field("CODE", 'C', 3, 0);
    ASSERT_TRUE(w.create_table_only(dir / "t"));
    EXPECT_TRUE(w.table_open());
    for (const char* v : {"a", "bb", "ccc"}) {
        w.fields[0].value = v;
        w.write_attributes();
    }
    EXPECT_EQ(w.table_row_count(), 3);
    ASSERT_TRUE(w.close_table_only());
    EXPECT_FALSE(w.table_open());
    const Bytes b = read_bytes(dir / "t.dbf");
    EXPECT_EQ(le32(b, 4), 3);
    // The header takes 32 + 32 + 1 bytes, each row a flag and three characters, and one end byte
    // follows.
    EXPECT_EQ(b.size(), 65u + 3 * 4 + 1);
    EXPECT_EQ(row_of(dir / "t.dbf", 2), " ccc");
    EXPECT_EQ(read_file(dir / "t.cpg"), "932");
    EXPECT_FALSE(fs::exists(dir / "t.shp"));
    EXPECT_FALSE(fs::exists(dir / "t.prj"));

    // The field list survives and serves the next set.
    ASSERT_TRUE(w.create(dir / "p", kShapePoint));
    w.write_point(1, 1);
    ASSERT_TRUE(w.close(-1));
    // 128 bytes is a single point record, so the three rows of the earlier table are not carried
    // over into this set.
    EXPECT_EQ(read_bytes(dir / "p.shp").size(), 128u);
    EXPECT_EQ(be32(read_bytes(dir / "p.shx"), 24), 54);
    EXPECT_FALSE(fs::exists(dir / "p.prj"));
    // A writer destroyed with its set open (a run that ended early) leaves
    // nothing of that set.
    {
        ShapeWriter w2;
        w2.clear_fields(1);
        w2.define_field("CODE", 'C', 3, 0);
        ASSERT_TRUE(w2.create(dir / "q", kShapePoint));
        w2.write_point(1, 1);
    }
    EXPECT_FALSE(fs::exists(dir / "q.shp"));
    EXPECT_FALSE(fs::exists(dir / "q.dbf"));
}

TEST(ShapeWriter, CreateFailsWithoutFolder) {
    TempDir dir;
    ShapeWriter w;
    w.clear_fields(0);
    // The missing folder is not created. A failed create must leave the writer closed, so that the
    // later calls do nothing.
    EXPECT_FALSE(w.create(dir / "missing" / "x", kShapePoint));
    EXPECT_FALSE(w.set_open());
    EXPECT_FALSE(w.create_table_only(dir / "missing" / "x"));
    EXPECT_FALSE(w.table_open());
    w.write_point(1, 2);  // ignored, no crash
    EXPECT_EQ(w.write_attributes(), 0);
}

TEST(ShapeWriter, LargeSetThroughTheBuffer) {
    TempDir dir;
    ShapeWriter w;
    w.clear_fields(1);
    w.define_field("N", 'N', 7, 0);
    ASSERT_TRUE(w.create(dir / "big", kShapePoint));
    const int n = 30000;
    for (int i = 0; i < n; ++i) {
        w.fields[0].value = std::to_string(i);
        w.write_point(i, -i);
    }
    ASSERT_TRUE(w.close(-1));
    const Bytes shp = read_bytes(dir / "big.shp");
    const Bytes shx = read_bytes(dir / "big.shx");
    ASSERT_EQ(shp.size(), 100u + 28u * n);
    ASSERT_EQ(shx.size(), 100u + 8u * n);
    for (int i : {0, 9361, n - 1}) {
        const std::size_t at = 100 + 28 * static_cast<std::size_t>(i);
        EXPECT_EQ(be32(shp, at), i + 1);
        EXPECT_EQ(dbl(shp, at + 12), i);
        EXPECT_EQ(dbl(shp, at + 20), -i);
        // Point records take 28 bytes, or 14 words, each. Record 9361 starts at word 50 + 14 *
        // 9361 = 131104, which is byte 262208.
        EXPECT_EQ(be32(shx, 100 + 8 * static_cast<std::size_t>(i)), 50 + 14 * i);
    }
    EXPECT_EQ(row_of(dir / "big.dbf", n - 1), "   29999");
}

}  // namespace
}  // namespace grivlet

namespace grivlet {
namespace {

TEST(ShapeWriter, RecordLargerThanTheBuffer) {
    TempDir dir;
    ShapeWriter w;
    w.clear_fields(0);
    ASSERT_TRUE(w.create(dir / "long", kShapePolyline));
    std::vector<ShapePoint> pts;
    // 40000 points make one record of 640056 bytes: 8 of header, 48 of fixed content and 16 for
    // each point.
    for (int i = 0; i < 40000; ++i) pts.push_back({static_cast<double>(i), static_cast<double>(i % 7)});
    const ShapeHeader h = header_for(pts.data(), static_cast<int>(pts.size()), kShapePolyline);
    w.write_line(h, pts.data());
    w.write_line(header_for(pts.data(), 2, kShapePolyline), pts.data());
    ASSERT_TRUE(w.close(-1));
    const Bytes shp = read_bytes(dir / "long.shp");
    const std::size_t first = 8 + 48 + 16 * pts.size();
    ASSERT_EQ(shp.size(), 100 + first + 8 + 48 + 32);
    EXPECT_EQ(be32(shp, 24) * 2, static_cast<std::int32_t>(shp.size()));
    EXPECT_EQ(dbl(shp, 100 + 56 + 16 * 39999), 39999);
    // The short record after the long one shows that the position is still right: it starts at
    // byte 100 + 640056 = 640156, which the index must give as word 320078.
    EXPECT_EQ(be32(shp, 100 + first), 2);
    EXPECT_EQ(be32(read_bytes(dir / "long.shx"), 108), static_cast<std::int32_t>((100 + first) / 2));
}

}  // namespace
}  // namespace grivlet
