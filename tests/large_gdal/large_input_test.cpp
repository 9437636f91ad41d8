// Large inputs end to end, one case per converter family: the benchmark
// generators write a few megabytes (every reader's buffer is refilled many
// times, a DM sheet passes 2 MiB) and the totals of what they wrote; grivlet-cli
// converts the folder; GDAL reads the output back and its counts, sums,
// smallest and largest values must be the generator's. Nothing expected here
// comes from the converter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/ogr_read.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// ---- the generators' totals ---------------------------------------------------------------

class Totals {
public:
    explicit Totals(const fs::path& file) {
        std::ifstream in(file);
        std::string key;
        double v;
        while (in >> key >> v) values_[key] = v;
    }
    bool empty() const { return values_.empty(); }
    double operator[](const std::string& key) const {
        const auto it = values_.find(key);
        if (it == values_.end()) {
            ADD_FAILURE() << "the generator wrote no total " << key;
            return std::nan("");
        }
        return it->second;
    }

private:
    std::map<std::string, double> values_;
};

// Runs <build>/generators/<name> args... <totals file> and reads the totals.
Totals generate(const TempDir& dir, const std::string& name, std::vector<std::string> args) {
    const fs::path totals = dir / (name + ".totals");
    args.insert(args.begin(), (test::binary_dir() / "generators" / name).string());
    args.push_back(totals.string());
    const auto r = test::run_command(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Totals t(totals);
    EXPECT_FALSE(t.empty()) << totals;
    return t;
}

// grivlet-cli convert <id> in out [args] --quiet: succeeds without a log.
void convert(const std::string& id, const fs::path& in, const fs::path& out,
             std::vector<std::string> args = {}) {
    std::vector<std::string> argv = {test::cli_path().string(), "convert", id, in.string(), out.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--quiet");
    const auto r = test::run_command(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
}

// ---- reading back -------------------------------------------------------------------------

// The one row of an SQLite-dialect query on a shapefile, by column name.
class Row {
public:
    Row(const fs::path& shp, const std::string& columns) : shp_(shp) {
        const auto rows = test::ogr::sql(shp, "SELECT " + columns + " FROM \"" + shp.stem().string() + "\"");
        EXPECT_EQ(rows.size(), 1u) << shp;
        if (!rows.empty()) fields_ = rows[0].fields;
    }
    double operator[](const std::string& name) const {
        const auto it = fields_.find(name);
        if (it == fields_.end()) {
            if (!fields_.empty()) ADD_FAILURE() << shp_.filename() << ": no column " << name;
            return std::nan("");
        }
        return std::strtod(it->second.c_str(), nullptr);
    }

private:
    fs::path shp_;
    std::map<std::string, std::string> fields_;
};

// A count or a sum of whole numbers: exactly.
#define EXPECT_WHOLE(row, column, want) \
    EXPECT_EQ(static_cast<long long>((row)[column]), std::llround(want)) << (column)

// A real: ogrinfo prints 15 significant digits, and sums add in another order.
#define EXPECT_REAL(row, column, want) \
    EXPECT_NEAR((row)[column], (want), 1e-11 * std::max(1.0, std::fabs(want)) + 1e-9) << (column)

// The columns of a line or polygon set: count, points and bounds.
const char* const kShapeColumns =
    "COUNT(*) AS n, SUM(ST_NPoints(geometry)) AS points, MIN(MbrMinX(geometry)) AS x0, "
    "MAX(MbrMaxX(geometry)) AS x1, MIN(MbrMinY(geometry)) AS y0, MAX(MbrMaxY(geometry)) AS y1";
// The columns of a point set: count, sums and bounds.
const char* const kPointColumns =
    "COUNT(*) AS n, SUM(ST_X(geometry)) AS sx, SUM(ST_Y(geometry)) AS sy, MIN(ST_X(geometry)) AS x0, "
    "MAX(ST_X(geometry)) AS x1, MIN(ST_Y(geometry)) AS y0, MAX(ST_Y(geometry)) AS y1";

std::string with(const char* base, const std::string& more) { return std::string(base) + ", " + more; }

// Bounds of a set against the generator's ranges <axis>.<key> (min. and max.).
void expect_bounds(const Row& r, const Totals& t, const std::string& x, const std::string& y) {
    EXPECT_REAL(r, "x0", t["min." + x]);
    EXPECT_REAL(r, "x1", t["max." + x]);
    EXPECT_REAL(r, "y0", t["min." + y]);
    EXPECT_REAL(r, "y1", t["max." + y]);
}

// A point set of kPointColumns: its count (records.<key>), coordinate sums
// (sum.x.<key>, sum.y.<key>) and bounds (x.<key>, y.<key>).
void expect_points(const Row& r, const Totals& t, const std::string& key) {
    EXPECT_WHOLE(r, "n", t["records." + key]);
    EXPECT_REAL(r, "sx", t["sum.x." + key]);
    EXPECT_REAL(r, "sy", t["sum.y." + key]);
    expect_bounds(r, t, "x." + key, "y." + key);
}

class LargeInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::have_program("ogrinfo")) << "ogrinfo (GDAL) is not installed: scripts/install-deps";
        ASSERT_TRUE(test::have_program("gdalinfo")) << "gdalinfo (GDAL) is not installed: scripts/install-deps";
        ASSERT_TRUE(fs::exists(test::cli_path())) << test::cli_path();
    }
    TempDir dir;
    fs::path in() const { return dir / "in"; }
    fs::path out() const { return dir / "out"; }
    fs::path set(const std::string& name) const { return out() / (name + ".shp"); }
};

