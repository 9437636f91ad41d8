// End-to-end conversions of the 1:200,000, 1:25,000 and JMC fixtures, through
// the registered data sets and through grivlet-cli; every output set is read
// back with GDAL's ogrinfo: counts, fields, values, valid and correctly
// oriented polygon rings, and the Tokyo-datum geographic projection file.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/dataset_registry.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "support/ogr_read.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::ogr::Feature;
using test::ogr::features;
using test::ogr::ogrinfo;
using test::ogr::sql;

// Rings of a POLYGON WKT as point lists.
std::vector<std::vector<std::pair<double, double>>> polygon_rings(const std::string& wkt) {
    std::vector<std::vector<std::pair<double, double>>> rings;
    // EXPECT is used because ASSERT cannot return from a function with a result. Searching
    // backwards from position 0 tests the prefix alone, so a MULTIPOLYGON fails here.
    EXPECT_EQ(wkt.rfind("POLYGON ((", 0), 0u) << wkt;
    std::size_t i = wkt.find("((");
    if (i == std::string::npos) return rings;
    // Steps from the parenthesis of the polygon to that of its first ring. The loop then takes one
    // parenthesised list per pass and ends at the polygon's own closing parenthesis.
    ++i;
    while (i < wkt.size() && wkt[i] == '(') {
        const std::size_t end = wkt.find(')', i);
        std::string ring = wkt.substr(i + 1, end - i - 1);
        std::vector<std::pair<double, double>> pts;
        std::istringstream rs(ring);
        std::string pt;
        // A ring such as "139 35,140 35,139 35" is cut at the commas, and each piece is read as x
        // and y parted by a blank.
        while (std::getline(rs, pt, ',')) {
            std::istringstream ps(pt);
            double x = 0, y = 0;
            ps >> x >> y;
            pts.emplace_back(x, y);
        }
        rings.push_back(pts);
        i = end + 1;
        if (i < wkt.size() && wkt[i] == ',') ++i;
    }
    return rings;
}

// Twice the signed area; negative for a clockwise ring.
double signed_area2(const std::vector<std::pair<double, double>>& r) {
    // Shoelace sum. The ring must repeat its first point at the end, as WKT rings do, since the
    // loop does not wrap round. For (0,0), (0,1), (1,1), (1,0), (0,0) the terms are 0, -1, -1, 0:
    // the sum -2 is twice the unit square's area, negative because the ring runs clockwise.
    double s = 0;
    // Written as k + 1 < size because size - 1 would wrap round to a huge number for an empty
    // ring.
    for (std::size_t k = 0; k + 1 < r.size(); ++k)
        s += r[k].first * r[k + 1].second - r[k + 1].first * r[k].second;
    return s;
}

// Every polygon valid for GEOS, its outer ring clockwise and its holes
// counter-clockwise, as the shapefile format wants them.
void expect_valid_polygons(const fs::path& shp, std::size_t count) {
    // OGR names the layer of a shapefile after the file without its extension.
    const std::string layer = shp.stem().string();
    const auto valid = sql(shp, "select ST_IsValid(geometry) AS ok from \"" + layer + "\"");
    // On a wrong count this leaves the helper only; the calling test goes on with its next check.
    ASSERT_EQ(valid.size(), count);
    for (const auto& f : valid) EXPECT_EQ(f.fields.at("ok"), "1");
    for (const auto& f : features(shp)) {
        const auto rings = polygon_rings(f.geometry);
        ASSERT_FALSE(rings.empty());
        // The first ring of a WKT polygon is the outer one and the rest are holes, so the sign
        // wanted changes after index 0.
        EXPECT_LT(signed_area2(rings[0]), 0) << f.geometry;
        for (std::size_t k = 1; k < rings.size(); ++k) EXPECT_GT(signed_area2(rings[k]), 0) << f.geometry;
    }
}

