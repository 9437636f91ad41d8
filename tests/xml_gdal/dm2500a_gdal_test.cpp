// grivlet-cli converts the 2500a sample into a new folder; every set is read
// back with GDAL's ogrinfo: kinds, counts, fields, Japanese values, a polygon
// whose boundary lines come after it, rings (closed, valid, outer clockwise,
// holes counter-clockwise), the split of 行政区域 and the projection file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ogr_read.h"
#include "support/test_support.h"
#include "support/shape_checks.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::ogr::features;
using test::TempDir;

using test::signed_area2;
using test::Ring;
using test::rings_of;

// All tests share one conversion of the 2500a sample, made in SetUpTestSuite before the first of
// them runs. result_ holds how the command ended and out_ the folder with its sets, which the
// tests read but do not change. Coordinates are plane ones with easting first, so lines and rings
// can be checked against round numbers such as a square with sides of 100. Layer names serve both
// as file stems for set() and as table names in ogrinfo's arguments and SQL.
class Dm2500aGdal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out_ = new TempDir;
        // The input and output folders are passed as separate arguments, and the output folder
        // does not exist before the run.
        result_ = test::run_command({test::cli_path().string(), "convert", "2500a",
                                     (test::source_dir() / "samples" / "2500a").string(),
                                     (out_->path() / "new").string(), "--quiet"});
    }
    static void TearDownTestSuite() { delete out_; }
    static fs::path set(const char* name) { return out_->path() / "new" / (std::string(name) + ".shp"); }

    // Held by pointer so that the folder is made when the suite starts, not during static
    // initialisation of the program.
    static TempDir* out_;
    static test::CommandResult result_;
};
TempDir* Dm2500aGdal::out_ = nullptr;
test::CommandResult Dm2500aGdal::result_;

TEST_F(Dm2500aGdal, ConvertsWithoutProblemsIntoTheGroupsLayers) {
    EXPECT_EQ(result_.exit_code, 0) << result_.err;
    EXPECT_FALSE(fs::exists(out_->path() / "new" / "errorlog.txt"));
    for (const char* name : {"gyoseikai", "shikuiki", "azakuiki", "dorosen", "dorosetten"})
        EXPECT_TRUE(fs::exists(set(name))) << name;
    // These layers must leave no .shp at all, so even an empty set would fail here.
    for (const char* name : {"gaikukai", "tetsudo", "eki", "sankakuten"}) EXPECT_FALSE(fs::exists(set(name))) << name;
}

TEST_F(Dm2500aGdal, BoundaryLinesAreEastingNorthingWithTheirFields) {
    const auto lines = features(set("gyoseikai"));
    // The count must hold before lines[2] is read below.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].fields.at("ID"), "K0001");
    EXPECT_EQ(lines[0].fields.at("SHUBETSU"), "市区町村界");
    EXPECT_EQ(lines[0].fields.at("KAKUKYOKAI"), "確定");
    EXPECT_EQ(lines[0].geometry, "LINESTRING (0 0,100 0)");
    EXPECT_EQ(lines[2].fields.at("KAKUKYOKAI"), "(null)");
    EXPECT_EQ(lines[2].geometry, "LINESTRING (100 100,0 100,0 0)");
}

TEST_F(Dm2500aGdal, PolygonBeforeItsBoundaryLinesKeepsThemAndAreasSplitByKind) {
    const auto city = features(set("shikuiki"));
    ASSERT_EQ(city.size(), 1u);  // the 大字・町丁目 area is not here
    EXPECT_EQ(city[0].fields.at("ID"), "A0001");
    EXPECT_EQ(city[0].fields.at("MEISHO"), "見本市");
    EXPECT_EQ(city[0].fields.at("JISCODE"), "13101");
    // B3, B2, B1 each last to first, each after the first without its first point.
    EXPECT_EQ(city[0].geometry, "POLYGON ((0 0,0 100,100 100,100 0,0 0))");

    const auto town = features(set("azakuiki"));
    ASSERT_EQ(town.size(), 1u);
    EXPECT_EQ(town[0].fields.at("SHUBETSU"), "大字・町丁目");
    EXPECT_EQ(town[0].fields.at("MEISHO"), "見本一丁目");
    const auto rings = rings_of(town[0].geometry);
    // One outer ring and one hole; the checks below rely on the outer ring coming first.
    ASSERT_EQ(rings.size(), 2u) << town[0].geometry;
    for (const Ring& r : rings) EXPECT_EQ(r.front(), r.back()) << town[0].geometry;
    // Stored counter-clockwise and clockwise: written the other way round.
    EXPECT_NEAR(signed_area2(rings[0]), -2 * 10000.0, 1e-6);
    // A hole of area 400 gives twice that, 800, and the positive sign means counter-clockwise.
    EXPECT_NEAR(signed_area2(rings[1]), 2 * 400.0, 1e-6);
    // Both area sets are tested, since one is joined from separate boundary lines and the other
    // has a hole.
    for (const char* name : {"shikuiki", "azakuiki"})
        EXPECT_EQ(test::ogr::sql_value(set(name), std::string("SELECT ST_IsValid(geometry) FROM ") + name), "1");
}

TEST_F(Dm2500aGdal, RoadNodeKindIsText) {
    const auto nodes = features(set("dorosetten"));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].fields.at("SETSUZOKU"), "交差点");
    EXPECT_EQ(nodes[0].fields.at("SHUBETSU"), "行政界交点");
    // The node lies on the middle vertex of the road checked below, so both layers must agree on
    // the axis order.
    EXPECT_EQ(nodes[0].geometry, "POINT (50 10)");
    const auto roads = features(set("dorosen"));
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_EQ(roads[0].fields.at("MEISHO"), "見本通り");
    EXPECT_EQ(roads[0].geometry, "LINESTRING (0 10,50 10,100 20)");
}

TEST_F(Dm2500aGdal, FieldDefinitionsAndProjection) {
    const struct {
        // This member has the same name as the fixture's set(), but it belongs to the struct, so
        // set(c.set) in the loop still calls the fixture's function.
        const char* set;
        std::vector<const char*> lines;
    } cases[] = {
        {"shikuiki", {"Geometry: Polygon", "Feature Count: 1", "ID: String (16.0)", "SHUBETSU: String (20.0)",
                      "JISCODE: String (5.0)", "MEISHO: String (100.0)"}},
        {"gyoseikai", {"Geometry: Line String", "Feature Count: 4", "KAKUKYOKAI: String (10.0)"}},
        {"dorosetten", {"Geometry: Point", "SETSUZOKU: String (10.0)", "SHUBETSU: String (20.0)"}},
    };
    for (const auto& c : cases) {
        const std::string info = test::ogr::ogrinfo({"-so", set(c.set).string(), c.set}, false);
        // The whole summary is printed on failure, because a missing line alone does not show what
        // width or type was written instead.
        for (const char* line : c.lines) EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    }
    const std::string prj = test::read_file(out_->path() / "new" / "shikuiki.prj");
    // Plane coordinates need a projected system, so the text starts with PROJCS rather than
    // GEOGCS. The zone is part of the compared name, and a set written for another zone fails.
    EXPECT_EQ(prj.rfind("PROJCS[\"JGD_2000_Japan_Zone_9\"", 0), 0u) << prj;
}

}  // namespace
}  // namespace grivlet
