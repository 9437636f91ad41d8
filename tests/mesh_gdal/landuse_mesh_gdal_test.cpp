// Land-use meshes converted end to end and read back with GDAL: the 10 m mesh
// as points and as an ASCII grid, the 1/10 subdivision as points.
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

// Gives 1 to 99 and never 0, so no cell can be mistaken for the grid's no-data value. Example: row
// 299, column 399 is 698 % 99 + 1 = 6.
int class_of(int k, int c) { return (k + c) % 99 + 1; }

class Landuse10m : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests of this fixture need
        // no check of their own.
        if (!gd::available()) GTEST_SKIP() << "GDAL tools not installed";
        // Area S on JGD2000; sheets 0102 and 0104 with the gap of 0103 between them.
        fx::put(dir / "in" / "ludata" / "NS890102.tdu", fx::tdu_file(class_of));
        // A constant outside the range of class_of and different from 0 shows which sheet a cell
        // came from, and that negative codes survive.
        fx::put(dir / "in" / "ludata" / "NS890104.tdu", fx::tdu_file([](int, int) { return -3; }));
    }
    TempDir dir;
};

TEST_F(Landuse10m, PointsOfOneSheet) {
    Landuse10mDataSet ds;
    MeshRun run;
    test::meshrun::convert(ds, dir / "in", dir / "out", "tochi", {0}, run, {0});
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.log.empty());
    const auto shp = dir / "out" / "tochi.shp";
    // One sheet is 300 rows of 400 cells. The folder also holds 0104, which must add nothing here.
    EXPECT_EQ(gd::ogr_count(shp), 120000);
    const std::string summary = gd::ogr_summary(shp);
    EXPECT_NE(summary.find("CODE: Integer (4.0)"), std::string::npos) << summary;
    EXPECT_NE(summary.find("JGD2000"), std::string::npos) << summary;
    const auto first = gd::ogr_feature(shp, 0);
    // Points are cell centres: with 10 m cells the first lies 5 m inside the north-west corner
    // (-72000, 27000). The sheet is 4000 m by 3000 m, which puts the last point 5 m inside
    // (-68000, 24000).
    EXPECT_DOUBLE_EQ(first.x, -72000 + 5);
    EXPECT_DOUBLE_EQ(first.y, 27000 - 5);
    EXPECT_EQ(first.fields.at("CODE"), "1");
    const auto last = gd::ogr_feature(shp, 119999);
    EXPECT_DOUBLE_EQ(last.x, -68000 - 5);
    EXPECT_DOUBLE_EQ(last.y, 24000 + 5);
    EXPECT_EQ(last.fields.at("CODE"), std::to_string(class_of(299, 399)));
    EXPECT_EQ(run.host.progress_updates.back().percent_text, "100%");
}

TEST_F(Landuse10m, GridWithAGapAndASheetThatCannotBeOpened) {
    Landuse10mDataSet ds;
    // A third sheet at the east edge that is gone by the time of the run.
    fx::put(dir / "in" / "ludata" / "NS890105.tdu", fx::tdu_file(class_of));
    MeshRun run;
    // The scan must come before the removal: the sheet list then still names 0105, and the run
    // meets a file that no longer exists. That is why the request is built by hand here.
    ASSERT_TRUE(ds.scan_folder(dir / "in", run.host));
    std::filesystem::remove(dir / "in" / "ludata" / "NS890105.tdu");
    ConvertRequest r;
    r.sheets = ds.sheet_rows();
    r.layer_names = {"grid"};
    r.input_folder = dir / "in";
    r.output_folder = dir / "out";
    r.options = {1};
    r.zone = -1;
    std::filesystem::create_directories(r.output_folder);
    // A sheet that cannot be opened does not fail the run; it leaves one log line and the other
    // sheets are still written.
    ASSERT_TRUE(ds.run(r, run.host));
    const auto log = test::meshrun::read_log(dir / "out");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("NS890105.tdu がオープン出来ません。"), std::string::npos) << log[0];

    const auto asc = dir / "out" / "grid.asc";
    const auto g = gd::grid_info(asc);
    // Columns 0-399 are sheet 0102, 400-799 the gap and 800-1199 sheet 0104. The unopened 0105
    // would have made it 1600, so it must not widen the grid.
    EXPECT_EQ(g.cols, 1200);
    EXPECT_EQ(g.rows, 300);
    ASSERT_EQ(g.transform.size(), 6u);
    // The grid is placed by its outer corner, not by a cell centre. The file stores the south
    // edge, and GDAL derives the north one: 24000 + 300 * 10 = 27000.
    EXPECT_EQ(g.transform[0], -72000);
    EXPECT_EQ(g.transform[1], 10);
    EXPECT_EQ(g.transform[3], 27000);
    // Compared as a number, so the way gdalinfo prints the zero does not matter.
    EXPECT_EQ(std::stod(g.nodata), 0);
    EXPECT_NE(g.wkt.find("JGD2000"), std::string::npos) << g.wkt;
    // 139°50', the central meridian of plane rectangular zone 9: the projection must be there as
    // well as the datum.
    EXPECT_NE(g.wkt.find("139.833333"), std::string::npos) << g.wkt;
    EXPECT_DOUBLE_EQ(gd::cell(asc, 0, 0), class_of(0, 0));
    EXPECT_DOUBLE_EQ(gd::cell(asc, 399, 299), class_of(299, 399));
    EXPECT_DOUBLE_EQ(gd::cell(asc, 400, 0), 0);    // the gap: no data
    EXPECT_DOUBLE_EQ(gd::cell(asc, 799, 299), 0);
    EXPECT_DOUBLE_EQ(gd::cell(asc, 800, 0), -3);   // sheet 0104
    const std::string text = test::read_file(asc);
    // Checked on the raw text because GDAL would accept other line ends or spacing. The 1 2 3
    // after the header are class_of(0, 0) to class_of(0, 2), so the northern row is written first.
    EXPECT_EQ(text.substr(0, text.find("cellsize")),
              "ncols 1200\r\nnrows 300\r\nxllcorner -72000\r\nyllcorner 24000\r\n");
    EXPECT_NE(text.find("cellsize 10\r\nnodata_value 0\r\n1 2 3 "), std::string::npos);
}

