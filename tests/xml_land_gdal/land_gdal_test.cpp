// grivlet-cli convert 25000tx / 5000tx of the samples (both editions of each),
// read back with ogrinfo: kinds, counts, fields, decoded Japanese values, rings
// in shapefile order (outer clockwise, holes counter-clockwise, whatever the
// file stores), the .prj; and a run whose files are of both editions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ogr_read.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::ogr::Feature;

fs::path sample(const std::string& name) { return test::source_dir() / "samples" / name; }

test::CommandResult convert(const std::string& id, const fs::path& in, const fs::path& out) {
    return test::run_command({test::cli_path().string(), "convert", id, in.string(), out.string(), "--quiet"});
}

// Signed areas (shoelace; negative: clockwise) of the rings of a POLYGON WKT.
std::vector<double> ring_areas(const std::string& wkt) {
    std::vector<double> areas;
    std::size_t at = wkt.find("((");
    if (wkt.rfind("POLYGON", 0) != 0 || at == std::string::npos) return areas;
    ++at;
    while (at < wkt.size() && wkt[at] == '(') {
        const std::size_t end = wkt.find(')', at);
        std::vector<std::pair<double, double>> pts;
        const char* p = wkt.c_str() + at + 1;
        const char* stop = wkt.c_str() + end;
        while (p < stop) {
            char* q;
            const double x = std::strtod(p, &q);
            const double y = std::strtod(q, &q);
            pts.emplace_back(x, y);
            p = q + (*q == ',' ? 1 : 0);
        }
        double s = 0;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            s += pts[i].first * pts[i + 1].second - pts[i + 1].first * pts[i].second;
        areas.push_back(s / 2);
        at = end + 1;
        if (at < wkt.size() && wkt[at] == ',') ++at;
    }
    return areas;
}

void expect_outer_clockwise_holes_not(const Feature& f, std::size_t rings) {
    const auto areas = ring_areas(f.geometry);
    ASSERT_EQ(areas.size(), rings) << f.geometry;
    EXPECT_LT(areas[0], 0) << f.geometry;
    for (std::size_t i = 1; i < areas.size(); ++i) EXPECT_GT(areas[i], 0) << f.geometry;
}

TEST(LandConditionGdal, FirstEditionLinesContoursAndCoverageAreas) {
    test::TempDir out;
    const auto r = convert("25000tx", sample("25000tx"), out.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const auto lines = test::ogr::features(out / "lchikei.shp");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].fields.at("ID"), "L1");
    EXPECT_EQ(lines[0].fields.at("ZNAME"), "東京西南部");
    EXPECT_EQ(lines[0].fields.at("CODE3"), "3");
    EXPECT_EQ(lines[0].geometry, "LINESTRING (139.51 35.51,139.52 35.52,139.51 35.53)");

    // A point reference in the curve gives its position.
    const auto contours = test::ogr::features(out / "contour.shp");
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours[0].fields.at("CODE1"), "7");
    EXPECT_EQ(contours[0].geometry, "LINESTRING (139.5 35.5,139.505 35.505)");

    const auto areas = test::ogr::features(out / "pchikei.shp");
    ASSERT_EQ(areas.size(), 2u);
    // Ring of c3 reversed, "_c2" forward, c1 reversed; the hole of c4. Both
    // stored the wrong way round in the file.
    EXPECT_EQ(areas[0].fields.at("ID"), "A1");
    EXPECT_EQ(areas[0].fields.at("CODE1"), "1");  // 大分類 named twice: the last one
    EXPECT_EQ(areas[0].fields.at("CODE2"), "2");
    EXPECT_EQ(areas[0].geometry,
              "POLYGON ((139.6 35.6,139.6 35.7,139.7 35.7,139.7 35.6,139.6 35.6),"
              "(139.63 35.63,139.67 35.63,139.67 35.67,139.63 35.67,139.63 35.63))");
    expect_outer_clockwise_holes_not(areas[0], 2);
    EXPECT_EQ(areas[1].fields.at("ID"), "A2");
    EXPECT_EQ(areas[1].fields.at("CODE1"), "4");
    EXPECT_EQ(areas[1].fields.at("CODE2"), "(null)");  // no 中分類 entry
    EXPECT_EQ(areas[1].fields.at("CODE3"), "6");
    expect_outer_clockwise_holes_not(areas[1], 1);

    const std::string prj = test::read_file(out / "pchikei.prj");
    EXPECT_EQ(prj.rfind("GEOGCS[\"GCS_JGD_2000\"", 0), 0u) << prj;
}

