// grivlet-cli converts the 25000a and 500 samples into new folders; every set
// is read back with GDAL's ogrinfo: kinds, counts, fields, Japanese values
// decoded from CP932, a polygon with a hole oriented for shapefiles, the .prj.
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

// Two samples are converted before the first test, each into a folder named after its dataset id
// under one shared temporary folder. For this reason set() takes the id as well as the layer name.
// results_ keeps one command result per id, in the order of the loop, and the tests otherwise work
// only on the files written. Values are compared as UTF-8 text after GDAL has decoded the
// attribute tables, so a wrong code page shows up as a wrong string.
class InlineGdal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out_ = new TempDir;
        // The order fixes the meaning of the index: results_[0] belongs to 25000a and results_[1]
        // to 500.
        for (const char* id : {"25000a", "500"})
            results_.push_back(test::run_command({test::cli_path().string(), "convert", id,
                                                  (test::source_dir() / "samples" / id).string(),
                                                  (out_->path() / id).string(), "--quiet"}));
    }
    static void TearDownTestSuite() { delete out_; }
    static fs::path set(const char* id, const char* name) { return out_->path() / id / (std::string(name) + ".shp"); }

    // Static members carry the folder and the results from the set-up to every test, as each test
    // gets a fixture object of its own.
    static TempDir* out_;
    static std::vector<test::CommandResult> results_;
};
TempDir* InlineGdal::out_ = nullptr;
std::vector<test::CommandResult> InlineGdal::results_;

TEST_F(InlineGdal, BothConvertWithoutProblems) {
    // The error text is printed with the failing status, which tells which of the two runs went
    // wrong.
    for (std::size_t i = 0; i < results_.size(); ++i) EXPECT_EQ(results_[i].exit_code, 0) << results_[i].err;
    EXPECT_FALSE(fs::exists(out_->path() / "25000a" / "errorlog.txt"));
    EXPECT_FALSE(fs::exists(out_->path() / "500" / "errorlog.txt"));
    // Layers without features leave no set behind.
    EXPECT_FALSE(fs::exists(set("25000a", "suiikikai")));
    EXPECT_FALSE(fs::exists(set("500", "doro")));
}

TEST_F(InlineGdal, RoadSectionsGiveARecordPerRouteNumberAndName) {
    const auto roads = features(set("25000a", "dourokukan"));
    ASSERT_EQ(roads.size(), 4u);
    EXPECT_EQ(roads[0].fields.at("ID"), "DK0001");
    // The ～ also tests the decoder: CP932 maps its bytes to the full-width tilde, while other
    // Shift_JIS tables give the wave dash, which would compare unequal.
    EXPECT_EQ(roads[0].fields.at("NAMAE"), "国道１号～旧道");
    EXPECT_EQ(roads[1].fields.at("NAMAE"), "東海道");
    EXPECT_EQ(roads[0].fields.at("KOKUBANGO"), "1");
    EXPECT_EQ(roads[0].fields.at("JOUTAI"), "通常部");
    EXPECT_EQ(roads[0].fields.at("FUKUIN"), "13m以上");
    EXPECT_EQ(roads[0].fields.at("HASHI"), "HS0001");
    EXPECT_EQ(roads[0].fields.at("TONNERU"), "(null)");
    EXPECT_EQ(roads[0].geometry, "LINESTRING (139.76 35.68,139.77 35.69,139.77 35.7)");
    // Records split by name repeat the whole line, so each can be used without the other.
    EXPECT_EQ(roads[1].geometry, roads[0].geometry);
    EXPECT_EQ(roads[2].fields.at("KOKUBANGO"), "15");
    EXPECT_EQ(roads[3].fields.at("KOKUBANGO"), "20");
    // A road with a route number but no name still gets a record, with the name left blank.
    EXPECT_EQ(roads[3].fields.at("NAMAE"), "(null)");
    const std::string info = test::ogr::ogrinfo({"-so", set("25000a", "dourokukan").string(), "dourokukan"}, false);
    for (const char* line : {"Geometry: Line String", "ID: String (16.0)", "NAMAE: String (50.0)",
                             "KOKUBANGO: Integer (6.0)", "YUKIOOI: String (16.0)"})
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
}

