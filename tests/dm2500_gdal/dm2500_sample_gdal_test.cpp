// grivlet-cli converts samples/2500 into a new folder; ogrinfo reads every
// set back: counts, field types, decoded values, valid rings in shapefile
// orientation (outer clockwise, holes counter-clockwise) and the .prj of
// JGD2000 zone IX.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/ogr_read.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::run_command;

// Shares one conversion among the tests: the suite's set-up runs the program once and keeps its
// folder and result in static pointers, and SetUp stops a test when ogrinfo is missing or that run
// failed. The tests then only read the sets, which set() finds by name. Counts, columns and
// projection are searched for as text in ogrinfo's summary, while values and shapes are compared
// on parsed features, with ring_areas giving the direction of each ring. The describe test starts
// the program anew and reads no set.
class Dm2500SampleGdal : public ::testing::Test {
protected:
    // The exit code is only stored here and judged in SetUp, so a failed conversion is reported by
    // each test together with the program's error text.
    static void SetUpTestSuite() {
        // The folder object comes first because the command line below takes its path.
        dir_ = new test::TempDir;
        result_ = new test::CommandResult(run_command({test::cli_path().string(), "convert", "2500",
                                                       (test::source_dir() / "samples" / "2500").string(),
                                                       (dir_->path() / "out").string(), "--quiet"}));
    }
    // Runs after the last test, since set() builds its paths from dir_ until then.
    static void TearDownTestSuite() {
        delete result_;
        delete dir_;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test reads sets that
        // were not written.
        ASSERT_TRUE(test::have_program("ogrinfo")) << "ogrinfo (GDAL) is not installed: scripts/install-deps";
        ASSERT_EQ(result_->exit_code, 0) << result_->err;
    }
    // Only builds the path and does not look for the file. A table without shapes needs its
    // extension: set("roadntwk", ".dbf") gives out/roadntwk.dbf.
    static fs::path set(const std::string& name, const char* ext = ".shp") {
        return dir_->path() / "out" / (name + ext);
    }
    static test::TempDir* dir_;
    static test::CommandResult* result_;
};

test::TempDir* Dm2500SampleGdal::dir_ = nullptr;
test::CommandResult* Dm2500SampleGdal::result_ = nullptr;

// Signed areas of the rings of a POLYGON's WKT (negative: clockwise).
std::vector<double> ring_areas(const std::string& wkt) {
    std::vector<double> areas;
    // Brackets are not in the character class, so the outer bracket of "((x y,...),(x y,...))"
    // cannot start a match and each match is one ring, in the order of the text.
    const std::regex ring("\\(([-0-9. ,]+)\\)");
    for (auto it = std::sregex_iterator(wkt.begin(), wkt.end(), ring); it != std::sregex_iterator(); ++it) {
        std::vector<std::pair<double, double>> pts;
        std::stringstream ss((*it)[1].str());
        std::string pair;
        while (std::getline(ss, pair, ',')) {
            std::stringstream p(pair);
            double x, y;
            p >> x >> y;
            pts.emplace_back(x, y);
        }
        // Shoelace sum over neighbouring points. It relies on the ring repeating its first point
        // at the end, as WKT rings do. The 200 by 200 square of the tyome test, running up, right,
        // down and left, gives -80000 here and -40000 after halving: clockwise.
        double s = 0;
        // Written as i + 1 < size() because size() - 1 would wrap round for an empty list.
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            s += pts[i].first * pts[i + 1].second - pts[i + 1].first * pts[i].second;
        areas.push_back(s / 2);
    }
    return areas;
}