// ---- 1:10,000 -------------------------------------------------------------------------

TEST_F(LargeInput, Map10000TwoSheetsOfOneAndAHalfMegabytes) {
    const Totals t = generate(dir, "large_dm10000_gen", {"gen", in().string(), "2", "1536"});
    convert("10000", in(), out());

    // Line layers: 11 boundaries, 21 roads, 23 railways, 51 water; "all" has
    // them all (layer 41 goes nowhere).
    const std::vector<std::pair<std::string, std::vector<std::string>>> lines = {
        {"gyosei", {"11"}}, {"road", {"21"}}, {"tetsudo", {"23"}}, {"suibu", {"51"}},
        {"all", {"11", "21", "23", "51"}}};
    for (const auto& [name, layers] : lines) {
        SCOPED_TRACE(name);
        const Row r(set(name), with(kShapeColumns, "SUM(ST_Length(geometry)) AS length, SUM(FILEID) AS fileid"));
        double n = 0, points = 0, length = 0, fileid = 0;
        for (const auto& l : layers) {
            n += t["records." + l];
            points += t["vertices." + l];
            length += t["length." + l];
            fileid += t["sum.fileid." + l];
        }
        EXPECT_WHOLE(r, "n", n);
        EXPECT_WHOLE(r, "points", points);
        EXPECT_REAL(r, "length", length);
        EXPECT_WHOLE(r, "fileid", fileid);
        if (layers.size() == 1) expect_bounds(r, t, "x." + layers[0], "y." + layers[0]);
    }
    // Point layers: 35 building symbols, 73 reference points (ELEV in metres
    // from millimetres), 81 annotations.
    for (const auto& [name, layer] : std::vector<std::pair<std::string, std::string>>{
             {"tatemono", "35"}, {"kijun", "73"}, {"chuki", "81"}}) {
        SCOPED_TRACE(name);
        std::string more = "SUM(FILEID) AS fileid";
        if (layer == "73") more += ", SUM(ELEV) AS elev";
        if (layer == "81") more += ", SUM(HEIGHT) AS height, SUM(LENGTH(ANNO)) AS chars";
        const Row r(set(name), with(kPointColumns, more));
        expect_points(r, t, layer);
        EXPECT_WHOLE(r, "fileid", t["sum.fileid." + layer]);
        if (layer == "73") {
            EXPECT_REAL(r, "elev", t["sum.value.73"] / 1000);
        }
        if (layer == "81") {
            EXPECT_WHOLE(r, "height", t["sum.height.81"]);
            EXPECT_WHOLE(r, "chars", t["text.chars.81"]);
        }
    }
}

// ---- boundaries: 1:200,000, 1:25,000 and JMC -----------------------------------------------------

struct BoundaryCase {
    const char* id;
    const char* megabytes;  // the generator writes whole files until it has this much
};

void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.id << ", " << c.megabytes << " MB"; }