// Each text must fill a whole line of the ogrinfo summary, hence the newline on both sides: "NAME:
// String (40.0)" cannot match inside a longer line. Width and decimals are thus checked too.
// Further fields or another field order would go unnoticed.
void expect_fields(const fs::path& shp, const std::vector<std::string>& lines) {
    const std::string so = ogrinfo({"-so", "-al", shp.string()}, false);
    for (const auto& l : lines) EXPECT_NE(so.find("\n" + l + "\n"), std::string::npos) << l << "\n" << so;
    // GDAL recognises the projection file as geographic on the Tokyo datum.
    EXPECT_NE(so.find("GEOGCRS[\"Tokyo\""), std::string::npos) << so;
    EXPECT_NE(so.find("ID[\"EPSG\",4301]"), std::string::npos) << so;
    // The projection file is compared byte for byte, beyond GDAL recognising it. The path is
    // copied first because replace_extension changes the object it is called on.
    EXPECT_EQ(test::read_file(fs::path(shp).replace_extension(".prj")),
              R"(GEOGCS["GCS_Tokyo",DATUM["D_Tokyo",SPHEROID["Bessel_1841",6377397.155,299.1528128]],)"
              R"(PRIMEM["Greenwich",0],UNIT["Degree",0.017453292519943295]])");
}

// Maps each shapefile's name to the number of features GDAL reads from it. A set that was not
// written has no entry, so comparing the whole map with the expected one also catches sets that
// should not be there.
std::map<std::string, std::size_t> counts(const fs::path& folder) {
    std::map<std::string, std::size_t> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".shp") out[e.path().stem().string()] = features(e.path()).size();
    return out;
}

// ok stays false when convert stops early at a failed assertion, so callers assert it before they
// look at the output.
struct Conversion {
    RecordingHost host;
    bool ok = false;
};

// Scans input with the registered data set and converts every listed sheet.
void convert(const std::string& id, const fs::path& input, const fs::path& output, int sea_choice,
             Conversion& run, std::vector<int> layers = {}) {
    auto ds = make_dataset(id);
    ASSERT_TRUE(ds) << id;
    // The scan comes first because the sheet rows of the request are taken from what it found.
    ASSERT_TRUE(ds->scan_folder(input, run.host));
    ConvertRequest req;
    req.sheets = ds->sheet_rows();
    // An empty list leaves the sets switched on: the JMC test passes none and gets all seven.
    req.layer_on = layers;
    req.input_folder = input;
    req.output_folder = output;
    // 0 keeps the sea area, 1 leaves it out.
    req.options = {sea_choice};
    // zone_code reads the request, so it is asked after the sheets, folders and options are filled
    // in.
    req.zone = ds->zone_code(req);
    run.ok = ds->run(req, run.host);
}

class BoundaryGdal : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a machine without ogrinfo
        // reports this one reason and not a series of follow-up errors.
        ASSERT_TRUE(test::have_program("ogrinfo")) << "ogrinfo (GDAL) is not installed: scripts/install-deps";
    }
    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // output folder.
    TempDir out;
};