TEST_F(InlineGdal, PointsTablesAndTheRootsFeatures) {
    // Bridges are a table without geometry, so the .dbf is opened directly; set() would append
    // .shp.
    const auto bridges = features(out_->path() / "25000a" / "hashi.dbf");
    ASSERT_EQ(bridges.size(), 2u);
    EXPECT_EQ(bridges[0].fields.at("NAMAE"), "日本橋");
    EXPECT_EQ(bridges[1].fields.at("NAMAE"), "髙橋");  // an IBM extension of CP932
    const auto points = features(set("25000a", "kijunten"));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].geometry, "POINT (139.752 35.685)");
    EXPECT_EQ(points[0].fields.at("HYOKO"), "25.37");
    const auto names = features(set("25000a", "chimei"));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].fields.at("NAMAE"), "丸の内");
    EXPECT_EQ(names[1].fields.at("NAMAE"), "大手町");  // written directly under GI
    const std::string prj = test::read_file(out_->path() / "25000a" / "chimei.prj");
    // Searching backwards from position 0 can match only at the start, so the file must begin with
    // this text.
    EXPECT_EQ(prj.rfind("GEOGCS[\"GCS_JGD_2000\"", 0), 0u) << prj;
}

TEST_F(InlineGdal, GeneralMapLayers) {
    const auto cities = features(set("500", "toshi"));
    ASSERT_EQ(cities.size(), 2u);
    EXPECT_EQ(cities[0].geometry, "POINT (139.69 35.69)");
    EXPECT_EQ(cities[0].fields.at("MEISHO"), "東京");
    EXPECT_EQ(cities[0].fields.at("JINKO"), "13960000");
    EXPECT_EQ(cities[0].fields.at("KENCHO"), "県庁所在地");
    EXPECT_EQ(cities[1].fields.at("JINKO"), "0");  // no 人口 child
    // A missing text reads as "(null)" but a missing number as 0, so a population of zero cannot
    // be told from an absent one in the output.
    EXPECT_EQ(cities[1].fields.at("JINKOKBN"), "(null)");
    const auto bounds = features(set("500", "kyokai"));
    ASSERT_EQ(bounds.size(), 1u);
    EXPECT_EQ(bounds[0].geometry, "LINESTRING (139 35,140 36)");
    EXPECT_EQ(bounds[0].fields.at("SHUBETSU"), "都府県界");
    const auto peaks = features(set("500", "sangakuhyokoten"));
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].fields.at("TOKOCHI"), "3776");
    EXPECT_EQ(peaks[0].fields.at("MEISHO"), "富士山");
    EXPECT_EQ(features(set("500", "tokosen"))[0].fields.at("HYOKOCHI"), "1000");
    const std::string info = test::ogr::ogrinfo({"-so", set("500", "toshi").string(), "toshi"}, false);
    // JINKO is ten digits wide and could exceed 2147483647, the largest 32-bit value, so GDAL
    // reports Integer64 although 13960000 would fit. The six-digit KOKUBANGO above stays Integer.
    for (const char* line : {"Geometry: Point", "Feature Count: 2", "JINKOKBN: String (4.0)", "JINKO: Integer64 (10.0)"})
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    EXPECT_NE(info.find("JGD2000"), std::string::npos) << info;
}

TEST_F(InlineGdal, WaterAreaWithAHoleIsValidAndOriented) {
    const auto areas = features(set("500", "suibukuiki"));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].fields.at("MEISHO"), "霞ヶ浦");
    const auto rings = rings_of(areas[0].geometry);
    ASSERT_EQ(rings.size(), 2u) << areas[0].geometry;
    for (const Ring& r : rings) {
        // Four corners and the repeated first point make five. Stopping here on a wrong size also
        // keeps front() and back() from being called on an empty ring.
        ASSERT_EQ(r.size(), 5u);
        EXPECT_EQ(r.front(), r.back());
    }
    // The result is twice the area, so a square of area 1 gives -2, the minus sign standing for
    // clockwise.
    EXPECT_NEAR(test::signed_area2(rings[0]), -2.0, 1e-9);  // the 1° square, clockwise
    // The hole has an area of 0.04, for example 0.2 by 0.2, which doubles to 0.08. Its sign must
    // be opposite to the outer ring's, because shapefiles tell holes from outer rings by
    // direction.
    EXPECT_NEAR(test::signed_area2(rings[1]), 2 * 0.04, 1e-9);  // the hole, counter-clockwise
    // The query returns text, hence the comparison with "1". It would also catch a hole lying
    // outside its outer ring, which the two areas cannot reveal.
    EXPECT_EQ(test::ogr::sql_value(set("500", "suibukuiki"), "SELECT ST_IsValid(geometry) FROM suibukuiki"), "1");
}

}  // namespace
}  // namespace grivlet