TEST_F(Landuse10m, ShortSheetIsLoggedAndItsRowsKept) {
    // One row short of the 300. The upper-case folder and file names, unlike those in SetUp, must
    // be found as well.
    fx::put(dir / "short" / "LUDATA" / "S890102.TDU", fx::tdu_file(class_of, 299));
    Landuse10mDataSet ds;
    MeshRun run;
    test::meshrun::convert(ds, dir / "short", dir / "out", "short", {0}, run);
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_NE(run.log[0].find("S890102.TDU のレコード数が足りません。"), std::string::npos);
    const auto shp = dir / "out" / "short.shp";
    EXPECT_EQ(gd::ogr_count(shp), 299 * 400);
    // Area S without "N": Tokyo datum, zone 9.
    const std::string summary = gd::ogr_summary(shp);
    EXPECT_NE(summary.find("Tokyo"), std::string::npos) << summary;
}

TEST(Landuse110, RowsRunFromSouthToNorth) {
    GRIVLET_REQUIRE_GDAL();
    TempDir dir;
    const auto in = dir / "in";
    // In the first record each value is its own position, 0 to 99, so a swapped row or column
    // would show. The second starts at 90 to mark where it begins. The blank line at the end must
    // give neither points nor a log entry.
    fx::put(in / "5339.lus", fx::lus_record("53394500", [](int r, int c) { return r * 10 + c; }) +
                                 "\r\n" +
                                 fx::lus_record("53394501", [](int, int c) { return 90 + c; }) +
                                 "\r\n\r\n");
    Landuse110DataSet ds;
    MeshRun run;
    test::meshrun::convert(ds, in, dir / "out", "tochiriyo", {}, run);
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.log.empty());
    const auto shp = dir / "out" / "tochiriyo.shp";
    EXPECT_EQ(gd::ogr_count(shp), 200);
    const std::string summary = gd::ogr_summary(shp);
    EXPECT_NE(summary.find("LUCODE: Integer (2.0)"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Tokyo"), std::string::npos) << summary;
    // South-west corner of mesh 5339-45-00: 53 / 1.5 degrees plus 4 steps of 5' is 35.6667 N, and
    // 100 + 39 degrees plus 5 steps of 7.5' is 139.625 E.
    const double lat0 = 53 / 1.5 + 4 * 5.0 / 60.0, lon0 = 139 + 5 * 7.5 / 60.0;
    const auto first = gd::ogr_feature(shp, 0);
    // Half a cell: a tenth of 45" is 0.00125 degrees of longitude, and a tenth of 30" is 0.000833
    // degrees of latitude.
    EXPECT_NEAR(first.x, lon0 + 0.000625, 1e-9);
    EXPECT_NEAR(first.y, lat0 + 0.0004166666666666667, 1e-9);
    EXPECT_EQ(first.fields.at("LUCODE"), "0");
    // The eleventh value is the second row: north of the first.
    const auto second_row = gd::ogr_feature(shp, 10);
    EXPECT_NEAR(second_row.x, first.x, 1e-9);
    EXPECT_NEAR(second_row.y, lat0 + 1.5 * 0.0008333333333333334, 1e-9);
    EXPECT_EQ(second_row.fields.at("LUCODE"), "10");
    // The second record lies one third-order mesh (45") further east.
    const auto next_mesh = gd::ogr_feature(shp, 100);
    EXPECT_NEAR(next_mesh.x, lon0 + 45.0 / 3600.0 + 0.000625, 1e-9);
    EXPECT_EQ(next_mesh.fields.at("LUCODE"), "90");
    EXPECT_EQ(run.host.progress_updates.back().percent_text, "100%");
}

}  // namespace
}  // namespace grivlet