TEST_F(BoundaryGdal, Convert200000) {
    Conversion run;
    convert("200000", test::fixtures_dir() / "boundary" / "200000", out.path(), 0, run);
    ASSERT_TRUE(run.ok);
    // A run without faults reports completion once and leaves no log; the garbled run further down
    // shows the reverse.
    EXPECT_EQ(run.host.completions, std::vector<std::string>{J("シェープファイルへの変換が正常に終了しました")});
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
    const std::map<std::string, std::size_t> expected = {{"lgyosei", 9}, {"pgyosei", 3}, {"lmizu", 2},
                                                         {"pmizu", 1},   {"agyosei", 3}, {"amizu", 1}};
    EXPECT_EQ(counts(out.path()), expected);

    const std::vector<std::string> line_fields = {"MESHID: Integer (4.0)", "DATACODE: Integer (2.0)",
                                                  "LINECODE: Integer (5.0)", "LJISCODE: Integer (5.0)",
                                                  "RJISCODE: Integer (5.0)"};
    expect_fields(out / "lgyosei.shp", line_fields);
    expect_fields(out / "lmizu.shp", line_fields);
    const std::vector<std::string> area1 = {"MESHID: Integer (4.0)", "JISCODE: Integer (5.0)",
                                            "NAME1: String (20.0)", "NAME2: String (20.0)",
                                            "NAME3: String (20.0)"};
    expect_fields(out / "pgyosei.shp", area1);
    expect_fields(out / "agyosei.shp", area1);
    const std::vector<std::string> area5 = {"MESHID: Integer (4.0)", "JISCODE: Integer (5.0)",
                                            "NAME: String (40.0)"};
    expect_fields(out / "pmizu.shp", area5);
    expect_fields(out / "amizu.shp", area5);

    // Lines in serial order; the unusable line (data code 0) is left out.
    const auto lines = features(out / "lgyosei.shp");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[5].fields.at("DATACODE"), "2");
    EXPECT_EQ(lines[5].fields.at("LINECODE"), "1102");
    EXPECT_EQ(lines[5].fields.at("LJISCODE"), "13101");
    EXPECT_EQ(lines[5].fields.at("RJISCODE"), "13102");
    EXPECT_EQ(lines[5].fields.at("MESHID"), "5339");
    // Compared as the text ogrinfo prints. The sheet is 1 degree wide and 40 minutes high from 35
    // deg 20 min. A tenth of the height is 4 minutes, so the line runs from 35.3333 + 0.0667 =
    // 35.4 to 36 - 0.0667 = 35.9333, halfway across the sheet.
    EXPECT_EQ(lines[5].geometry, "LINESTRING (139.5 35.4,139.5 35.9333333333333)");
    // The sheet frame as one closed line, with its first corner repeated at the end.
    EXPECT_EQ(lines[8].geometry,
              "LINESTRING (139.0 35.3333333333333,140.0 35.3333333333333,140 36,139 36,139.0 35.3333333333333)");

    expect_valid_polygons(out / "pgyosei.shp", 3);
    expect_valid_polygons(out / "pmizu.shp", 1);
    const auto areas = sql(out / "pgyosei.shp",
                           "select JISCODE, NAME1, NAME2, ST_NumGeometries(geometry) n, ST_Area(geometry) a "
                           "from pgyosei");
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].fields.at("JISCODE"), "13101");
    // Attribute text read back through GDAL is compared as UTF-8, so these literals do not go
    // through J as the log and completion texts do.
    EXPECT_EQ(areas[0].fields.at("NAME1"), "東京都");
    EXPECT_EQ(areas[0].fields.at("NAME2"), "千代田区");
    // The west area is 0.4 degrees wide and 0.8 of the sheet's height of 2/3 degree: 0.2133 square
    // degrees.
    EXPECT_NEAR(std::stod(areas[0].fields.at("a")), 0.4 * 0.8 * 2 / 3, 1e-9);
    // The east area has the lake cut out; the sea is the frame without the land.
    EXPECT_NEAR(std::stod(areas[1].fields.at("a")), 0.4 * 0.8 * 2 / 3 - 0.2 * 0.2 * 2 / 3, 1e-9);
    EXPECT_EQ(polygon_rings(features(out / "pgyosei.shp")[1].geometry).size(), 2u);
    EXPECT_EQ(areas[2].fields.at("JISCODE"), "99999");
    // The whole sheet is 0.6667 and the land block inside it 0.4267, so the sea measures 0.24.
    EXPECT_NEAR(std::stod(areas[2].fields.at("a")), 2.0 / 3 - 0.8 * 0.8 * 2 / 3, 1e-9);

    const auto points = features(out / "agyosei.shp");
    ASSERT_EQ(points.size(), 3u);
    // The middle of the west area, which reaches from 139.1 to the border at 139.5.
    EXPECT_EQ(points[0].geometry, "POINT (139.3 35.6666666666667)");
    EXPECT_EQ(points[0].fields.at("NAME2"), "千代田区");
    const auto lake = features(out / "amizu.shp");
    ASSERT_EQ(lake.size(), 1u);
    EXPECT_EQ(lake[0].fields.at("NAME"), "不忍池");
    EXPECT_EQ(lake[0].fields.at("JISCODE"), "50001");
    EXPECT_EQ(lake[0].geometry, "POINT (139.7 35.6666666666667)");
}

TEST_F(BoundaryGdal, SeaLeftOutOfPolygonsAndPoints) {
    for (const char* id : {"200000", "25000"}) {
        SCOPED_TRACE(id);
        // Both data sets write files of the same names, so each pass needs a folder of its own.
        TempDir o;
        Conversion run;
        convert(id, test::fixtures_dir() / "boundary" / id, o.path(), 1, run);
        ASSERT_TRUE(run.ok);
        for (const char* set : {"pgyosei", "agyosei"}) {
            const auto f = features(o / (std::string(set) + ".shp"));
            // Two land areas remain in either case: the 1:200,000 fixture drops one sea area of
            // three, the 1:25,000 fixture two of four.
            EXPECT_EQ(f.size(), 2u);
            for (const auto& x : f) EXPECT_NE(x.fields.at("JISCODE"), "99999");
        }
        expect_valid_polygons(o / "pgyosei.shp", 2);
        EXPECT_FALSE(fs::exists(o / "errorlog.txt"));
    }
}

