// 5 m/2 m/1 m and 10 m volcano elevation meshes converted end to end (points
// and ASCII grids) and read back with GDAL.
#include <gtest/gtest.h>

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

// A 5 m sheet of 400 x 300 values with its header; value(n, col).
void put_sheet(const std::filesystem::path& in, const std::string& title, double west, double north,
               const std::function<int(int, int)>& value, int zone = 9) {
    fx::LemHeader h = fx::sheet_5m(title, west, north);
    h.zone = zone;
    fx::put(in / "HEADER" / (title + ".CSV"), fx::lem_header_text(h));
    fx::put(in / "DATA" / (title + ".LEM"), fx::lem_file(300, 400, value));
}

int value_a(int n, int c) { return (n == 5 && c == 7) ? -9999 : 100 + c; }
int value_b(int n, int) { return 1000 + n; }
int value_c(int, int c) { return -500 + c; }

class Mesh5m : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gd::available()) GTEST_SKIP() << "GDAL tools not installed";
        // A 2 x 2 block with the south-east sheet missing.
        put_sheet(dir / "in", "A", 0, 3000, value_a);
        put_sheet(dir / "in", "B", 2000, 3000, value_b);
        put_sheet(dir / "in", "C", 0, 1500, value_c);
    }
    TempDir dir;
};

TEST_F(Mesh5m, MosaicWithAHole) {
    Mesh5mDataSet ds;
    MeshRun run;
    test::meshrun::convert(ds, dir / "in", dir / "out", "mosaic", {1}, run, {}, false);
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.log.empty()) << run.log.at(0);
    EXPECT_EQ(run.host.completions, std::vector<std::string>{completion_text_grid()});
    const auto asc = dir / "out" / "mosaic.asc";
    const auto g = gd::grid_info(asc);
    EXPECT_EQ(g.driver, "AAIGrid");
    EXPECT_EQ(g.cols, 800);
    EXPECT_EQ(g.rows, 600);
    ASSERT_EQ(g.transform.size(), 6u);
    EXPECT_EQ(g.transform[0], 0);
    EXPECT_EQ(g.transform[1], 5);
    EXPECT_EQ(g.transform[3], 3000);
    EXPECT_EQ(g.transform[5], -5);
    EXPECT_EQ(std::stod(g.nodata), -9999);
    // The projection file although "出力しない" was chosen: JGD2000, zone 9.
    EXPECT_NE(g.wkt.find("JGD2000"), std::string::npos) << g.wkt;
    EXPECT_NE(g.wkt.find("139.833333"), std::string::npos) << g.wkt;

    EXPECT_NEAR(gd::cell(asc, 0, 0), 10.0, 1e-4);       // A, row 1, column 0
    EXPECT_NEAR(gd::cell(asc, 399, 299), 49.9, 1e-4);   // A, row 300, column 399
    EXPECT_NEAR(gd::cell(asc, 7, 4), -9999, 1e-4);      // A's own no-data cell
    EXPECT_NEAR(gd::cell(asc, 400, 0), 100.1, 1e-4);    // B, row 1
    EXPECT_NEAR(gd::cell(asc, 799, 299), 130.0, 1e-4);  // B, row 300
    EXPECT_NEAR(gd::cell(asc, 0, 300), -50.0, 1e-4);    // C
    EXPECT_NEAR(gd::cell(asc, 400, 300), -9999, 1e-4);  // the hole
    EXPECT_NEAR(gd::cell(asc, 799, 599), -9999, 1e-4);

    // Every value is followed by one blank and every line ends in CR LF.
    const std::string text = test::read_file(asc);
    EXPECT_EQ(text.substr(0, text.find("nodata_value")),
              "ncols 800\r\nnrows 600\r\nxllcorner 0\r\nyllcorner 0\r\ncellsize 5\r\n");
    const std::size_t first_row = text.find("nodata_value -9999\r\n") + 20;
    EXPECT_EQ(text.substr(first_row, 20), "10.0 10.1 10.2 10.3 ");
    EXPECT_EQ(text.substr(text.size() - 8), "-9999 \r\n");
}

