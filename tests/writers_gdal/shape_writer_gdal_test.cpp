// Reads the writer's output back with GDAL's ogrinfo.
#include <gtest/gtest.h>

#include <regex>

#include "platform/cp932.h"
#include "support/test_support.h"
#include "writers/shape_writer.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Each test writes a set with ShapeWriter, closes it and compares parts of ogrinfo's text. The
// helpers are static and keep no state; what carries over between calls lives in the writer handed
// to them.
class ShapeWriterGdal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::have_program("ogrinfo")) << "ogrinfo (GDAL) is not installed: scripts/install-deps";
    }

    // Puts the read-only option before the given arguments. A failed run is recorded without
    // stopping the test, and the text so far is returned for the checks that follow.
    static std::string ogrinfo(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"ogrinfo", "-ro"};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = test::run_command(argv);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.out;
    }

    // Call before create. The order here fixes the indexes that set_values uses.
    static void define_fields(ShapeWriter& w) {
        w.clear_fields(3);
        w.define_field("NAME", 'C', 12, 0);
        w.define_field("CODE", 'N', 5, 0);
        w.define_field("HEIGHT", 'N', 8, 2);
    }

    // Fills the current record; call it before each write, which takes the values along. The name
    // is converted from UTF-8 by J, while the two numbers are plain ASCII and go in as they are.
    static void set_values(ShapeWriter& w, const char* name_utf8, const char* code, const char* height) {
        w.fields[0].value = J(name_utf8);
        w.fields[1].value = code;
        w.fields[2].value = height;
    }
};

// Shows the whole output on failure, since a missing part alone would not tell what GDAL printed
// instead.
void expect_contains(const std::string& text, const std::string& part) {
    EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << text;
}

TEST_F(ShapeWriterGdal, PointSet) {
    TempDir dir;
    ShapeWriter w;
    define_fields(w);
    ASSERT_TRUE(w.create(dir / "points", kShapePoint));
    // Starts inside out, with numbers larger than the coordinates below, so that the first point
    // replaces all four.
    w.extent[0] = 99999999, w.extent[1] = 99999999, w.extent[2] = -99999999, w.extent[3] = -99999999;
    const struct {
        double x, y;
        const char* name;
        const char* code;
        const char* height;
    } pts[] = {{-1000.5, 2000.25, "東京タワー", "42", "332.6"}, {500, -300, "ソ表ﾃｽﾄ", "-7", ""}};
    for (const auto& p : pts) {
        w.extent[0] = std::min(w.extent[0], p.x), w.extent[1] = std::min(w.extent[1], p.y);
        w.extent[2] = std::max(w.extent[2], p.x), w.extent[3] = std::max(w.extent[3], p.y);
        set_values(w, p.name, p.code, p.height);
        w.write_point(p.x, p.y);
    }
    // The code selects the coordinate system GDAL shows further down: 2009 gives JGD2000 zone IX,
    // where a plain 9 gives the Tokyo datum for the same zone.
    ASSERT_TRUE(w.close(2009));

    const std::string out = ogrinfo({"-al", (dir / "points.shp").string()});
    expect_contains(out, "Geometry: Point");
    expect_contains(out, "Feature Count: 2");
    // Each corner mixes both points: xmin and ymax come from the first, xmax and ymin from the
    // second.
    expect_contains(out, "Extent: (-1000.500000, -300.000000) - (500.000000, 2000.250000)");
    expect_contains(out, "PROJCRS[\"JGD2000 / Japan Plane Rectangular CS IX\"");
    expect_contains(out, "NAME: String (12.0)");
    // No decimals in the field definition, so GDAL reports an integer; HEIGHT with two decimals
    // becomes a real.
    expect_contains(out, "CODE: Integer (5.0)");
    expect_contains(out, "HEIGHT: Real (8.2)");
    expect_contains(out, "NAME (String) = 東京タワー");
    expect_contains(out, "CODE (Integer) = 42");
    expect_contains(out, "HEIGHT (Real) = 332.6");
    expect_contains(out, "POINT (-1000.5 2000.25)");
    // The second CP932 byte of both ソ and 表 is 0x5C, the backslash, and ﾃｽﾄ is made of single-byte
    // kana. Treating the text as ASCII anywhere on the way would spoil it.
    expect_contains(out, "NAME (String) = ソ表ﾃｽﾄ");
    expect_contains(out, "CODE (Integer) = -7");
    // The empty height of the second point reads back as the number 0.
    expect_contains(out, "HEIGHT (Real) = 0");
    expect_contains(out, "POINT (500 -300)");
}