TEST_F(BoundaryGdal, Convert25000) {
    Conversion run;
    convert("25000", test::fixtures_dir() / "boundary" / "25000", out.path(), 0, run);
    ASSERT_TRUE(run.ok);
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
    const std::map<std::string, std::size_t> expected = {{"lgyosei", 10}, {"pgyosei", 4}, {"lmizu", 4},
                                                         {"pmizu", 2},    {"agyosei", 4}, {"amizu", 2}};
    EXPECT_EQ(counts(out.path()), expected);
    expect_valid_polygons(out / "pgyosei.shp", 4);
    expect_valid_polygons(out / "pmizu.shp", 2);
    expect_fields(out / "pgyosei.shp", {"MESHID: Integer (4.0)", "JISCODE: Integer (5.0)"});
    // Both secondary sheets carry the primary mesh as MESHID; the second one
    // (533947) starts at 35 deg 40', 139 deg 52.5'.
    const auto pts = features(out / "agyosei.shp");
    // Points follow sheet order, so index 2 is the first area of the second sheet. Its origin
    // shows whether the reader moved on from the first sheet's.
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[0].fields.at("MESHID"), "5339");
    EXPECT_EQ(pts[2].fields.at("MESHID"), "5339");
    EXPECT_EQ(pts[2].fields.at("JISCODE"), "13102");
    EXPECT_EQ(pts[2].fields.at("NAME2"), "中央区");
    // Representative point (5000, 5000): 139 deg 52.5' + 3.75', 35 deg 40' + 2.5'.
    EXPECT_EQ(pts[2].geometry, "POINT (139.9375 35.7083333333333)");
}

