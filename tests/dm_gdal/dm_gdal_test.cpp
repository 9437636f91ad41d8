// DM conversions read back with GDAL's ogrinfo: through the data set, through
// the CdmDlg model, and through grivlet-cli.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "convert/dm/dm_dataset.h"
#include "dialogs/cdm_dlg.h"
#include "platform/cp932.h"
#include "support/ogr_read.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Checks conversions of DM folders at three levels: convert_basic drives the data set directly,
// one test works through the dialog model, and the DmCli tests run the program with arguments.
// Results are compared in two ways: expect_contains searches ogrinfo's listing for types, counts
// and projection, and expect_features compares values and shapes feature by feature. Each
// conversion writes into its own temporary folder, so no test sees another's files. Where a model
// or data set is driven directly, the scan comes first, because sheets and items are taken from
// it.
fs::path basic() { return test::fixtures_dir() / "dm" / "basic"; }

class DmGdal : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing tool gives one clear
    // message instead of many failed searches.
    void SetUp() override {
        ASSERT_TRUE(test::have_program("ogrinfo")) << "ogrinfo (GDAL) is not installed: scripts/install-deps";
    }
    // Opens the set read-only and lists all its layers with their features. The exit code is
    // checked with EXPECT because ASSERT can only be used in functions returning void; after a
    // failure the caller still gets the output.
    static std::string ogrinfo(const fs::path& shp) {
        const auto r = test::run_command({"ogrinfo", "-ro", "-al", shp.string()});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.out;
    }
};

// Not fatal, so one test can report several missing parts, each with the full text searched.
void expect_contains(const std::string& text, const std::string& part) {
    EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << text;
}

// Every feature of a set, each value checked on the feature it belongs to.
using Fields = std::map<std::string, std::string>;
struct Expected {
    Fields fields;          // the fields named here (others are not checked)
    std::string geometry;   // WKT; empty: not checked
};
// Features are matched by position, so the order of the records counts as well as their values.
void expect_features(const fs::path& shp, const std::vector<Expected>& expected) {
    const auto got = test::ogr::features(shp);
    // Fatal, because expected[i] is read for each feature found.
    ASSERT_EQ(got.size(), expected.size()) << shp;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(shp.filename().string() + " feature " + std::to_string(i));
        for (const auto& [name, value] : expected[i].fields) {
            // Looked up with find so that a missing column is reported by its name. ASSERT leaves
            // only this function; the calling test goes on.
            const auto it = got[i].fields.find(name);
            ASSERT_NE(it, got[i].fields.end()) << name;
            EXPECT_EQ(it->second, value) << name;
        }
        if (!expected[i].geometry.empty()) {
            EXPECT_EQ(got[i].geometry, expected[i].geometry);
        }
    }
}

// Converts every sheet and item of the basic fixture through the data set.
void convert_basic(const fs::path& out, int zone, RecordingHost& host) {
    dm::DmDataSet ds;
    // The sheet rows and items used below exist only after the scan. A failure here returns to the
    // calling test, which then goes on to its own checks.
    ASSERT_TRUE(ds.scan_folder(basic(), host));
    ConvertRequest r;
    r.sheets = ds.sheet_rows();
    // layer_on and layer_names run parallel to the items, so both get one entry per item in the
    // same order.
    for (const auto& item : ds.items()) {
        r.layer_on.push_back(1);
        r.layer_names.push_back(item.name);
    }
    r.output_folder = out;
    // The code joins datum and zone: 2009 reads back as JGD2000 zone IX, 9 as Tokyo zone IX, and
    // -1 writes no projection.
    r.zone = zone;
    ASSERT_TRUE(ds.run(r, host));
}