class LargeBoundary : public LargeInput, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(LargeBoundary, LinesPolygonsAndPointsOfEveryLayer) {
    const BoundaryCase& c = GetParam();
    const Totals t = generate(dir, "large_boundary_gen", {c.id, in().string(), c.megabytes});
    convert(c.id, in(), out());

    // Layer 1 (boundaries) and layer 5 (water), each as lines (l), polygons (p)
    // and representative points (a).
    for (const auto& [layer, name] : std::vector<std::pair<std::string, std::string>>{{"1", "gyosei"}, {"5", "mizu"}}) {
        SCOPED_TRACE(name);
        const Row l(set("l" + name), with(kShapeColumns, "SUM(LINECODE) AS code, SUM(LJISCODE) AS ljis, SUM(RJISCODE) AS rjis"));
        EXPECT_WHOLE(l, "n", t["lines." + layer]);
        EXPECT_WHOLE(l, "points", t["vertices." + layer]);
        expect_bounds(l, t, "lon." + layer, "lat." + layer);
        EXPECT_WHOLE(l, "code", t["sum.linecode." + layer]);
        EXPECT_WHOLE(l, "ljis", t["sum.ljis." + layer]);
        EXPECT_WHOLE(l, "rjis", t["sum.rjis." + layer]);

        const Row p(set("p" + name), with(kShapeColumns, "SUM(ST_Area(geometry)) AS area, SUM(JISCODE) AS jis"));
        EXPECT_WHOLE(p, "n", t["areas." + layer]);
        EXPECT_REAL(p, "area", t["area." + layer]);
        EXPECT_WHOLE(p, "jis", t["jis." + layer]);
        expect_bounds(p, t, "lon." + layer, "lat." + layer);

        const Row a(set("a" + name), with(kPointColumns, "SUM(JISCODE) AS jis"));
        EXPECT_WHOLE(a, "n", t["points." + layer]);
        EXPECT_REAL(a, "sx", t["sum.lon." + layer]);
        EXPECT_REAL(a, "sy", t["sum.lat." + layer]);
        EXPECT_WHOLE(a, "jis", t["jis." + layer]);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, LargeBoundary,
                         ::testing::Values(BoundaryCase{"200000", "2"}, BoundaryCase{"25000", "1"}),
                         [](const auto& info) { return std::string("Scale") + info.param.id; });

TEST_F(LargeInput, JmcLayersAreasAndAnnotations) {
    const Totals t = generate(dir, "large_boundary_gen", {"jmc", in().string(), "1"});
    convert("jmc", in(), out());

    // Layer 1 boundaries, 2 roads, 3 railways, 5 rivers; "all" has them all.
    // The boundary sets carry the JIS codes of both sides.
    const std::vector<std::pair<std::string, std::vector<std::string>>> lines = {
        {"gyosei", {"1"}}, {"road", {"2"}}, {"tetsudo", {"3"}}, {"kasen", {"5"}}, {"all", {"1", "2", "3", "5"}}};
    for (const auto& [name, layers] : lines) {
        SCOPED_TRACE(name);
        const bool jis = name == "gyosei" || name == "all";
        const Row r(set(name), with(kShapeColumns, std::string("SUM(LINECODE) AS code") +
                                                       (jis ? ", SUM(LJISCODE) AS ljis, SUM(RJISCODE) AS rjis" : "")));
        double n = 0, points = 0, code = 0, ljis = 0, rjis = 0;
        for (const auto& l : layers) {
            n += t["lines." + l];
            points += t["vertices." + l];
            code += t["sum.linecode." + l];
            ljis += t["sum.ljis." + l];
            rjis += t["sum.rjis." + l];
        }
        EXPECT_WHOLE(r, "n", n);
        EXPECT_WHOLE(r, "points", points);
        EXPECT_WHOLE(r, "code", code);
        if (jis) {
            EXPECT_WHOLE(r, "ljis", ljis);
            EXPECT_WHOLE(r, "rjis", rjis);
        }
        if (layers.size() == 1) expect_bounds(r, t, "lon." + layers[0], "lat." + layers[0]);
    }
    const Row p(set("gyoseipoly"), with(kShapeColumns, "SUM(ST_Area(geometry)) AS area, SUM(JISCODE) AS jis"));
    EXPECT_WHOLE(p, "n", t["areas.1"]);
    EXPECT_REAL(p, "area", t["area.1"]);
    EXPECT_WHOLE(p, "jis", t["jis.1"]);
    expect_bounds(p, t, "lon.1", "lat.1");

    const Row a(set("chuki"), kPointColumns);
    EXPECT_WHOLE(a, "n", t["points.notes"]);
    EXPECT_REAL(a, "sx", t["sum.lon.notes"]);
    EXPECT_REAL(a, "sy", t["sum.lat.notes"]);
}

// ---- meshes --------------------------------------------------------------------------------

TEST_F(LargeInput, Mesh250mFourSheetsOfPoints) {
    const Totals t = generate(dir, "large_mesh_gen", {"250m", in().string(), "4"});
    convert("250m", in(), out());
    // The sea (-9999) is left out; ELEV in metres from tenths.
    const Row r(set("mesh250"), with(kPointColumns, "SUM(ELEV) AS elev, MIN(ELEV) AS e0, MAX(ELEV) AS e1"));
    EXPECT_WHOLE(r, "n", t["land"]);
    EXPECT_REAL(r, "sx", t["sum.lon"]);
    EXPECT_REAL(r, "sy", t["sum.lat"]);
    expect_bounds(r, t, "lon", "lat");
    EXPECT_REAL(r, "elev", t["sum.tenths"] / 10);
    EXPECT_REAL(r, "e0", t["min.tenths"] / 10);
    EXPECT_REAL(r, "e1", t["max.tenths"] / 10);
}

// gdalinfo's statistics of a grid: "STATISTICS_<NAME>" metadata values.
std::map<std::string, double> grid_statistics(const fs::path& grid) {
    const auto r = test::run_command({"gdalinfo", "-stats", grid.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::map<std::string, double> stats;
    const std::regex item("STATISTICS_(\\w+)=([-0-9.eE+]+)");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), item); it != std::sregex_iterator(); ++it)
        stats[(*it)[1]] = std::strtod((*it)[2].str().c_str(), nullptr);
    const std::regex size("Size is (\\d+), (\\d+)");
    if (std::smatch m; std::regex_search(r.out, m, size)) {
        stats["COLS"] = std::stod(m[1]);
        stats["ROWS"] = std::stod(m[2]);
    }
    const std::regex corner("Upper Left\\s*\\(\\s*([-0-9.]+),\\s*([-0-9.]+)\\)");
    if (std::smatch m; std::regex_search(r.out, m, corner)) {
        stats["WEST"] = std::stod(m[1]);
        stats["NORTH"] = std::stod(m[2]);
    }
    const std::regex pixel("Pixel Size = \\(([-0-9.]+),");
    if (std::smatch m; std::regex_search(r.out, m, pixel)) stats["SPACING"] = std::stod(m[1]);
    return stats;
}