TEST_F(BoundaryGdal, ConvertJmc) {
    Conversion run;
    convert("jmc", test::fixtures_dir() / "boundary" / "jmc", out.path(), 0, run);
    ASSERT_TRUE(run.ok);
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
    // The set all holds every line of the four line sets: 11 + 2 + 1 + 1 = 15.
    const std::map<std::string, std::size_t> expected = {{"all", 15},    {"gyosei", 11},    {"road", 2},
                                                         {"tetsudo", 1}, {"kasen", 1},      {"gyoseipoly", 3},
                                                         {"chuki", 2}};
    EXPECT_EQ(counts(out.path()), expected);
    // MESHID is six digits wide here, for the full sheet code 533946, where the boundary sets keep
    // the four digits of the primary mesh.
    const std::vector<std::string> six = {"MESHID: Integer (6.0)",   "LAYERCODE: Integer (2.0)",
                                          "DATACODE: Integer (2.0)", "LINECODE: Integer (6.0)",
                                          "LJISCODE: Integer (5.0)", "RJISCODE: Integer (5.0)"};
    expect_fields(out / "all.shp", six);
    expect_fields(out / "gyosei.shp", six);
    // These three line sets have no left and right area codes, unlike gyosei and all.
    for (const char* set : {"road", "tetsudo", "kasen"})
        expect_fields(out / (std::string(set) + ".shp"),
                      {"MESHID: Integer (6.0)", "LAYERCODE: Integer (2.0)", "DATACODE: Integer (2.0)",
                       "LINECODE: Integer (6.0)"});
    expect_fields(out / "gyoseipoly.shp", {"MESHID: Integer (6.0)", "JISCODE: Integer (5.0)"});
    expect_fields(out / "chuki.shp", {"MESHID: Integer (6.0)", "DATACODE: Integer (2.0)",
                                      "STYLE: Integer (2.0)", "NAME: String (40.0)"});

    // Lines in slot order: block 1 (1..4), then block 2 shifted to 105..111.
    const auto all = features(out / "all.shp");
    ASSERT_EQ(all.size(), 15u);
    EXPECT_EQ(all[0].fields.at("MESHID"), "533946");
    EXPECT_EQ(all[0].fields.at("LJISCODE"), "13101");
    EXPECT_EQ(all[0].fields.at("RJISCODE"), "99999");
    // The first line of the second block, slot 105, right after the four lines of block 1.
    EXPECT_EQ(all[4].fields.at("LINECODE"), "1102");
    // The eleven layer 1 lines fill indexes 0 to 10, so index 11 is the first line of the next
    // layer.
    EXPECT_EQ(all[11].fields.at("LAYERCODE"), "2");
    const auto road = features(out / "road.shp");
    ASSERT_EQ(road.size(), 2u);
    // x is half the sheet, 139 deg 45 min + 3.75 min = 139.8125, and the line spans the full
    // height of 5 minutes.
    EXPECT_EQ(road[1].geometry, "LINESTRING (139.8125 35.6666666666667,139.8125 35.75)");

    expect_valid_polygons(out / "gyoseipoly.shp", 3);
    const auto polys = sql(out / "gyoseipoly.shp", "select JISCODE, MESHID, ST_Area(geometry) a from gyoseipoly");
    ASSERT_EQ(polys.size(), 3u);
    const double cell = 7.5 / 60 / 10000 * 5.0 / 60 / 10000;  // square degrees per sheet unit
    EXPECT_EQ(polys[0].fields.at("JISCODE"), "13101");
    // A square of 3000 by 3000 units, 9,000,000 cells or about 0.0009375 square degrees; the small
    // figures are why the tolerance is 1e-12.
    EXPECT_NEAR(std::stod(polys[0].fields.at("a")), 3000.0 * 3000 * cell, 1e-12);
    // Triangle with the square hole (rings split by 0).
    EXPECT_EQ(polys[1].fields.at("JISCODE"), "13102");
    // The triangle has 8,000,000 cells and the hole 1,000,000, which leaves 7,000,000. If the 0
    // entry did not split the rings, the hole would not be cut out.
    EXPECT_NEAR(std::stod(polys[1].fields.at("a")), (4000.0 * 4000 / 2 - 1000.0 * 1000) * cell, 1e-12);
    EXPECT_EQ(polygon_rings(features(out / "gyoseipoly.shp")[1].geometry).size(), 2u);
    EXPECT_EQ(polys[2].fields.at("JISCODE"), "99999");

    const auto notes = features(out / "chuki.shp");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].fields.at("NAME"), "東京");
    EXPECT_EQ(notes[0].fields.at("STYLE"), "11");
    EXPECT_EQ(notes[0].fields.at("DATACODE"), "1");
    EXPECT_EQ(notes[0].geometry, "POINT (139.8125 35.7083333333333)");
    // Without attribute line: STYLE empty (a number field: 0), NAME empty.
    EXPECT_EQ(notes[1].fields.at("STYLE"), "0");
    // ogrinfo prints an empty text field of a shapefile as (null).
    EXPECT_EQ(notes[1].fields.at("NAME"), "(null)");
}

TEST_F(BoundaryGdal, UntickedSetsLeaveNoFiles) {
    Conversion run;
    // Only the polygons of layer 1 and the annotations.
    convert("jmc", test::fixtures_dir() / "boundary" / "jmc", out.path(), 1, run, {0, 0, 0, 0, 0, 1, 1});
    ASSERT_TRUE(run.ok);
    const std::map<std::string, std::size_t> expected = {{"gyoseipoly", 2}, {"chuki", 2}};
    EXPECT_EQ(counts(out.path()), expected);
}

