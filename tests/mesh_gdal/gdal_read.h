// Reading mesh outputs back with GDAL's command-line tools (ogrinfo,
// gdalinfo, gdallocationinfo): readers no one here wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace grivlet::test::gdal {

inline bool available() {
    return have_program("ogrinfo") && have_program("gdalinfo") && have_program("gdallocationinfo");
}

// GTEST_SKIP returns from the enclosing function, so expand this directly in a test body, before
// any conversion is run; a helper that returns a value cannot use it.
#define GRIVLET_REQUIRE_GDAL()                                          \
    if (!::grivlet::test::gdal::available()) GTEST_SKIP() << "GDAL tools not installed"

// ---- vectors ---------------------------------------------------------------------------

inline std::string ogr_summary(const std::filesystem::path& shp) {
    const auto r = run_command({"ogrinfo", "-ro", "-so", "-al", shp.string()});
    // EXPECT, not ASSERT: a fatal assertion needs a void function, and these readers return
    // values. After a failure the parsing still runs on whatever was printed.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

// Takes the number from the summary's "Feature Count" line. If that line is missing the result is
// -1, which no real count can equal.
inline long ogr_count(const std::filesystem::path& shp) {
    const std::string s = ogr_summary(shp);
    std::smatch m;
    if (!std::regex_search(s, m, std::regex("Feature Count: (\\d+)"))) return -1;
    return std::stol(m[1]);
}

struct Feature {
    std::map<std::string, std::string> fields;  // name -> value text as ogrinfo prints it
    double x = 0;
    double y = 0;
    bool found = false;
};

// Record numbers in a shapefile start at 0, so fid follows the order in which the points were
// written. If no POINT line is printed, found stays false and x and y stay 0.
inline Feature ogr_feature(const std::filesystem::path& shp, long fid) {
    Feature f;
    const auto r = run_command({"ogrinfo", "-ro", "-al", "-q", "-fid", std::to_string(fid), shp.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    // A line like "  CODE (Integer) = 1" becomes fields["CODE"] = "1". The value stays text, so
    // tests can check the printed decimals too.
    const std::regex field("^\\s+(\\w+) \\([^)]*\\) = (.*)$");
    const std::regex point("POINT \\(([-0-9.e+]+) ([-0-9.e+]+)\\)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, field)) f.fields[m[1]] = m[2];
        if (std::regex_search(line, m, point)) {
            f.x = std::stod(m[1]);
            f.y = std::stod(m[2]);
            f.found = true;
        }
    }
    return f;
}

// One value of an SQL query (OGR SQL or SQLite dialect) on the layer.
inline std::string ogr_sql(const std::filesystem::path& shp, const std::string& sql,
                           bool sqlite = false) {
    std::vector<std::string> argv = {"ogrinfo", "-ro", "-q"};
    if (sqlite) {
        argv.push_back("-dialect");
        argv.push_back("sqlite");
    }
    argv.push_back("-sql");
    argv.push_back(sql);
    argv.push_back(shp.string());
    const auto r = run_command(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::smatch m;
    // Takes the first "(type) = value" in the output; the dot stops at the line end, so later
    // columns or rows are ignored. No match gives an empty string, distinct from a count of "0".
    if (std::regex_search(r.out, m, std::regex("\\) = (.*)"))) return m[1];
    return "";
}

// ---- rasters ------------------------------------------------------------------------------

struct Grid {
    int cols = 0;
    int rows = 0;
    std::vector<double> transform;  // x0, dx, 0, y0, 0, -dy
    std::string nodata;             // as gdalinfo -json prints it
    std::string wkt;
    std::string driver;
    std::string json;
};

inline Grid grid_info(const std::filesystem::path& p) {
    Grid g;
    const auto r = run_command({"gdalinfo", "-json", p.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    g.json = r.out;
    std::smatch m;
    if (std::regex_search(r.out, m, std::regex("\"size\":\\s*\\[\\s*(\\d+),\\s*(\\d+)"))) {
        g.cols = std::stoi(m[1]);
        g.rows = std::stoi(m[2]);
    }
    // If the key is missing, transform stays empty, so check its size before indexing. stod skips
    // the blanks and line breaks that the JSON may put before each number.
    if (std::regex_search(r.out, m, std::regex("\"geoTransform\":\\s*\\[([^\\]]*)\\]"))) {
        std::string list = m[1];
        std::stringstream ss(list);
        std::string item;
        while (std::getline(ss, item, ',')) g.transform.push_back(std::stod(item));
    }
    if (std::regex_search(r.out, m, std::regex("\"noDataValue\":\\s*([-0-9.eE+]+)"))) g.nodata = m[1];
    if (std::regex_search(r.out, m, std::regex("\"driverShortName\":\\s*\"(\\w+)\""))) g.driver = m[1];
    // Steps over backslash pairs, so the escaped quotes inside the WKT do not end the match. The
    // escapes are kept as they are in g.wkt; search it for plain words or numbers.
    if (std::regex_search(r.out, m, std::regex("\"wkt\":\\s*\"((?:[^\"\\\\]|\\\\.)*)\"")))
        g.wkt = m[1];
    return g;
}

// The value of the cell at column px and row py (0 = north) as gdallocationinfo reads it.
inline double cell(const std::filesystem::path& p, int px, int py) {
    const auto r = run_command({"gdallocationinfo", "-valonly", p.string(), std::to_string(px),
                                std::to_string(py)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // strtod ignores the trailing line break; output without a number reads as 0.
    return std::strtod(r.out.c_str(), nullptr);
}

}  // namespace grivlet::test::gdal
