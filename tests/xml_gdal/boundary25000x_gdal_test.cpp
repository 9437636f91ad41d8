// grivlet-cli converts the 25000x sample into a new folder; every set is read
// back with GDAL's ogrinfo: kinds, counts, fields, Japanese values, rings
// (valid, outer clockwise, holes counter-clockwise) and the projection file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ogr_read.h"
#include "support/shape_checks.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::ogr::Feature;
using test::ogr::features;
using test::TempDir;

using test::Ring;
using test::rings_of;
using test::signed_area2;

// The 25000x sample is converted once for the whole suite and the tests examine what that run left
// behind. SetUpTestSuite starts the command and keeps its exit status and error text in result_,
// while the sets land under the shared folder out_. The tests only read these, so they can run in
// any order, and a test that changed the folder would disturb the others. set() turns a layer name
// into a path, features() reads that set into records, and rings_of() and signed_area2() break a
// polygon down for the checks on closure and direction.
class Boundary25000xGdal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out_ = new TempDir;
        // Nothing here creates the "new" folder, so the run also shows that the command makes its
        // own output folder.
        result_ = test::run_command({test::cli_path().string(), "convert", "25000x",
                                     (test::source_dir() / "samples" / "25000x").string(),
                                     (out_->path() / "new").string(), "--quiet"});
    }
    // Runs after the last test of the suite. The pointer is not cleared, so set() must not be
    // called after this.
    static void TearDownTestSuite() { delete out_; }
    static fs::path set(const char* name) { return out_->path() / "new" / (std::string(name) + ".shp"); }

    // Static because gtest builds a new fixture object for each test, and a plain member would not
    // outlive the first one.
    static TempDir* out_;
    static test::CommandResult result_;
};
TempDir* Boundary25000xGdal::out_ = nullptr;
test::CommandResult Boundary25000xGdal::result_;

TEST_F(Boundary25000xGdal, ConvertsWithoutProblems) {
    EXPECT_EQ(result_.exit_code, 0) << result_.err;
    EXPECT_FALSE(fs::exists(out_->path() / "new" / "errorlog.txt"));
}

TEST_F(Boundary25000xGdal, LinesKeepTheirCurvesAndFields) {
    const auto lines = features(set("lgyosei"));
    // An assertion that stops the test, because the lines below index into the vector and a short
    // result would be read out of bounds.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].fields.at("ID"), "K0001");
    EXPECT_EQ(lines[0].fields.at("DCODE"), "1");
    EXPECT_EQ(lines[0].fields.at("LCODE"), "11");
    // The middle point comes through its point reference.
    EXPECT_EQ(lines[0].geometry, "LINESTRING (139 35,139.1 35.0,139.1 35.1)");
    EXPECT_EQ(lines[1].fields.at("ID"), "K0002");
    EXPECT_EQ(lines[1].fields.at("LCODE"), "12");

    const auto coast = features(set("lkaigan"));
    ASSERT_EQ(coast.size(), 1u);
    // Looking fields up by name would not notice an extra one, so the count is checked as well.
    EXPECT_EQ(coast[0].fields.size(), 1u);
    // Geometry is compared as text, so the spelling of numbers matters: a point with two whole
    // coordinates reads "139 35", but beside a fraction the same value reads "139.0 35.1".
    EXPECT_EQ(coast[0].geometry, "LINESTRING (139.0 35.1,139.05 35.12,139.1 35.1)");

    const auto water_lines = features(set("lmizu"));
    ASSERT_EQ(water_lines.size(), 1u);
    EXPECT_EQ(water_lines[0].fields.at("LCODE"), "51");
}