TEST(LandConditionGdal, CoverageEditionKeepsEmptyTupleValuesInPlace) {
    test::TempDir out;
    const auto r = convert("25000tx", sample("25000tx.2"), out.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(fs::exists(out / "lchikei.shp"));
    const auto areas = test::ogr::features(out / "pchikei.shp");
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].fields.at("ZNAME"), "東京西北部");
    EXPECT_EQ(areas[0].fields.at("NAME"), "山地斜面");
    EXPECT_EQ(areas[0].fields.at("CODE"), "1110");
    expect_outer_clockwise_holes_not(areas[0], 2);
    // P2,台地,2,,1,1220: CODE2 empty, CODE3 and CODE in their own fields.
    EXPECT_EQ(areas[1].fields.at("ID"), "P2");
    EXPECT_EQ(areas[1].fields.at("NAME"), "台地");
    EXPECT_EQ(areas[1].fields.at("CODE1"), "2");
    EXPECT_EQ(areas[1].fields.at("CODE2"), "(null)");
    EXPECT_EQ(areas[1].fields.at("CODE3"), "1");
    EXPECT_EQ(areas[1].fields.at("CODE"), "1220");
    expect_outer_clockwise_holes_not(areas[1], 1);
}

TEST(LandConditionGdal, AFileOfTheOtherEditionIsLoggedAndCounted) {
    test::TempDir in, out;
    fs::copy_file(sample("25000tx") / "LC533945.xml", in / "LC533945.xml");
    fs::copy_file(sample("25000tx.2") / "LC533946.xml", in / "LC533946.xml");
    const auto r = convert("25000tx", in.path(), out.path());
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find((in / "LC533946.xml").string() + " は先頭の図葉と版が異なるため変換できません。"),
              std::string::npos)
        << r.err;
    // The first edition's sheet is converted as on its own.
    EXPECT_EQ(test::ogr::features(out / "pchikei.shp").size(), 2u);
    EXPECT_EQ(test::ogr::features(out / "lchikei.shp").size(), 1u);
}

TEST(LandUseGdal, BothEditionsInTheirPlaneZone) {
    struct Case {
        const char* sample;
        const char* id;
        const char* field;
        const char* first_value;
        const char* second_id;
        const char* second_value;
    };
    const Case cases[] = {
        // Coverage: U2's record has no 土地利用分類 entry.
        {"5000tx", "U1", "CODE", "211", "U2", "(null)"},
        // Inline surfaces: two patches, two records of the same feature.
        {"5000tx.1", "M1", "LUNAME", "住宅地", "M1", "住宅地"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        test::TempDir out;
        const auto r = convert("5000tx", sample(c.sample), out.path());
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto areas = test::ogr::features(out / "tochiriyo.shp");
        ASSERT_EQ(areas.size(), 2u);
        EXPECT_EQ(areas[0].fields.at("ID"), c.id);
        EXPECT_EQ(areas[0].fields.at(c.field), c.first_value);
        EXPECT_EQ(areas[1].fields.at("ID"), c.second_id);
        EXPECT_EQ(areas[1].fields.at(c.field), c.second_value);
        EXPECT_EQ(areas[0].geometry,
                  "POLYGON ((-10000 -36000,-10000 -35800,-9800 -35800,-9800 -36000,-10000 -36000),"
                  "(-9950 -35950,-9850 -35950,-9850 -35850,-9950 -35850,-9950 -35950))");
        expect_outer_clockwise_holes_not(areas[0], 2);
        expect_outer_clockwise_holes_not(areas[1], 1);
        // "JGD2000 / 9 ": zone 9 of JGD2000.
        const std::string prj = test::read_file(out / "tochiriyo.prj");
        EXPECT_EQ(prj.rfind("PROJCS[\"JGD_2000_Japan_Zone_9\"", 0), 0u) << prj;
    }
}

TEST(LandUseGdal, AFileOfTheOtherEditionIsLoggedAndCounted) {
    test::TempDir in, out;
    fs::copy_file(sample("5000tx.1") / "LU09MEGURO.xml", in / "LU09MEGURO.xml");
    fs::copy_file(sample("5000tx") / "LU09SHIBUYA.xml", in / "LU09SHIBUYA.xml");
    const auto r = convert("5000tx", in.path(), out.path());
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find((in / "LU09SHIBUYA.xml").string() + " は先頭の図葉と版が異なるため変換できません。"),
              std::string::npos)
        << r.err;
    const auto areas = test::ogr::features(out / "tochiriyo.shp");
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].fields.at("LUNAME"), "住宅地");
}

}  // namespace
}  // namespace grivlet