// Each band is read, then written: the progress items follow the bands in
// turn (the sheets of a band, then the writing), and the log names the short
// sheet of the second band once, also though bands are read ahead.
TEST_F(Mesh5m, MosaicReportsBandByBand) {
    put_sheet(dir / "in", "D", 2000, 1500, value_b);
    put_sheet(dir / "in", "E", 0, 0, value_c);  // a third band
    const auto c_file = dir / "in" / "DATA" / "C.LEM";
    const std::string c_text = test::read_file(c_file);
    std::size_t cut = 0;
    for (int line = 0; line < 120; ++line) cut = c_text.find('\n', cut) + 1;
    test::write_file(c_file, c_text.substr(0, cut));  // 120 of 300 records
    Mesh5mDataSet ds;
    MeshRun run;
    test::meshrun::convert(ds, dir / "in", dir / "out", "bands", {1}, run);
    ASSERT_TRUE(run.ok);
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_NE(run.log[0].find("C.LEM のレコード数が足りません。"), std::string::npos) << run.log[0];
    std::vector<std::string> items;  // the item line, repeats left out
    for (const ProgressState& s : run.host.progress_updates)
        if (cp932_to_utf8(s.message) == "メッシュ標高（グリッド）を処理中です。" && !s.item.empty() &&
            (items.empty() || items.back() != cp932_to_utf8(s.item)))
            items.push_back(cp932_to_utf8(s.item));
    EXPECT_EQ(items, (std::vector<std::string>{"A", "B", "書き込み中...", "C", "D", "書き込み中...", "E",
                                               "書き込み中..."}));
    const auto asc = dir / "out" / "bands.asc";
    EXPECT_NEAR(gd::cell(asc, 0, 300 + 119), -50.0, 1e-4);  // C's last record
    EXPECT_NEAR(gd::cell(asc, 0, 300 + 120), -9999, 1e-4);  // C's missing records
    EXPECT_NEAR(gd::cell(asc, 400, 300 + 120), 112.1, 1e-4);  // D beside them
    EXPECT_NEAR(gd::cell(asc, 3, 600), -49.7, 1e-4);          // E
}

TEST_F(Mesh5m, PointsOfOneSheet) {
    Mesh5mDataSet ds;
    MeshRun run;
    test::meshrun::convert(ds, dir / "in", dir / "out", "pts", {0}, run, {0});
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.log.empty());
    const auto shp = dir / "out" / "pts.shp";
    EXPECT_EQ(gd::ogr_count(shp), 400 * 300 - 1);
    const std::string summary = gd::ogr_summary(shp);
    EXPECT_NE(summary.find("ELEV: Real (6.1)"), std::string::npos) << summary;
    EXPECT_NE(summary.find("JGD2000"), std::string::npos) << summary;
    const auto first = gd::ogr_feature(shp, 0);
    EXPECT_DOUBLE_EQ(first.x, 2.5);
    EXPECT_DOUBLE_EQ(first.y, 2997.5);
    EXPECT_EQ(first.fields.at("ELEV"), "10.0");
    const auto last = gd::ogr_feature(shp, 400 * 300 - 2);
    EXPECT_DOUBLE_EQ(last.x, 1997.5);
    EXPECT_DOUBLE_EQ(last.y, 1502.5);
    EXPECT_EQ(last.fields.at("ELEV"), "49.9");
    // The .dbf holds "%6.1f": two leading blanks for 12.3 would be "  12.3".
    const std::string dbf = test::read_file(dir / "out" / "pts.dbf");
    EXPECT_NE(dbf.find("   10.0   10.1"), std::string::npos);
}

TEST_F(Mesh5m, MosaicWiderThanFiftySheets) {
    // Two sheets 51 sheets apart: the band is sized to the whole width.
    put_sheet(dir / "wide", "W0", 0, 1500, value_b);
    put_sheet(dir / "wide", "W51", 51 * 2000, 1500, value_c);
    Mesh5mDataSet ds;
    MeshRun run;
    test::meshrun::convert(ds, dir / "wide", dir / "out", "wide", {1}, run);
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.log.empty());
    const auto asc = dir / "out" / "wide.asc";
    const auto g = gd::grid_info(asc);
    EXPECT_EQ(g.cols, 52 * 400);
    EXPECT_EQ(g.rows, 300);
    EXPECT_NEAR(gd::cell(asc, 0, 0), 100.1, 1e-4);
    EXPECT_NEAR(gd::cell(asc, 25 * 400, 150), -9999, 1e-4);
    EXPECT_NEAR(gd::cell(asc, 51 * 400 + 10, 299), -49.0, 1e-4);
}

