// 1 km / 250 m / 50 m elevation meshes converted end to end and read back with
// GDAL; the 50 m file is also read by GDAL's own JDEM driver and compared
// point by point.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "convert/mesh/mesh_datasets.h"
#include "mesh/mesh_fixtures.h"
#include "mesh_gdal/gdal_read.h"
#include "mesh_gdal/mesh_run.h"

namespace grivlet {
namespace {

namespace fx = test::meshfx;
namespace gd = test::gdal;
using test::TempDir;
using test::meshrun::MeshRun;

constexpr double kSouth5339 = 53 / 1.5;

// 1 km sheet 5339: every row flagged but k = 1; value 1000 + 100 k + col
// (tenths of a metre); the south-east 10 x 10 corner is sea.
std::string sheet_5339() {
    std::string flags(80, '1');
    flags[1] = '0';
    return fx::elev_file("5339  ", "東京", 80, flags, [](int k, int c) {
        return (k >= 70 && c >= 70) ? -9999 : 1000 + 100 * k + c;
    });
}

class Elev1km : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gd::available()) GTEST_SKIP() << "GDAL tools not installed";
        fx::put(dir / "in" / "5339.TEM", sheet_5339());
    }
    std::filesystem::path convert(int sea) {
        const auto out = dir / ("out" + std::to_string(sea));
        ElevMeshDataSet ds(ElevMeshDataSet::Kind::k1km);
        MeshRun run;
        test::meshrun::convert(ds, dir / "in", out, "mesh1k", {sea, 0}, run);
        EXPECT_TRUE(run.ok);
        EXPECT_TRUE(run.log.empty());
        return out / "mesh1k.shp";
    }
    TempDir dir;
};

TEST_F(Elev1km, SeaSkippedFirstAndLastPoints) {
    const auto shp = convert(0);
    // 79 flagged rows of 80 cells, less the 100 sea cells.
    EXPECT_EQ(gd::ogr_count(shp), 79 * 80 - 100);
    const std::string summary = gd::ogr_summary(shp);
    EXPECT_NE(summary.find("ELEV: Real (8.1)"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Tokyo"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Point"), std::string::npos);

    const auto first = gd::ogr_feature(shp, 0);
    ASSERT_TRUE(first.found);
    EXPECT_NEAR(first.x, 139 + 0.5 * 0.0125, 1e-9);
    EXPECT_NEAR(first.y, kSouth5339 + 79.5 * 0.008333333333333333, 1e-9);
    EXPECT_EQ(first.fields.at("ELEV"), "100.0");
    // Row k = 1 has no flag: the next record is the third row from the north.
    const auto third_row = gd::ogr_feature(shp, 80);
    EXPECT_NEAR(third_row.y, kSouth5339 + 77.5 * 0.008333333333333333, 1e-9);
    EXPECT_EQ(third_row.fields.at("ELEV"), "120.0");
    EXPECT_EQ(gd::ogr_sql(shp, "SELECT COUNT(*) FROM mesh1k WHERE ELEV >= 110 AND ELEV < 118"), "0");

    const auto last = gd::ogr_feature(shp, 79 * 80 - 101);
    EXPECT_NEAR(last.x, 139 + 69.5 * 0.0125, 1e-9);
    EXPECT_NEAR(last.y, kSouth5339 + 0.5 * 0.008333333333333333, 1e-9);
    EXPECT_EQ(last.fields.at("ELEV"), "896.9");
    EXPECT_EQ(gd::ogr_sql(shp, "SELECT MIN(ELEV) FROM mesh1k"), "100.0");
}

TEST_F(Elev1km, SeaAsZeroAndAsNoData) {
    const auto zero = convert(1);
    EXPECT_EQ(gd::ogr_count(zero), 79 * 80);
    const auto z = gd::ogr_feature(zero, 79 * 80 - 1);
    EXPECT_NEAR(z.x, 139 + 79.5 * 0.0125, 1e-9);
    EXPECT_EQ(z.fields.at("ELEV"), "0.0");
    EXPECT_EQ(gd::ogr_sql(zero, "SELECT COUNT(*) FROM mesh1k WHERE ELEV = 0"), "100");

    const auto nodata = convert(2);
    EXPECT_EQ(gd::ogr_count(nodata), 79 * 80);
    EXPECT_EQ(gd::ogr_feature(nodata, 79 * 80 - 1).fields.at("ELEV"), "-9999.0");
    EXPECT_EQ(gd::ogr_sql(nodata, "SELECT COUNT(*) FROM mesh1k WHERE ELEV = -9999"), "100");
}