TEST_F(LargeInput, Mesh5mMosaicOfThreeByThreeSheetsToOneGrid) {
    const Totals t = generate(dir, "large_mesh_gen", {"5m", in().string(), "3", "3"});
    convert("5m", in(), out(), {"--set", "output=grid"});
    auto s = grid_statistics(out() / "mesh.asc");
    EXPECT_EQ(s["COLS"], t["cols"]);
    EXPECT_EQ(s["ROWS"], t["rows"]);
    EXPECT_EQ(s["WEST"], t["west"]);
    EXPECT_EQ(s["NORTH"], t["north"]);
    EXPECT_EQ(s["SPACING"], t["spacing"]);
    // The sea is the grid's no-data value: the statistics are of the land.
    // GDAL reads the grid as 32-bit floats: values agree to about 1e-7 of
    // themselves. One cell more or less moves the mean by some 1e-4, and
    // GDAL prints the valid share to two decimals.
    EXPECT_NEAR(s["MINIMUM"], t["min.tenths"] / 10, 1e-4);
    EXPECT_NEAR(s["MAXIMUM"], t["max.tenths"] / 10, 1e-4);
    EXPECT_NEAR(s["MEAN"], t["sum.tenths"] / 10 / t["land"], 1e-6);
    EXPECT_NEAR(s["VALID_PERCENT"], 100 * t["land"] / t["cells"], 0.005);
}

// ---- DM ------------------------------------------------------------------------------------
//
// Each sheet is over 2 MiB, so the line reader refills its buffer with the
// bytes of the next megabyte over the place of lines already handed out.

