// grivlet-cli converts a 1:10,000 folder; GDAL's ogrinfo reads the eight sets
// back: counts, fields, values, the annotation text, extents and the .prj.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::run_command;

// Runs ogrinfo read-only and returns its output even when it fails. Each argument is its own
// element, so a -where clause with spaces and quotes stays in one piece.
std::string ogrinfo(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ogrinfo", "-ro"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = run_command(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

// Gives -1 when the summary has no count, which matches no expected number. Only the first count
// is read, so the summary should cover a single layer.
int feature_count(const std::string& summary) {
    std::smatch m;
    if (!std::regex_search(summary, m, std::regex("Feature Count: (\\d+)"))) return -1;
    return std::stoi(m[1]);
}

// The conversion runs once for the whole suite and its results stay in static members, which the
// tests only read. A new test must not change the output folder, since the others share it in
// whatever order they run.
class Dm10000Gdal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out_ = new test::TempDir;
        auto r = run_command({test::cli_path().string(), "convert", "10000",
                              (test::fixtures_dir() / "10000" / "set").string(),
                              (out_->path() / "out").string(), "--quiet"});
        status_ = r.exit_code;
        stdout_ = r.out;
        stderr_ = r.err;
    }
    static void TearDownTestSuite() {
        delete out_;
        out_ = nullptr;
    }
    // The outcome of the shared run is asserted here, so a failed conversion or a missing ogrinfo
    // fails each test before its body looks for files.
    void SetUp() override {
        ASSERT_TRUE(test::have_program("ogrinfo")) << "ogrinfo (GDAL) is not installed: scripts/install-deps";
        ASSERT_EQ(status_, 0) << stderr_;
    }
    static fs::path set(const std::string& name) { return out_->path() / "out" / (name + ".shp"); }

    static test::TempDir* out_;
    static int status_;
    static std::string stdout_, stderr_;
};

test::TempDir* Dm10000Gdal::out_ = nullptr;
// Starts at a failing value, so a conversion that never ran cannot pass for a successful one.
int Dm10000Gdal::status_ = -1;
std::string Dm10000Gdal::stdout_, Dm10000Gdal::stderr_;

TEST_F(Dm10000Gdal, QuietRunWithoutProblemsLeavesNoLog) {
    EXPECT_EQ(stdout_, "");
    EXPECT_EQ(stderr_, "");
    EXPECT_FALSE(fs::exists(out_->path() / "out" / "errorlog.txt"));
}

TEST_F(Dm10000Gdal, CountsGeometryAndExtentOfEverySet) {
    struct Case {
        const char* name;
        int count;
        const char* geometry;
    };
    // "all" holds the line sets together: 4 + 4 + 2 + 2 = 12. The three point sets are not counted
    // in it.
    const Case cases[] = {{"all", 12, "Line String"},  {"gyosei", 4, "Line String"},
                          {"road", 4, "Line String"},  {"tetsudo", 2, "Line String"},
                          {"suibu", 2, "Line String"}, {"tatemono", 4, "Point"},
                          {"kijun", 4, "Point"},       {"chuki", 5, "Point"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string s = ogrinfo({"-al", "-so", set(c.name).string()});
        EXPECT_EQ(feature_count(s), c.count);
        EXPECT_NE(s.find(std::string("Geometry: ") + c.geometry), std::string::npos) << s;
        // The extent of every set is the union of the two sheets' boxes.
        EXPECT_NE(s.find("Extent: (-8000.000000, -39000.000000) - (-4000.000000, -33000.000000)"),
                  std::string::npos)
            << s;
        // Plane rectangular zone IX on the Tokyo datum.
        EXPECT_NE(s.find("Tokyo / Japan Plane Rectangular CS IX"), std::string::npos);
        // The figures in brackets are field width and decimals, so 8.0 is a whole number of up to
        // eight characters.
        EXPECT_NE(s.find("FILEID: Integer (8.0)"), std::string::npos);
        EXPECT_NE(s.find("LAYER: Integer (2.0)"), std::string::npos);
        EXPECT_NE(s.find("CODE: Integer (2.0)"), std::string::npos);
    }
}

TEST_F(Dm10000Gdal, ReferencePointsCarryTheElevationInMetres) {
    const std::string s = ogrinfo({"-al", "-q", set("kijun").string()});
    EXPECT_NE(s.find("ELEV (Real) = 12.345"), std::string::npos) << s;
    EXPECT_NE(s.find("ELEV (Real) = 62.345"), std::string::npos) << s;  // 12345 + 50000 mm
    EXPECT_NE(s.find("POINT (-5654.4 -34765.5)"), std::string::npos) << s;
    // Width 12 with three decimals keeps whole millimetres, as 12.345 above needs.
    EXPECT_NE(ogrinfo({"-al", "-so", set("kijun").string()}).find("ELEV: Real (12.3)"), std::string::npos);
}

TEST_F(Dm10000Gdal, AnnotationsWithJapaneseText) {
    const std::string so = ogrinfo({"-al", "-so", set("chuki").string()});
    EXPECT_NE(so.find("ANNO: String (64.0)"), std::string::npos) << so;
    EXPECT_NE(so.find("TATEGAKI: Integer (2.0)"), std::string::npos);
    EXPECT_NE(so.find("ANGLE: Integer (5.0)"), std::string::npos);
    const std::string s = ogrinfo({"-al", "-q", set("chuki").string()});
    // The line feed after the text makes the match cover the whole value, so text with stray
    // characters or padding at its end would fail.
    for (const char* text : {"皇居", "日比谷公園", "丸の内", "品川駅", "高輪"})
        EXPECT_NE(s.find(std::string("ANNO (String) = ") + text + "\n"), std::string::npos) << text;
    // The second annotation of sheet 0905101: vertical, 90 degrees, at 1300 / 1400.
    const std::string one = ogrinfo({"-al", "-q", "-where", "ANNO = '日比谷公園'", set("chuki").string()});
    EXPECT_NE(one.find("FILEID (Integer) = 905101"), std::string::npos) << one;
    EXPECT_NE(one.find("TATEGAKI (Integer) = 1"), std::string::npos);
    EXPECT_NE(one.find("ANGLE (Integer) = 90"), std::string::npos);
    EXPECT_NE(one.find("HEIGHT (Integer) = 4"), std::string::npos);
    EXPECT_NE(one.find("POINT (-6600 -34700)"), std::string::npos) << one;
}

TEST_F(Dm10000Gdal, LinesKeepEveryPoint) {
    // The road of code 1 has 13 points on three coordinate lines.
    const std::string s =
        ogrinfo({"-al", "-q", "-where", "CODE = 1 AND FILEID = 905101", set("road").string()});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(s, m, std::regex("LINESTRING \\(([^)]*)\\)"))) << s;
    // The captured list, without its brackets, separates points by commas and the two coordinates
    // of a point by a space. Counting commas therefore counts points less one: 13 points give 12.
    const std::string pts = m[1];
    EXPECT_EQ(std::count(pts.begin(), pts.end(), ','), 12);
    EXPECT_EQ(pts.substr(0, pts.find(',')), "-7950 -35900");
    // The same line is in "all" as well, with the road layer code.
    const std::string all = ogrinfo({"-al", "-q", "-where", "LAYER = 21", set("all").string()});
    // Searching for the whole coordinate list as one string checks that the copy has the same
    // points in the same order, not just the same number of them.
    EXPECT_NE(all.find(pts), std::string::npos);
}

}  // namespace
}  // namespace grivlet