TEST(Elev250m, SparseSheetFromTheListFile) {
    GRIVLET_REQUIRE_GDAL();
    TempDir dir;
    const auto in = dir / "in";
    // Only rows 0 and 319 flagged; LF line ends; a value of two blanks and 123.
    std::string flags(320, '0');
    flags[0] = flags[319] = '1';
    fx::put(in / "ZUMEI.CSV", utf8_to_cp932("5339,東京\n"));
    fx::put(in / "DATA" / "250M" / "5339.SEM",
            fx::elev_file("5339", "東京", 320, flags, [](int k, int c) { return k == 0 ? 123 : c; }, "\n"));
    ElevMeshDataSet ds(ElevMeshDataSet::Kind::k250m);
    MeshRun run;
    test::meshrun::convert(ds, in, dir / "out", "mesh250", {0}, run);
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.log.empty());
    const auto shp = dir / "out" / "mesh250.shp";
    EXPECT_EQ(gd::ogr_count(shp), 640);
    const auto first = gd::ogr_feature(shp, 0);
    EXPECT_NEAR(first.x, 139 + 0.5 * 0.003125, 1e-9);
    EXPECT_NEAR(first.y, kSouth5339 + 319.5 * 0.0020833333333333333, 1e-9);
    EXPECT_EQ(first.fields.at("ELEV"), "12.3");
    const auto last = gd::ogr_feature(shp, 639);
    EXPECT_NEAR(last.x, 139 + 319.5 * 0.003125, 1e-9);
    EXPECT_NEAR(last.y, kSouth5339 + 0.5 * 0.0020833333333333333, 1e-9);
    EXPECT_EQ(last.fields.at("ELEV"), "31.9");
}

// A 50 m file as GDAL's JDEM driver expects it besides our own fields: dates at
// chars 12, 16 and 20, the size at 24-29, the corners (DDDMMSS) at 30-57, each
// record starting with the mesh code and its row number, the header padded to
// the record length.
std::string jdem_file() {
    std::string h(1009, ' ');
    auto put = [&](std::size_t pos, const std::string& s) { h.replace(pos, s.size(), s); };
    put(0, "533945");
    put(11, "1998");
    put(15, "1999");
    put(19, "1997");
    put(23, "200200");
    put(29, "0354000");  // lower-left latitude 35°40'00"
    put(36, "1393730");  // lower-left longitude 139°37'30"
    put(43, "0354500");
    put(50, "1394500");
    std::string name = utf8_to_cp932("東京西部");
    name.resize(20, ' ');
    put(58, name);
    put(225, std::string(200, '1'));
    std::string out = h + "\r\n";
    char b[16];
    for (int k = 0; k < 200; ++k) {
        std::snprintf(b, sizeof b, "533945%3d", k + 1);
        out += b;
        for (int c = 0; c < 200; ++c) out += fx::fmt5((k * 37 + c * 11) % 30000 - 50);
        out += "\r\n";
    }
    return out;
}

std::vector<std::vector<double>> read_numbers(const std::filesystem::path& p, char sep, bool skip_header) {
    std::ifstream in(p);
    std::string line;
    std::vector<std::vector<double>> rows;
    if (skip_header) std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::stringstream ss(line);
        std::string item;
        while (std::getline(ss, item, sep))
            if (!item.empty()) row.push_back(std::strtod(item.c_str(), nullptr));
        rows.push_back(row);
    }
    return rows;
}

TEST(Elev50m, AgreesWithGdalsJdemDriverCellByCell) {
    GRIVLET_REQUIRE_GDAL();
    if (!test::have_program("gdal_translate") || !test::have_program("ogr2ogr"))
        GTEST_SKIP() << "gdal_translate / ogr2ogr not installed";
    TempDir dir;
    const auto in = dir / "in";
    fx::put(in / "533945.MEM", jdem_file());

    const auto jdem = gd::grid_info(in / "533945.MEM");
    ASSERT_EQ(jdem.driver, "JDEM") << jdem.json;
    EXPECT_EQ(jdem.cols, 200);
    EXPECT_EQ(jdem.rows, 200);

    ElevMeshDataSet ds(ElevMeshDataSet::Kind::k50m);
    MeshRun run;
    test::meshrun::convert(ds, in, dir / "out", "mesh50", {0}, run);
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.log.empty());
    EXPECT_EQ(cp932_to_utf8(ds.sheet_rows().at(0).cells.at(1)), "東京西部            ");
    const auto shp = dir / "out" / "mesh50.shp";
    ASSERT_EQ(gd::ogr_count(shp), 40000);

    // GDAL's reading of the .MEM (pixel centres north to south, west to east)
    // against our points in file order.
    const auto xyz = dir / "jdem.xyz";
    auto t = test::run_command({"gdal_translate", "-q", "-of", "XYZ", (in / "533945.MEM").string(), xyz.string()});
    ASSERT_EQ(t.exit_code, 0) << t.err;
    const auto csv = dir / "points.csv";
    t = test::run_command({"ogr2ogr", "-f", "CSV", csv.string(), shp.string(), "-lco", "GEOMETRY=AS_XY"});
    ASSERT_EQ(t.exit_code, 0) << t.err;
    const auto gdal_cells = read_numbers(xyz, ' ', false);
    const auto ours = read_numbers(csv, ',', true);
    ASSERT_EQ(gdal_cells.size(), 40000u);
    ASSERT_EQ(ours.size(), 40000u);
    int mismatches = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        ASSERT_EQ(gdal_cells[i].size(), 3u);
        ASSERT_EQ(ours[i].size(), 3u);
        const bool same = std::fabs(gdal_cells[i][0] - ours[i][0]) < 1e-7 &&
                          std::fabs(gdal_cells[i][1] - ours[i][1]) < 1e-7 &&
                          std::fabs(gdal_cells[i][2] - ours[i][2]) < 0.01;
        if (!same && ++mismatches <= 3)
            ADD_FAILURE() << "cell " << i << ": GDAL " << gdal_cells[i][0] << ' ' << gdal_cells[i][1]
                          << ' ' << gdal_cells[i][2] << ", ours " << ours[i][0] << ' ' << ours[i][1]
                          << ' ' << ours[i][2];
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace grivlet