TEST_F(Dm2500SampleGdal, EverySetWithItsCountAndFields) {
    // The field texts are a selection of the set's columns, each searched for on its own, so
    // neither their order nor further columns are checked.
    struct Case {
        const char* name;
        const char* ext;
        int count;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"road", ".shp", 3, {"FILEID: String (8.0)", "CODE: String (5.0)", "TAG: Integer (2.0)", "ID: Integer (8.0)"}},
        {"roadname", ".dbf", 2, {"NAME: String (48.0)", "ALINAME4: String (48.0)"}},
        {"roadnode", ".shp", 4, {"TAG: Integer (2.0)"}},
        {"roadntwk", ".dbf", 3, {"STNODEID: Integer (8.0)", "EDNODEID: Integer (8.0)"}},
        {"gyosei", ".shp", 4, {"TAG: Integer (2.0)"}},
        {"si_tyo", ".shp", 2, {"JISCODE: Integer (5.0)", "NAME: String (48.0)"}},
        {"si_tyon", ".shp", 2, {"JISCODE: Integer (5.0)"}},
        {"tyome", ".shp", 3, {"CYOCODE: Integer (5.0)", "CYONAME: String (48.0)"}},
        {"tyomen", ".shp", 3, {"CYONAME: String (48.0)"}},
        {"gaiku", ".shp", 2, {"GAINAME: String (12.0)"}},
        {"gaikun", ".shp", 2, {"GAINAME: String (12.0)"}},
        {"tatemono", ".shp", 2, {"TMCODE: Integer (6.0)"}},
        {"mizu", ".shp", 1, {"NAME: String (48.0)"}},
        {"tetudo", ".shp", 1, {"NAME: String (64.0)"}},
        {"zyouti", ".shp", 1, {"NAME: String (64.0)"}},
        {"eki", ".shp", 1, {"NAME: String (48.0)"}},
        {"sankaku", ".shp", 1, {"MESHCODE: Integer (8.0)", "IDO: Real (12.3)", "KEI: Integer (2.0)", "ELEV: Real (10.2)"}},
        {"kokudoc", ".shp", 1, {"NAME: String (48.0)"}},
        {"kokunode", ".shp", 2, {"TAG: Integer (2.0)"}},
        {"kokuntwk", ".dbf", 1, {"ARCID: Integer (8.0)"}},
        {"kokudok", ".shp", 2, {"ARCID: Integer (8.0)", "ICHI: Integer (2.0)"}},
        {"kasenc", ".shp", 1, {"NAME: String (48.0)"}},
        {"kasenk", ".shp", 1, {"ARCID: Integer (8.0)", "ICHI: Integer (2.0)"}},
        {"tatemonoimg", ".dbf", 1, {"IMAGE: String (96.0)", "XMIN: Real (13.3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string s = test::ogr::ogrinfo({"-so", "-al", set(c.name, c.ext).string()}, false);
        // The newline makes the count exact: without it, a count of 1 would also match 12.
        EXPECT_NE(s.find("Feature Count: " + std::to_string(c.count) + "\n"), std::string::npos) << s;
        for (const char* f : c.fields) EXPECT_NE(s.find(f), std::string::npos) << f << "\n" << s;
        // The .dbf cases are plain tables with neither projection nor extent, so only their count
        // and columns are checked.
        if (std::string(c.ext) == ".shp") {
            EXPECT_NE(s.find("JGD2000 / Japan Plane Rectangular CS IX"), std::string::npos) << s;
            // Every set carries the sheet's box.
            EXPECT_NE(s.find("Extent: (-8000.000000, -36000.000000) - (-6000.000000, -34500.000000)"),
                      std::string::npos) << s;
        }
    }
    EXPECT_FALSE(fs::exists(dir_->path() / "out" / "errorlog.txt"));
}

TEST_F(Dm2500SampleGdal, RingsAreValidAndInShapefileOrder) {
    for (const char* name : {"si_tyo", "tyome", "gaiku", "tatemono", "mizu", "zyouti", "kasenk"}) {
        SCOPED_TRACE(name);
        // Validity does not depend on the direction of the rings, so the order is checked
        // separately below. The query result is compared as text.
        for (const auto& f : test::ogr::sql(set(name), std::string("SELECT ST_IsValid(GEOMETRY) AS v FROM ") + name))
            EXPECT_EQ(f.fields.at("v"), "1");
        for (const auto& f : test::ogr::features(set(name))) {
            const auto areas = ring_areas(f.geometry);
            // Must be fatal, because areas[0] is read next.
            ASSERT_FALSE(areas.empty()) << f.geometry;
            EXPECT_LT(areas[0], 0) << f.geometry;  // outer ring clockwise
            // A polygon without holes skips this loop. Every ring after the first counts as a
            // hole, so a shape with a second outer ring would fail.
            for (std::size_t i = 1; i < areas.size(); ++i) EXPECT_GT(areas[i], 0) << f.geometry;
        }
    }
}

TEST_F(Dm2500SampleGdal, DecodedValuesOnTheirFeatures) {
    // The town with a hole (reached through a connector) and the town inside
    // it, which the file lists first.
    const auto t = test::ogr::features(set("tyome"));
    // Fatal, since the features are then read by index; their order in the set is part of what is
    // tested.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].fields.at("CYONAME"), "丸の内二丁目");
    EXPECT_EQ(t[0].geometry, "POLYGON ((-7700 -35500,-7700 -35300,-7500 -35300,-7500 -35500,-7700 -35500))");
    EXPECT_EQ(t[1].fields.at("CYONAME"), "丸の内一丁目");
    EXPECT_EQ(t[1].fields.at("ID"), "2");
    // The hole has the same four corners as the town in t[0], but runs the other way round.
    EXPECT_EQ(t[1].geometry,
              "POLYGON ((-7000 -36000,-8000 -36000,-8000 -34500,-7000 -34500,-7000 -36000),"
              "(-7700 -35500,-7500 -35500,-7500 -35300,-7700 -35300,-7700 -35500))");

    const auto k = test::ogr::features(set("kokudok"));
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[1].fields.at("CODE"), "L2112");
    EXPECT_EQ(k[1].fields.at("ARCID"), "1");  // the centre line's number in kokudoc
    EXPECT_EQ(k[1].fields.at("ICHI"), "2");

    const auto s = test::ogr::features(set("sankaku"));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].fields.at("NAME"), "東京");
    EXPECT_EQ(s[0].fields.at("SYUBETSU"), "四等三角点");
    EXPECT_EQ(s[0].fields.at("IDO"), "35.681");
    // Values are compared as printed with the column's decimals: ELEV is Real (10.2), hence "6.10"
    // and not "6.1".
    EXPECT_EQ(s[0].fields.at("ELEV"), "6.10");
    EXPECT_EQ(s[0].geometry, "POINT (-7000 -35250)");

    const auto tie = test::ogr::features(set("roadntwk", ".dbf"));
    ASSERT_EQ(tie.size(), 3u);
    EXPECT_EQ(tie[2].fields.at("STNODEID"), "2");
    EXPECT_EQ(tie[2].fields.at("EDNODEID"), "4");
    const auto nodes = test::ogr::features(set("roadnode"));
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[3].geometry, "POINT (-6100 -35900)");  // after a node's extra line

    const auto g = test::ogr::features(set("gyosei"));
    // This loop would also pass on an empty set; the count of 4 is checked in the first test.
    for (const auto& f : g) EXPECT_NE(f.fields.at("TAG"), "5");  // neither tag 5 nor the connector

    const auto eki = test::ogr::features(set("eki"));
    ASSERT_EQ(eki.size(), 1u);
    EXPECT_EQ(eki[0].fields.at("NAME"), "東京");
    EXPECT_EQ(test::ogr::features(set("tetudo"))[0].fields.at("NAME"), "東日本旅客鉄道山手線");
}

TEST_F(Dm2500SampleGdal, DescribeListsEveryLayer) {
    // Tabs separate the columns in the expected lines, so the texts below pin the layer's number,
    // caption and file name together.
    const auto r = run_command({test::cli_path().string(), "describe", "2500"});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("converter\tbuilt"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  1\t道路線（ライン）\troad"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  22\t直轄河川区域（ポリゴン）\tkasenk"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  23\t建物イメージ（イメージ）\t(no name)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace grivlet