TEST_F(Boundary25000xGdal, AreaWithAHoleFromAReversedReferenceIsOrientedForShapefiles) {
    const auto areas = features(set("pgyosei"));
    ASSERT_EQ(areas.size(), 1u);
    const Feature& a = areas[0];
    EXPECT_EQ(a.fields.at("ID"), "A0001");
    EXPECT_EQ(a.fields.at("JCODE"), "13101");
    EXPECT_EQ(a.fields.at("KENNAME"), "東京都");
    EXPECT_EQ(a.fields.at("GUNNAME"), "千代田区");
    EXPECT_EQ(a.fields.at("SHICHONAME"), "(null)");
    EXPECT_EQ(a.fields.at("TCODE"), "0");
    const auto rings = rings_of(a.geometry);
    ASSERT_EQ(rings.size(), 2u) << a.geometry;
    for (const Ring& r : rings) {
        // The smallest closed ring is a triangle with its first point repeated, which makes four
        // points.
        ASSERT_GE(r.size(), 4u);
        EXPECT_EQ(r.front(), r.back()) << a.geometry;  // closed
    }
    EXPECT_EQ(rings[0].size(), 5u);
    // signed_area2 gives twice the area, negative for clockwise: 0.1 by 0.1 is 0.01, hence -0.02.
    // The tolerance absorbs the rounding of decimal fractions.
    EXPECT_NEAR(signed_area2(rings[0]), -2 * 0.01, 1e-9);  // the 0.1° square, clockwise
    EXPECT_GT(signed_area2(rings[1]), 0) << a.geometry;     // the lake, stored clockwise, now a hole
    // Validity covers what closure and direction cannot show, such as a hole that crosses the
    // outer ring.
    EXPECT_EQ(test::ogr::sql_value(set("pgyosei"), "SELECT ST_IsValid(geometry) FROM pgyosei"), "1");

    const auto water = features(set("pmizu"));
    ASSERT_EQ(water.size(), 1u);
    EXPECT_EQ(water[0].fields.at("NAME"), "見本池");
    EXPECT_EQ(water[0].fields.at("SCODE"), "100");
    const auto lake = rings_of(water[0].geometry);
    ASSERT_EQ(lake.size(), 1u);
    // Here the lake is an outer ring, so its sign is the opposite of the hole's in pgyosei.
    EXPECT_LT(signed_area2(lake[0]), 0);
}

TEST_F(Boundary25000xGdal, RepresentativePointsCarryTheAreaFields) {
    const auto points = features(set("agyosei"));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].geometry, "POINT (139.02 35.02)");
    EXPECT_EQ(points[0].fields.at("KENNAME"), "東京都");
    EXPECT_EQ(points[0].fields.at("JCODE"), "13101");
    const auto water = features(set("amizu"));
    ASSERT_EQ(water.size(), 1u);
    EXPECT_EQ(water[0].geometry, "POINT (139.05 35.05)");
    EXPECT_EQ(water[0].fields.at("NAME"), "見本池");
}

TEST_F(Boundary25000xGdal, FieldDefinitionsAndProjection) {
    const std::string info = test::ogr::ogrinfo({"-so", set("pgyosei").string(), "pgyosei"}, false);
    for (const char* line : {"Geometry: Polygon", "Feature Count: 1", "ID: String (48.0)", "JCODE: Integer (5.0)",
                             "KENNAME: String (20.0)", "SHICHONAME: String (30.0)", "GUNNAME: String (30.0)",
                             "SHINAME: String (30.0)", "TCODE: Integer (5.0)"})
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    const std::string lines = test::ogr::ogrinfo({"-so", set("lgyosei").string(), "lgyosei"}, false);
    EXPECT_NE(lines.find("Geometry: Line String"), std::string::npos) << lines;
    EXPECT_NE(lines.find("DCODE: Integer (2.0)"), std::string::npos) << lines;
    const std::string prj = test::read_file(out_->path() / "new" / "pgyosei.prj");
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix.
    EXPECT_EQ(prj.rfind("GEOGCS[\"GCS_JGD_2000\"", 0), 0u) << prj;
    EXPECT_NE(info.find("JGD2000"), std::string::npos) << info;  // GDAL recognises the datum
}

}  // namespace
}  // namespace grivlet
