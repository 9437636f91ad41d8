// grivlet-cli convert 25000tx / 5000tx of the samples (both editions of each),
// read back with ogrinfo: kinds, counts, fields, decoded Japanese values, rings
// in shapefile order (outer clockwise, holes counter-clockwise, whatever the
// file stores, checked on the stored bytes), the .prj; and a run whose files are of both editions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

// Signed areas (shoelace; negative: clockwise) of the rings of every polygon
// record of a .shp, read from its bytes as the format lays them out: GDAL
// rewinds rings when it reads them, so it cannot tell their stored direction.
std::vector<std::vector<double>> stored_ring_areas(const fs::path& shp) {
    const std::string b = test::read_file(shp);
    auto le_int = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
        return static_cast<int>(v);
    };
    auto le_double = [&](std::size_t at) {
        double d;
        std::memcpy(&d, b.data() + at, 8);
        return d;
    };
    std::vector<std::vector<double>> polygons;
    for (std::size_t at = 100; at + 8 <= b.size();) {
        const std::size_t content = static_cast<std::size_t>(
            (static_cast<unsigned char>(b[at + 4]) << 24 | static_cast<unsigned char>(b[at + 5]) << 16 |
             static_cast<unsigned char>(b[at + 6]) << 8 | static_cast<unsigned char>(b[at + 7])) * 2);
        const std::size_t rec = at + 8;
        EXPECT_EQ(le_int(rec), 5);
        const int parts = le_int(rec + 36), points = le_int(rec + 40);
        const std::size_t xy = rec + 44 + 4 * static_cast<std::size_t>(parts);
        std::vector<double> areas;
        for (int p = 0; p < parts; ++p) {
            const int first = le_int(rec + 44 + 4 * static_cast<std::size_t>(p));
            const int end = p + 1 < parts ? le_int(rec + 48 + 4 * static_cast<std::size_t>(p)) : points;
            double s = 0;
            for (int i = first; i + 1 < end; ++i) {
                const std::size_t q = xy + 16 * static_cast<std::size_t>(i);
                s += le_double(q) * le_double(q + 24) - le_double(q + 16) * le_double(q + 8);
            }
            areas.push_back(s / 2);
        }
        polygons.push_back(areas);
        at = rec + content;
    }
    return polygons;
}

// Every stored polygon has rings clockwise (outer) / counter-clockwise (hole);
// rings: the ring count of each record.
void expect_shapefile_ring_order(const fs::path& shp, const std::vector<std::size_t>& rings) {
    const auto polygons = stored_ring_areas(shp);
    ASSERT_EQ(polygons.size(), rings.size());
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        ASSERT_EQ(polygons[k].size(), rings[k]) << k;
        EXPECT_LT(polygons[k][0], 0) << "record " << k << ": outer ring not clockwise";
        for (std::size_t i = 1; i < polygons[k].size(); ++i)
            EXPECT_GT(polygons[k][i], 0) << "record " << k << ": hole not counter-clockwise";
    }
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
    EXPECT_EQ(areas[1].fields.at("ID"), "A2");
    EXPECT_EQ(areas[1].fields.at("CODE1"), "4");
    EXPECT_EQ(areas[1].fields.at("CODE2"), "(null)");  // no 中分類 entry
    EXPECT_EQ(areas[1].fields.at("CODE3"), "6");
    expect_shapefile_ring_order(out / "pchikei.shp", {2, 1});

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
    // P2,台地,2,,1,1220: CODE2 empty, CODE3 and CODE in their own fields.
    EXPECT_EQ(areas[1].fields.at("ID"), "P2");
    EXPECT_EQ(areas[1].fields.at("NAME"), "台地");
    EXPECT_EQ(areas[1].fields.at("CODE1"), "2");
    EXPECT_EQ(areas[1].fields.at("CODE2"), "(null)");
    EXPECT_EQ(areas[1].fields.at("CODE3"), "1");
    EXPECT_EQ(areas[1].fields.at("CODE"), "1220");
    expect_shapefile_ring_order(out / "pchikei.shp", {2, 1});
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
        // Coverage: U2's record has no 土地利用分類 entry (an empty number
        // field is written as 0).
        {"5000tx", "U1", "CODE", "211", "U2", "0"},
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
        expect_shapefile_ring_order(out / "tochiriyo.shp", {2, 1});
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