TEST_F(LargeInput, DmTwoSheetsOverTwoMebibytes) {
    const Totals t = generate(dir, "large_dm_gen", {in().string(), "2", "2.5"});
    convert("dm", in(), out());

    // Lines and polygons, every point of a record as it stands (an area's ring
    // closed by its first point where the data stops short of it).
    for (const std::string item : {"3001", "2102", "7102"}) {
        SCOPED_TRACE(item);
        std::string more = "SUM(CODE) AS code";
        if (item != "3001") more += ", SUM(ST_Length(geometry)) AS length, SUM(LFLAG) AS lflag";
        if (item == "7102") more += ", SUM(ELEV) AS elev";
        const Row r(set("dmdt" + item), with(kShapeColumns, more));
        EXPECT_WHOLE(r, "n", t["records." + item]);
        EXPECT_WHOLE(r, "points", t["vertices." + item]);
        EXPECT_WHOLE(r, "code", t["sum.code." + item]);
        expect_bounds(r, t, "x." + item, "y." + item);
        if (item != "3001") {
            EXPECT_REAL(r, "length", t["length." + item]);
            EXPECT_WHOLE(r, "lflag", t["sum.lflag." + item]);
        }
        if (item == "7102") {
            EXPECT_WHOLE(r, "elev", t["sum.value." + item]);
        }
    }
    // Points with heights.
    {
        const Row r(set("dmdt7305"), with(kPointColumns, "SUM(ZCOORD) AS z, SUM(ELEV) AS elev"));
        expect_points(r, t, "7305");
        EXPECT_REAL(r, "z", t["sum.z.7305"]);
        EXPECT_WHOLE(r, "elev", t["sum.value.7305"]);
    }
    // Directions: at the first point, the angle to the second.
    {
        const Row r(set("dmdt3506"), with(kPointColumns, "SUM(DIRECTION) AS direction, SUM(ANGLE) AS angle"));
        expect_points(r, t, "3506");
        EXPECT_REAL(r, "direction", t["sum.direction.3506"]);
        EXPECT_REAL(r, "angle", t["sum.angle.3506"]);
    }
    // Annotations.
    {
        const Row r(set("dmdt8107"), with(kPointColumns, "SUM(ANGLE) AS angle, SUM(LENGTH(STRING)) AS chars"));
        expect_points(r, t, "8107");
        EXPECT_WHOLE(r, "angle", t["sum.angle.8107"]);
        EXPECT_WHOLE(r, "chars", t["text.chars.8107"]);
    }
}

// ---- 1:25,000 spatial data framework, JPGIS edition ----------------------------------------

TEST_F(LargeInput, Sdf25kSheetOfThreeMegabytes) {
    const Totals t = generate(dir, "large_sdf25k_gen", {in().string(), "3"});
    convert("25000b", in(), out());

    const Row roads(set("dourokukan"), with(kShapeColumns, "SUM(KOKUBANGO) AS numbers"));
    EXPECT_WHOLE(roads, "n", t["records.dourokukan"]);
    EXPECT_WHOLE(roads, "points", t["positions.dourokukan"]);
    EXPECT_WHOLE(roads, "numbers", t["sum.KOKUBANGO"]);
    expect_bounds(roads, t, "x.dourokukan", "y.dourokukan");

    expect_points(Row(set("dourosetten"), kPointColumns), t, "dourosetten");
    const Row mesh(set("meshhyoko"), with(kPointColumns, "SUM(HYOKO) AS hyoko"));
    expect_points(mesh, t, "meshhyoko");
    EXPECT_REAL(mesh, "hyoko", t["sum.HYOKO"]);

    const Row water(set("suiiki"), with(kShapeColumns, "SUM(ST_Area(geometry)) AS area"));
    EXPECT_WHOLE(water, "n", t["records.suiiki"]);
    EXPECT_WHOLE(water, "points", t["positions.suiiki"]);
    EXPECT_REAL(water, "area", t["area.suiiki"]);

    for (const char* table : {"hashi", "tonneru"}) {
        const Row r(out() / (std::string(table) + ".dbf"), "COUNT(*) AS n");
        EXPECT_WHOLE(r, "n", t[std::string("records.") + table]);
    }
}

}  // namespace
}  // namespace grivlet
