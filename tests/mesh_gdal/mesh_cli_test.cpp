// The mesh data sets through grivlet-cli: the sample folders and small
// fixtures converted with the options of the command line, read back with GDAL.
#include <gtest/gtest.h>

#include "mesh/mesh_fixtures.h"
#include "mesh_gdal/gdal_read.h"

namespace grivlet {
namespace {

namespace fx = test::meshfx;
namespace gd = test::gdal;
using test::TempDir;

std::filesystem::path sample(const std::string& id) { return test::source_dir() / "samples" / id; }

// The arguments are taken by value because the program's own path is inserted in front of them
// before they are run. The exit code, output text and error text come back separately, so a test
// can check the status and the message each on its own.
test::CommandResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), test::cli_path().string());
    return test::run_command(args);
}

class MeshCli : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so every test here can count on
    // having both the GDAL tools and the command-line program.
    void SetUp() override {
        if (!gd::available()) GTEST_SKIP() << "GDAL tools not installed";
        if (!std::filesystem::exists(test::cli_path())) GTEST_SKIP() << "grivlet-cli not built";
    }
    TempDir dir;
};

TEST_F(MeshCli, FiveMetreSampleMosaicWithoutProjectionChoiceStillGetsItsPrj) {
    const auto out = dir / "out";
    const auto r = cli({"convert", "5m", sample("5m").string(), out.string(), "--set", "output=grid",
                        "--no-prj", "--quiet"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto g = gd::grid_info(out / "mesh.asc");
    // The block is two sheets wide and two high, each 400 columns by 300 rows, which gives 800 x
    // 600. The south-east sheet therefore covers columns 400 to 799 and rows 300 to 599, and the
    // cell (600, 450) read below falls inside it.
    EXPECT_EQ(g.cols, 800);
    EXPECT_EQ(g.rows, 600);
    ASSERT_EQ(g.transform.size(), 6u);
    EXPECT_EQ(g.transform[0], -8000);
    EXPECT_EQ(g.transform[3], -39000);
    EXPECT_EQ(g.transform[1], 5);
    EXPECT_NE(g.wkt.find("JGD2000"), std::string::npos);
    // 139.833333 is 139°50', the central meridian of plane rectangular zone 9. Finding it shows
    // that the zone was written as well as the datum, in spite of --no-prj.
    EXPECT_NE(g.wkt.find("139.833333"), std::string::npos);
    // The missing south-east sheet is the hole.
    EXPECT_DOUBLE_EQ(gd::cell(out / "mesh.asc", 600, 450), -9999);
    // Column 380 of record 291 of 09LD1741 (north-west): "  715".
    EXPECT_DOUBLE_EQ(gd::cell(out / "mesh.asc", 380, 290), 71.5);
}

TEST_F(MeshCli, SampleScansListTheirSheets) {
    auto r = cli({"scan", "10m", sample("10m").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // A scan line is the sheet's name, a tab, then west , south and east , north in metres. The
    // two sheets are neighbours: the first ends at -68000, where the second begins.
    EXPECT_NE(r.out.find("S890102\t-72000 , 24000  -68000 , 27000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("S890103\t-68000 , 24000  -64000 , 27000"), std::string::npos) << r.out;
    r = cli({"scan", "110", sample("110").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("5339\t東京"), std::string::npos) << r.out;
    r = cli({"scan", "1km", (dir / "nothing").string()});
    // The folder was never created. A command that cannot start ends with 2, unlike a conversion
    // that finishes with problems logged, which ends with 1.
    EXPECT_EQ(r.exit_code, 2);
}

TEST_F(MeshCli, VolcanoGridOfH18DiscWithProblemsExitsOne) {
    const auto in = dir / "in";
    fx::LemHeader h;
    h.volcano = true;
    h.zone = 8;
    h.cols = 3;
    h.rows = 4;
    // The extent has to agree with the cell counts: 30 m over 3 columns and 40 m over 4 rows both
    // give 10 m cells.
    h.west = 0;
    h.east = 30;
    h.south = 0;
    h.north = 40;
    fx::put(in / "HEADER" / "V.CSV", fx::lem_header_text(h));
    // Only rows 1 to 4 exist, so the record for row 9 has no place in the grid. It is reported and
    // left out, while the grid is still written from the record for row 2.
    fx::put(in / "LEM" / "V.LEM", fx::lem_record(2, {1, 2, 3}) + "\r\n" + fx::lem_record(9, {4, 5, 6}) + "\r\n");
    const auto out = dir / "out";
    // The name given for layer 1 becomes the output file name, hence v.asc. The year h18 selects
    // the Tokyo datum checked below.
    const auto r = cli({"convert", "10mv", in.string(), out.string(), "--name", "1=v", "--set",
                        "output=grid", "--set", "year=h18", "--quiet"});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("V.LEM の行番号 9 が正しくありません。"), std::string::npos) << r.err;
    const auto g = gd::grid_info(out / "v.asc");
    EXPECT_EQ(g.cols, 3);
    EXPECT_EQ(g.rows, 4);
    EXPECT_NE(g.wkt.find("Tokyo"), std::string::npos) << g.wkt;
    // Cells are addressed by column, then row, both from zero, so (1, 1) is the second value of
    // the row 2 record: 2 tenths of a metre, or 0.2.
    EXPECT_NEAR(gd::cell(out / "v.asc", 1, 1), 0.2, 1e-6);
    // Row 4 has no record and is filled with the no-data value.
    EXPECT_DOUBLE_EQ(gd::cell(out / "v.asc", 1, 3), -9999);
}

TEST_F(MeshCli, OneKmMeanElevationWithSeaAsNoData) {
    const auto in = dir / "in";
    fx::put(in / "zumei.csv", utf8_to_cp932("5339,東京\r\n"));
    // Builds an 80 x 80 sheet with every row flagged as present. All cells hold v, in tenths of a
    // metre, except the very first one, which is sea.
    auto file = [](int v) {
        return fx::elev_file("5339", "", 80, std::string(80, '1'),
                             [v](int k, int c) { return (k == 0 && c == 0) ? -9999 : v; });
    };
    fx::put(in / "DATA" / "1KM" / "5339.TEM", file(100));
    // The two files carry different values so that the result tells which was read: 250 here gives
    // 25.0, whereas the plain elevations would give 10.0.
    fx::put(in / "DATA" / "1KMAV" / "5339AV.TEM", file(250));
    const auto out = dir / "out";
    const auto r = cli({"convert", "1km", in.string(), out.string(), "--set", "kind=mean", "--set",
                        "sea=nodata", "--quiet"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto shp = out / "mesh1k.shp";
    // With sea=nodata the sea cell still yields a point, so the count is the full 80 x 80 = 6400
    // and feature 0 carries -9999.0.
    EXPECT_EQ(gd::ogr_count(shp), 6400);
    EXPECT_EQ(gd::ogr_feature(shp, 0).fields.at("ELEV"), "-9999.0");
    EXPECT_EQ(gd::ogr_feature(shp, 1).fields.at("ELEV"), "25.0");
}

// Without "zumei.csv" the 標高／平均標高 choice is unavailable, as in the
// dialog: kind=mean is refused before anything is converted.
TEST_F(MeshCli, OneKmMeanElevationNeedsTheListFile) {
    const auto in = dir / "in";
    fx::put(in / "5339.TEM", fx::elev_file("5339", "", 80, std::string(80, '1'), [](int, int) { return 100; }));
    const auto out = dir / "out";
    auto r = cli({"convert", "1km", in.string(), out.string(), "--set", "kind=mean", "--quiet"});
    EXPECT_EQ(r.exit_code, 2);
    // The whole error text is compared, so the refusal must be this single line with nothing
    // before or after it.
    EXPECT_EQ(r.err, "grivlet-cli: option kind (標高／平均標高) is unavailable for the sheets found in " +
                         in.string() + "; leave out --set kind=mean\n");
    // The refusal has to come before the output folder is created, or a rejected command would
    // leave an empty folder behind.
    EXPECT_FALSE(std::filesystem::exists(out));
    // Left out, the elevations of the file found are converted.
    r = cli({"convert", "1km", in.string(), out.string(), "--quiet"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(gd::ogr_count(out / "mesh1k.shp"), 6400);
    EXPECT_EQ(gd::ogr_feature(out / "mesh1k.shp", 0).fields.at("ELEV"), "10.0");
}

TEST_F(MeshCli, FiftyMetreOutputFolderKeepsItsCase) {
    // A ".gdb" folder is refused whatever its case; any other folder is used as typed.
    auto r = cli({"convert", "50m", sample("50m").string(), (dir / "Out.GDB" / "x").string(), "--quiet"});
    // The .GDB name is the parent of the requested folder, so the check has to look at more than
    // the last part of the path.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("出力フォルダーには通常のフォルダーを選択してください。"), std::string::npos) << r.err;
    const auto out = dir / "MixedCaseOut";
    r = cli({"convert", "50m", sample("50m").string(), out.string(), "--quiet"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(out / "mesh50.shp"));
    // On a case-sensitive file system a lower-cased path would have made a second folder, which
    // this rules out.
    EXPECT_FALSE(std::filesystem::exists(dir / "mixedcaseout"));
    // Every value of the flagged rows of 533945.MEM but the -9999 cells.
    EXPECT_EQ(gd::ogr_count(out / "mesh50.shp"), 5013);
}

TEST_F(MeshCli, LandUseSamples) {
    // All three conversions share this folder and stay apart by file name: lu is set by --name,
    // the other two are the data sets' default names.
    const auto out = dir / "out";
    auto r = cli({"convert", "10m", sample("10m").string(), out.string(), "--name", "1=lu", "--quiet"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Each of the two sheets spans 4000 x 3000 m in 10 m cells, so 400 x 300 = 120000 points.
    EXPECT_EQ(gd::ogr_count(out / "lu.shp"), 2 * 120000);
    r = cli({"convert", "110", sample("110").string(), out.string(), "--quiet"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(gd::ogr_count(out / "tochiriyo.shp"), 20 * 100);
    r = cli({"convert", "250m", sample("250m").string(), out.string(), "--set", "sea=zero", "--quiet"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Rows without land carry no record and give no point even with sea as 0:
    // 71 of the 320 rows are flagged, each a point per cell.
    EXPECT_EQ(gd::ogr_count(out / "mesh250.shp"), 71 * 320);
}

}  // namespace
}  // namespace grivlet