// A garbled copy of the fixture: the run logs the faults, converts what it can,
// and every set written still reads back cleanly.
TEST_F(BoundaryGdal, GarbledInputIsLoggedAndTheRestConverted) {
    TempDir in;
    std::string text = test::read_file(test::fixtures_dir() / "boundary" / "200000" / "5339.sby");
    // Cut the file in the middle of the sea area's component lines.
    text.resize(text.rfind("    2   6"));
    test::write_file(in / "5339.sby", text);
    Conversion run;
    convert("200000", in.path(), out.path(), 0, run);
    // Faults in the data do not make the run fail: it returns true, but opens the log in place of
    // the completion message.
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.host.completions.empty());
    ASSERT_EQ(run.host.opened_logs.size(), 1u);
    const std::string log = test::read_file(out / "errorlog.txt");
    const std::string path = path_to_text(in / "5339.sby");
    // One cut gives two messages in this order: first the area that lacks its component lines,
    // then the layer that ends before its record count. The log file ends its lines with CR LF.
    EXPECT_EQ(log, path + J(" ファイルのエリア構成レコード数が足りません。\r\n") + path +
                       J(" ファイルのレコード数が足りません。\r\n"));
    // The two land areas stand before the cut and survive; the sea area is missing from the
    // polygons and from the points alike.
    expect_valid_polygons(out / "pgyosei.shp", 2);
    EXPECT_EQ(features(out / "agyosei.shp").size(), 2u);
    // Layer 5 was cut away, so its line set is not created at all, not even as an empty file.
    EXPECT_FALSE(fs::exists(out / "lmizu.shp"));
}

TEST_F(BoundaryGdal, CommandLine) {
    const fs::path cli = test::cli_path();
    if (!fs::exists(cli)) GTEST_SKIP() << "grivlet-cli is not built";
    struct Case {
        const char* id;
        std::vector<std::string> extra;
        const char* set;
        std::size_t count;
    };
    // The cases without an option expect the sea area among the results, so they also check that
    // it is kept by default.
    const Case cases[] = {
        {"25000", {}, "pgyosei", 4},
        {"25000", {"--set", "sea=no"}, "agyosei", 2},
        {"200000", {"--set", "sea=yes"}, "pgyosei", 3},
        {"200000", {"--set", "sea=no"}, "pgyosei", 2},
        {"jmc", {}, "gyoseipoly", 3},
        {"jmc", {"--set", "sea=no"}, "gyoseipoly", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + (c.extra.empty() ? "" : c.extra[1]));
        TempDir o;
        std::vector<std::string> argv = {cli.string(), "convert", c.id,
                                         (test::fixtures_dir() / "boundary" / c.id).string(), o.path().string(),
                                         "--quiet"};
        // The options go after the folders and --quiet, so the command must accept --set at the
        // end.
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        const auto r = test::run_command(argv);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(features(o / (std::string(c.set) + ".shp")).size(), c.count);
        expect_valid_polygons(o / (std::string(c.id) == "jmc" ? "gyoseipoly.shp" : "pgyosei.shp"), 
                              std::string(c.set) == "agyosei" ? 2 : c.count);
    }
    // Problems logged: exit status 1, the log lines on stderr in UTF-8.
    TempDir in, o;
    std::string text = test::read_file(test::fixtures_dir() / "boundary" / "jmc" / "5339.dat");
    // One letter replaces another, so the columns of all records stay in place. The record is
    // serial 5 of the second block, which the offset 4 + 100 moves to slot 109, the number in the
    // expected message.
    text.replace(text.find("L  1 2    5"), 1, "X");  // a line of the triangle's hole is lost
    // The upper-case extension checks that the scan finds JMC files whatever the case of their
    // names.
    test::write_file(in / "5339.DAT", text);
    const auto bad = test::run_command({cli.string(), "convert", "jmc", in.path().string(), o.path().string(), "--quiet"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_NE(bad.err.find("ファイルの一部のエリア [533946 - 2 - 109] を構成できません。"), std::string::npos) << bad.err;
    // The faults cost just what depends on the lost record: the triangle goes, leaving 2 of 3
    // polygons, and its line goes, leaving 10 of 11.
    EXPECT_EQ(features(o / "gyoseipoly.shp").size(), 2u);
    EXPECT_EQ(features(o / "gyosei.shp").size(), 10u);

    // The sheet list as the dialog shows it.
    const auto scan = test::run_command({cli.string(), "scan", "25000", (test::fixtures_dir() / "boundary" / "25000").string()});
    EXPECT_EQ(scan.exit_code, 0) << scan.err;
    // Tabs part the mesh code, the name and the extent, which gives longitude and latitude of the
    // south-west corner and then of the north-east one. The 1:25,000 sheets are listed under their
    // primary mesh 5339, with its full extent.
    EXPECT_NE(scan.out.find("5339\t東京\t139.000 , 35.333  140.000 , 36.000"), std::string::npos) << scan.out;
}

}  // namespace
}  // namespace grivlet
