// Shapefiles read back with GDAL's ogrinfo, feature by feature: a value is
// checked on the feature it belongs to, not found anywhere in a dump.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace grivlet::test::ogr {

struct Feature {
    std::map<std::string, std::string> fields;  // name -> value, UTF-8 as ogrinfo prints them
    std::string geometry;                       // WKT
};

// ogrinfo -ro [-q] args...; a failed run or an ERROR line fails the test.
std::string ogrinfo(const std::vector<std::string>& args, bool quiet = true);
// The features of ogrinfo's text output, in order.
std::vector<Feature> parse_features(const std::string& text);
// Every feature of the file.
std::vector<Feature> features(const std::filesystem::path& shp);
// The rows of an SQL query in the SQLite dialect; the table is the file's stem.
std::vector<Feature> sql(const std::filesystem::path& shp, const std::string& query);
// The one value of a one-row, one-column query ("" when there is none).
std::string sql_value(const std::filesystem::path& shp, const std::string& query);

}  // namespace grivlet::test::ogr