TEST_F(DmGdal, EveryConvertedTypeReadsBack) {
    TempDir out;
    RecordingHost host;
    convert_basic(out.path(), 2009, host);
    // The circle item is the only problem.
    EXPECT_EQ(cp932_to_utf8(test::read_file(out / "errorlog.txt")), "データタイプ 円 には対応していません。\r\n");
    // An item of an unsupported type leaves a log line and no set, but does not stop the other
    // items or make the run fail.
    EXPECT_FALSE(fs::exists(out / "dmdt1103.shp"));

    // 面: polygons; sheet a in millimetres with corner fractions, sheet b in centimetres.
    std::string s = ogrinfo(out / "dmdt3001.shp");
    expect_contains(s, "Geometry: Polygon");
    expect_contains(s, "Feature Count: 3");
    expect_contains(s, "PROJCRS[\"JGD2000 / Japan Plane Rectangular CS IX\"");
    expect_contains(s, "LAYER: Integer (2.0)");
    expect_contains(s, "CODE: Integer (2.0)");
    // Outer rings clockwise, as the shapefile rule has them (the data lists them anticlockwise).
    expect_features(out / "dmdt3001.shp",
                    {{{{"LAYER", "30"}, {"CODE", "1"}},
                      "POLYGON ((-11998.5 -30998.75,-11998.5 -30988.75,-11978.5 -30988.75,-11978.5 -30998.75,-11998.5 -30998.75))"},
                     {{{"LAYER", "30"}, {"CODE", "2"}}, ""},
                     {{{"LAYER", "30"}, {"CODE", "1"}},
                      "POLYGON ((-11599 -30999,-11599 -30979,-11579 -30979,-11579 -30999,-11599 -30999))"}});
    // The extent covers both sheets' rectangles.
    expect_contains(s, "Extent: (-11999.500000, -31000.000000) - (-11200.000000, -30699.750000)");

    // 線
    s = ogrinfo(out / "dmdt2102.shp");
    expect_contains(s, "Geometry: Line String");
    expect_contains(s, "Feature Count: 2");
    expect_contains(s, "LFLAG: Integer (2.0)");
    const auto roads = test::ogr::features(out / "dmdt2102.shp");
    ASSERT_EQ(roads.size(), 2u);
    // rfind with position 0 can only match at the start, so this tests a prefix: only the first
    // four points of the long line are compared.
    EXPECT_EQ(roads[0].geometry.rfind("LINESTRING (-11999.5 -30999.75,-11949.5 -30899.75,-11849.5 -30799.75,-11600.5 -30700.75,", 0), 0u)
        << roads[0].geometry;
    // The first geometry is left empty because its start was checked just above.
    expect_features(out / "dmdt2102.shp", {{{{"LFLAG", "1"}}, ""},
                                           {{{"LFLAG", "2"}}, "LINESTRING (-11994.5 -30994.75,-11992.5 -30993.75)"}});

    // 点 with heights and the ELEV attribute.
    s = ogrinfo(out / "dmdt7305.shp");
    expect_contains(s, "Geometry: Point");
    expect_contains(s, "Feature Count: 2");
    expect_contains(s, "ZCOORD: Real (12.3)");
    expect_contains(s, "ELEV: Integer (8.0)");
    // ZCOORD has three decimals, so a height of 1.5 reads back as "1.500".
    expect_features(out / "dmdt7305.shp", {{{{"ZCOORD", "45.678"}, {"ELEV", "1234"}}, "POINT (-11799.5 -30849.75)"},
                                           {{{"ZCOORD", "1.500"}, {"ELEV", "99"}}, ""}});

    // 方向: due north, east and west.
    s = ogrinfo(out / "dmdt3506.shp");
    expect_contains(s, "Feature Count: 3");
    expect_contains(s, "DIRECTION: Real (7.2)");
    // DIRECTION turns clockwise from north and ANGLE anticlockwise from east, so ANGLE is 90 -
    // DIRECTION, brought into the range of a full turn: 0 gives 90, 90 gives 0, and 270 gives
    // -180, which is 180.
    expect_features(out / "dmdt3506.shp",
                    {{{{"DIRECTION", "0.00"}, {"ANGLE", "90.00"}}, "POINT (-11989.5 -30989.75)"},
                     {{{"DIRECTION", "90.00"}, {"ANGLE", "0.00"}}, ""},
                     {{{"DIRECTION", "270.00"}, {"ANGLE", "180.00"}}, ""}});

    // 注記: Shift_JIS and JIS-coded texts, trailing blanks gone.
    s = ogrinfo(out / "dmdt8107.shp");
    expect_contains(s, "Feature Count: 3");
    expect_contains(s, "STRING: String (64.0)");
    expect_contains(s, "THICKNESS: Integer (2.0)");
    expect_features(out / "dmdt8107.shp",
                    {{{{"STRING", "試験町"}}, ""},
                     {{{"VERTICAL", "1"}, {"ANGLE", "90"}}, ""},
                     {{{"ANGLE", "45"}, {"SIZE", "300"}, {"THICKNESS", "10"}, {"LINESIZE", "2"}, {"STRING", "日本語の注記テキスト"}},
                      "POINT (-11580 -30990)"}});
}