// ---- volcano ---------------------------------------------------------------------------

class Volcano : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gd::available()) GTEST_SKIP() << "GDAL tools not installed";
        fx::LemHeader h;
        h.volcano = true;
        h.name = "浅間山";
        h.zone = 8;
        h.cols = 4;
        h.rows = 5;
        h.west = -1000;
        h.east = -960;
        h.south = 2000;
        h.north = 2050;
        fx::put(dir / "in" / "HEADER" / "ASAMA.CSV", fx::lem_header_text(h));
        // Records for rows 3 and 5, then one that goes back to row 4.
        fx::put(dir / "in" / "LEM" / "ASAMA.LEM",
                fx::lem_record(3, {31, 32, -9999, 34}) + "\r\n" + fx::lem_record(5, {51, 52, 53, 54}) +
                    "\r\n" + fx::lem_record(4, {41, 42, 43, 44}) + "\r\n");
    }
    TempDir dir;
};

TEST_F(Volcano, GridWithMissingRows) {
    VolcanoDataSet ds;
    MeshRun run;
    test::meshrun::convert(ds, dir / "in", dir / "out", "asama", {1, 1}, run, {}, false);
    ASSERT_TRUE(run.ok);
    // The record that goes backwards is named and left out.
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_NE(run.log[0].find("ASAMA.LEM の行番号 4 が正しくありません。"), std::string::npos)
        << run.log[0];
    const auto asc = dir / "out" / "asama.asc";
    const auto g = gd::grid_info(asc);
    EXPECT_EQ(g.cols, 4);
    EXPECT_EQ(g.rows, 5);
    ASSERT_EQ(g.transform.size(), 6u);
    EXPECT_EQ(g.transform[0], -1000);
    EXPECT_EQ(g.transform[1], 10);
    EXPECT_EQ(g.transform[3], 2050);
    // H18以前: Tokyo datum, zone 8.
    EXPECT_NE(g.wkt.find("Tokyo"), std::string::npos) << g.wkt;
    EXPECT_NE(g.wkt.find("138.5"), std::string::npos) << g.wkt;
    const double want[5][4] = {{-9999, -9999, -9999, -9999},
                               {-9999, -9999, -9999, -9999},
                               {3.1, 3.2, -9999, 3.4},
                               {-9999, -9999, -9999, -9999},
                               {5.1, 5.2, 5.3, 5.4}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(gd::cell(asc, c, r), want[r][c], 1e-6) << r << ' ' << c;
    const std::string text = test::read_file(asc);
    EXPECT_EQ(text.substr(text.find("nodata_value")),
              "nodata_value -9999\r\n-9999 -9999 -9999 -9999 \r\n-9999 -9999 -9999 -9999 \r\n"
              "3.1 3.2 -9999 3.4 \r\n-9999 -9999 -9999 -9999 \r\n5.1 5.2 5.3 5.4 \r\n");
}

TEST_F(Volcano, PointsH19) {
    VolcanoDataSet ds;
    MeshRun run;
    test::meshrun::convert(ds, dir / "in", dir / "out", "pts", {0, 0}, run);
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.log.empty());
    const auto shp = dir / "out" / "pts.shp";
    // Points follow each record's own row number, the backward one included.
    EXPECT_EQ(gd::ogr_count(shp), 11);
    const auto first = gd::ogr_feature(shp, 0);
    EXPECT_DOUBLE_EQ(first.x, -995);
    EXPECT_DOUBLE_EQ(first.y, 2000 + 25);  // row 3 of 5
    EXPECT_EQ(first.fields.at("ELEV"), "3.1");
    const std::string summary = gd::ogr_summary(shp);
    EXPECT_NE(summary.find("JGD2000"), std::string::npos) << summary;
    EXPECT_NE(summary.find("138.5"), std::string::npos) << summary;
}

}  // namespace
}  // namespace grivlet