TEST_F(ShapeWriterGdal, LineAndPolygonSets) {
    TempDir dir;
    ShapeWriter w;
    define_fields(w);
    ASSERT_TRUE(w.create(dir / "lines", kShapePolyline));
    const ShapePoint line[3] = {{0, 0}, {10, 5}, {20, 0}};
    const ShapeHeader lh = header_for(line, 3, kShapePolyline);
    // With a single shape the extent of the set is the box of its header.
    w.extent[0] = lh.xmin, w.extent[1] = lh.ymin, w.extent[2] = lh.xmax, w.extent[3] = lh.ymax;
    set_values(w, "道路縁", "2101", "1.5");
    w.write_line(lh, line);
    ASSERT_TRUE(w.close(9));

    std::string out = ogrinfo({"-al", (dir / "lines.shp").string()});
    expect_contains(out, "Geometry: Line String");
    expect_contains(out, "Feature Count: 1");
    expect_contains(out, "Extent: (0.000000, 0.000000) - (20.000000, 5.000000)");
    expect_contains(out, "PROJCRS[\"Tokyo / Japan Plane Rectangular CS IX\"");
    expect_contains(out, "LINESTRING (0 0,10 5,20 0)");
    expect_contains(out, "NAME (String) = 道路縁");

    // Outer ring counter-clockwise and hole clockwise as a converter may find
    // them; orient_rings puts them right.
    ShapePoint ring[10] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0},
                           {2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}};
    // Index of the first vertex of each ring: the outer ring has vertices 0 to 4, the hole 5 to 9.
    const int starts[2] = {0, 5};
    // The box does not depend on the direction of the rings, so the header may be made before they
    // are turned.
    const ShapeHeader ph = header_for(ring, 10, kShapePolygon);
    // Turns the rings in place, so it has to come before write_polygon. Both change here: the hole
    // given as 2 2, 2 4, 4 4, 4 2 is read back as 2 2, 4 2, 4 4, 2 4.
    ShapeWriter::orient_rings(ph, 2, starts, ring);
    // The same writer is used again after close; its field definitions still hold, as the values
    // read back below show.
    ASSERT_TRUE(w.create(dir / "areas", kShapePolygon));
    w.extent[0] = ph.xmin, w.extent[1] = ph.ymin, w.extent[2] = ph.xmax, w.extent[3] = ph.ymax;
    set_values(w, "池", "5", "0.25");
    w.write_polygon(ph, 2, starts, ring);
    // Code 0 gives geographic coordinates on the Tokyo datum, without a plane zone.
    ASSERT_TRUE(w.close(0));

    out = ogrinfo({"-al", (dir / "areas.shp").string()});
    expect_contains(out, "Geometry: Polygon");
    expect_contains(out, "Feature Count: 1");
    expect_contains(out, "Extent: (0.000000, 0.000000) - (10.000000, 10.000000)");
    expect_contains(out, "GEOGCRS[\"Tokyo\"");
    // One polygon with one hole (GDAL would make two polygons of two outer rings).
    expect_contains(out, "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))");
    expect_contains(out, "NAME (String) = 池");
    expect_contains(out, "HEIGHT (Real) = 0.25");

    // The hole really is a hole: the area is 100 - 4.
    out = ogrinfo({(dir / "areas.shp").string(), "-dialect", "sqlite", "-sql",
                   "SELECT ST_Area(geometry) AS a FROM areas"});
    // 10 * 10 for the outer ring less 2 * 2 for the hole.
    expect_contains(out, "a (Real) = 96");
}

// Records without shapes: create_table_only, write_attributes and close_table_only take the places
// of create, the shape calls and close.
TEST_F(ShapeWriterGdal, TableOnlySetDecodesThroughTheCodePageFile) {
    TempDir dir;
    ShapeWriter w;
    w.clear_fields(3);
    w.define_field("KIND", 'C', 6, 0);
    w.define_field("NOTE", 'C', 20, 0);
    w.define_field("AREA", 'N', 10, 3);
    ASSERT_TRUE(w.create_table_only(dir / "table"));
    const char* rows[][3] = {{"市町村", "北海道札幌市中央区", "1234.5678"},
                             {"ｶﾅ", "表計算ソフト", "-0.5"},
                             {"x", "", "abc"}};
    for (const auto& r : rows) {
        w.fields[0].value = J(r[0]);
        w.fields[1].value = J(r[1]);
        w.fields[2].value = r[2];
        w.write_attributes();
    }
    ASSERT_TRUE(w.close_table_only());
    EXPECT_FALSE(fs::exists(dir / "table.shp"));

    // Clear the language driver byte so that only the .cpg tells the code page.
    std::string dbf = test::read_file(dir / "table.dbf");
    // Checked first, so that clearing the byte is known to take something away; 0x13 marks the
    // table as Japanese CP932.
    ASSERT_EQ(static_cast<unsigned char>(dbf[29]), 0x13);
    dbf[29] = 0;
    test::write_file(dir / "table.dbf", dbf);

    const std::string out = ogrinfo({"-al", (dir / "table.dbf").string()});
    expect_contains(out, "Geometry: None");
    expect_contains(out, "Feature Count: 3");
    expect_contains(out, "KIND: String (6.0)");
    expect_contains(out, "NOTE: String (20.0)");
    expect_contains(out, "AREA: Real (10.3)");
    // Three kanji of two bytes each fill the six-byte field to its end.
    expect_contains(out, "KIND (String) = 市町村");
    expect_contains(out, "NOTE (String) = 北海道札幌市中央区");
    // 1234.5678 is rounded to the three decimals of the field, not cut off at 1234.567.
    expect_contains(out, "AREA (Real) = 1234.568");
    expect_contains(out, "KIND (String) = ｶﾅ");
    expect_contains(out, "NOTE (String) = 表計算ソフト");
    expect_contains(out, "AREA (Real) = -0.5");
    expect_contains(out, "KIND (String) = x");
    // The text abc is not a number and is read back as 0.
    expect_contains(out, "AREA (Real) = 0");
}

}  // namespace
}  // namespace grivlet