TEST_F(DmGdal, TokyoDatumZoneAndNoProjection) {
    {
        TempDir out;
        RecordingHost host;
        // The same zone as 2009 in the test above, but without the 2000 it means the Tokyo datum.
        convert_basic(out.path(), 9, host);
        const std::string s = ogrinfo(out / "dmdt7305.shp");
        expect_contains(s, "PROJCRS[\"Tokyo / Japan Plane Rectangular CS IX\"");
    }
    {
        TempDir out;
        RecordingHost host;
        convert_basic(out.path(), -1, host);
        EXPECT_FALSE(fs::exists(out / "dmdt7305.prj"));
        // Without a .prj, GDAL has nothing to take a reference system from and reports it as
        // unknown.
        expect_contains(ogrinfo(out / "dmdt7305.shp"), "Layer SRS WKT:\n(unknown)");
    }
}

TEST_F(DmGdal, DialogModelConversionReadsBack) {
    TempDir out;
    RecordingHost host;
    CdmDlgModel dlg(host);
    dlg.set_settings(std::nullopt);
    ASSERT_TRUE(dlg.scan_folder(test::fixtures_dir() / "dm" / "garbled"));  // sheets without items
    // Second scan on the same model: the sheets and items used below must come from this folder,
    // although the one before gave no items.
    ASSERT_TRUE(dlg.scan_folder(basic()));
    dlg.add({1});  // the JIS-coded sheet: Tokyo datum, no zone
    // The sheet's datum alone switches the projection output on (0). It gives no zone, so the zone
    // is set by hand next.
    EXPECT_EQ(dlg.projection(), 0);
    dlg.set_zone_choice(9);
    // Everything is switched off first, so that only the two items ticked below are converted.
    dlg.clear_all_items();
    CDmSelDlg sel(dlg, dlg.layer_index(8107));
    // Ticked before the name is set, because an item that is not converted has its name and
    // attribute disabled.
    sel.set_convert(true);
    sel.name = "注記";  // path text, as the edit hands it over
    // close() stores the edited row in the model, so it has to come before convert().
    sel.close();
    CDmSelDlg poly(dlg, dlg.layer_index(3001));
    poly.set_convert(true);
    poly.attribute = true;
    // The field name is passed through J() while the file name above is plain path text; both must
    // read back as the same Japanese characters.
    poly.field_name = J("番号");
    poly.close();
    dlg.output_folder = out.path().string();
    ASSERT_EQ(dlg.convert(), ConvertOutcome::kConverted);
    ASSERT_EQ(host.completions.size(), 1u);

    // The u8 literal fixes the name as UTF-8, whatever encoding the system uses for narrow
    // strings.
    std::string s = ogrinfo(out / fs::path(u8"注記.shp"));
    // One text and not the three of the whole fixture, because only one sheet was added.
    expect_contains(s, "Feature Count: 1");
    expect_contains(s, "STRING (String) = 日本語の注記テキスト");
    expect_contains(s, "PROJCRS[\"Tokyo / Japan Plane Rectangular CS IX\"");
    s = ogrinfo(out / "dmdt3001.shp");
    expect_contains(s, "番号: Integer (8.0)");
    expect_contains(s, "番号 (Integer) = 5");
}

// grivlet-cli drives the same model: the items are its layers.
class DmCli : public DmGdal {
protected:
    // Takes the arguments by value, so putting the program's path in front changes only this copy.
    // The exit code is left to the tests, since some expect 1.
    static test::CommandResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), test::cli_path().string());
        return test::run_command(args);
    }
    void SetUp() override {
        // The override replaces the base version, so the check for ogrinfo has to be called
        // explicitly.
        DmGdal::SetUp();
        if (IsSkipped()) return;
        // Reports a missing program by its path before any test tries to start it.
        ASSERT_TRUE(fs::exists(test::cli_path())) << test::cli_path();
    }
};

TEST_F(DmCli, ScanListsTheSheets) {
    const auto r = cli({"scan", "dm", basic().string()});
    expect_contains(r.out, "09LD3511\t試験一丁目");
    expect_contains(r.out, "-12000 , -31000  -11600 , -30700");
    expect_contains(r.out, "AB123456\t試験二丁目");
}

TEST_F(DmCli, ConvertChosenItemsWithNamesZoneAndDatum) {
    TempDir out;
    // Item 3001 gets a new file name while 8107 keeps its default dmdt8107. The named zone 12 and
    // Tokyo datum win over the JGD2000 zone 9 that sheet 09LD3511 would give.
    const auto r = cli({"convert", "dm", basic().string(), out.path().string(), "--layer", "3001", "--layer",
                        "8107", "--name", "3001=tatemono", "--set", "zone=12", "--set", "datum=tokyo", "--quiet"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The circle item is not among the chosen layers, so there is nothing to log and the exit code
    // is 0.
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
    EXPECT_FALSE(fs::exists(out / "dmdt7305.shp"));
    std::string s = ogrinfo(out / "tatemono.shp");
    expect_contains(s, "Feature Count: 3");
    expect_contains(s, "PROJCRS[\"Tokyo / Japan Plane Rectangular CS XII\"");
    s = ogrinfo(out / "dmdt8107.shp");
    expect_contains(s, "STRING (String) = 日本語の注記テキスト");
}

TEST_F(DmCli, NamedZoneAndDatumWriteProjectionForASheetWithoutThem) {
    TempDir out;
    const auto r = cli({"convert", "dm", basic().string(), out.path().string(), "--sheet", "AB123456",
                        "--layer", "3001", "--set", "zone=5", "--set", "datum=jgd2000", "--quiet"});
    // Only the polygon item of the sheet: nothing to log.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
    // This sheet gives no zone of its own, so zone V can only come from the option.
    expect_contains(ogrinfo(out / "dmdt3001.shp"), "PROJCRS[\"JGD2000 / Japan Plane Rectangular CS V\"");

    TempDir out2;  // --no-prj still wins
    const auto r2 = cli({"convert", "dm", basic().string(), out2.path().string(), "--sheet", "AB123456",
                         "--layer", "3001", "--set", "zone=5", "--no-prj", "--quiet"});
    ASSERT_EQ(r2.exit_code, 0) << r2.err;
    // The set itself must exist, or the missing .prj below would prove nothing.
    EXPECT_TRUE(fs::exists(out2 / "dmdt3001.shp"));
    EXPECT_FALSE(fs::exists(out2 / "dmdt3001.prj"));
}

TEST_F(DmCli, ProjectionFollowsTheSheetsWhenTheyAgree) {
    TempDir out;
    const auto r = cli({"convert", "dm", basic().string(), out.path().string(), "--sheet", "09LD3511", "--quiet"});
    // Exit code 1 means that something was logged, not that nothing was written: the polygon set
    // is read back below.
    EXPECT_EQ(r.exit_code, 1) << r.err;  // the circle item is logged
    expect_contains(r.err, "データタイプ 円 には対応していません。");
    expect_contains(ogrinfo(out / "dmdt3001.shp"), "PROJCRS[\"JGD2000 / Japan Plane Rectangular CS IX\"");

    // Both sheets: the datums differ (a warning, nothing chosen by it), the one
    // zone found still chooses 出力する, with the datum combo as it stood.
    TempDir out2;
    const auto r2 = cli({"convert", "dm", basic().string(), out2.path().string(), "--layer", "3001", "--quiet"});
    // A warning about mixed datums does not change the exit code, unlike a logged item.
    EXPECT_EQ(r2.exit_code, 0) << r2.err;
    expect_contains(r2.err, "異なる測地成果識別を持っています。");
    const std::string s = ogrinfo(out2 / "dmdt3001.shp");
    // Three polygons show that both sheets were converted despite the warning.
    expect_contains(s, "Feature Count: 3");
    expect_contains(s, "PROJCRS[\"Tokyo / Japan Plane Rectangular CS IX\"");

    // The sample folder converts with JGD2000 zone 9 files.
    TempDir out3;
    const auto r3 = cli({"convert", "dm", (test::source_dir() / "samples" / "dm").string(),
                         out3.path().string(), "--quiet"});
    EXPECT_EQ(r3.exit_code, 0) << r3.err;
    expect_contains(ogrinfo(out3 / "dmdt7102.shp"), "PROJCRS[\"JGD2000 / Japan Plane Rectangular CS IX\"");
}

// Twice the signed area of a ring given as "x y,x y,..." (positive: anticlockwise).
double signed_area2(const std::string& ring) {
    std::vector<std::pair<double, double>> pts;
    std::size_t pos = 0;
    while (pos < ring.size()) {
        std::size_t end = ring.find(',', pos);
        // The last point has no comma after it. Its end becomes the text's length, pos then moves
        // past that, and the loop stops.
        if (end == std::string::npos) end = ring.size();
        double x = 0, y = 0;
        std::sscanf(ring.substr(pos, end - pos).c_str(), "%lf %lf", &x, &y);
        pts.emplace_back(x, y);
        pos = end + 1;
    }
    // Only the sign is used, so the sum is not halved. The first polygon of the basic fixture, 20
    // wide and 10 high and running clockwise, gives -400. The ring must end on its first point,
    // because the last point is not joined to the first here.
    double a = 0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        a += pts[i].first * pts[i + 1].second - pts[i + 1].first * pts[i].second;
    return a;
}

// The sample's 面 elements are single anticlockwise rings in the data; every
// polygon GDAL reads back has its outer ring clockwise.
TEST_F(DmCli, SamplePolygonsHaveClockwiseOuterRings) {
    TempDir out;
    const auto r = cli({"convert", "dm", (test::source_dir() / "samples" / "dm").string(),
                        out.path().string(), "--quiet"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    int rings = 0;
    for (const auto& entry : fs::directory_iterator(out.path())) {
        if (entry.path().extension() != ".shp") continue;
        const std::string s = ogrinfo(entry.path());
        // Point and line sets are passed over by their geometry type, so no list of polygon items
        // has to be kept here.
        if (s.find("Geometry: Polygon") == std::string::npos) continue;
        for (std::size_t at = s.find("POLYGON (("); at != std::string::npos; at = s.find("POLYGON ((", at + 1)) {
            // "POLYGON ((" is 10 characters long, so begin is the first digit or sign of the outer
            // ring. The first closing bracket after it ends that ring, and holes are left out.
            const std::size_t begin = at + 10;
            const std::size_t end = s.find(')', begin);
            ASSERT_NE(end, std::string::npos);
            const std::string ring = s.substr(begin, end - begin);
            EXPECT_LT(signed_area2(ring), 0) << entry.path().filename() << ": " << ring;
            ++rings;
        }
    }
    // Guards the loop itself: with no .shp files or no polygons found, the checks above would pass
    // without testing anything.
    EXPECT_EQ(rings, 12);
}

}  // namespace
}  // namespace grivlet
