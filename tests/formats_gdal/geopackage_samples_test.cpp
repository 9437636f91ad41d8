// Every bundled sample converted twice, into shapefiles and with --format gpkg
// into one GeoPackage, and both read back with GDAL's ogrinfo: the same sets
// as layers, the same features in order with the same values and geometry,
// the field names and types, text in UTF-8, and the CRS as an EPSG code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "formats_gdal/formats_support.h"
#include "support/ogr_read.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using namespace test::formats;
using test::TempDir;

// "POLYGON ((...))" as the multipolygon of one polygon that the GeoPackage
// layer holds; other geometry as it is.
std::string as_layer_geometry(const std::string& wkt) {
    if (wkt.rfind("POLYGON (", 0) == 0) return "MULTIPOLYGON (" + wkt.substr(8) + ")";
    return wkt;
}

struct FieldType {
    std::string type;
    std::string width;
};

// The schema lines of ogrinfo -so: "NAME: String (10.0)".
std::map<std::string, FieldType> schema(const std::string& so) {
    std::map<std::string, FieldType> out;
    static const std::regex line("^([^ :][^:]*): (String|Integer|Integer64|Real) \\((\\d+)\\.(\\d+)\\)$");
    std::istringstream in(so);
    std::string l;
    std::smatch m;
    while (std::getline(in, l))
        if (std::regex_match(l, m, line)) out[m[1]] = {m[2], m[3]};
    return out;
}

bool both_numbers(const std::string& a, const std::string& b, double& x, double& y) {
    char* end_a = nullptr;
    char* end_b = nullptr;
    x = std::strtod(a.c_str(), &end_a);
    y = std::strtod(b.c_str(), &end_b);
    return !a.empty() && !b.empty() && *end_a == '\0' && *end_b == '\0';
}

bool has_non_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

// The sets a shapefile run wrote: every .shp, and every .dbf without one.
std::vector<fs::path> sets_of(const fs::path& folder) {
    std::vector<fs::path> sets;
    if (!fs::exists(folder)) return sets;
    for (const auto& e : fs::directory_iterator(folder)) {
        const fs::path p = e.path();
        if (p.extension() == ".shp") sets.push_back(p);
        if (p.extension() == ".dbf" && !fs::exists(fs::path(p).replace_extension(".shp"))) sets.push_back(p);
    }
    std::sort(sets.begin(), sets.end());
    return sets;
}

// ogrinfo's text of every layer of a data source (all features), by layer
// name: one run of ogrinfo for a whole folder or GeoPackage.
std::map<std::string, std::string> layer_texts(const fs::path& source) {
    const std::string text = test::ogr::ogrinfo({"-al", source.string()}, false);
    std::map<std::string, std::string> out;
    std::string* current = nullptr;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        if (l.rfind("Layer name: ", 0) == 0) current = &out[l.substr(12)];
        if (current) *current += l + "\n";
    }
    return out;
}

void compare_set(const fs::path& set, const std::string& shape_so, const std::string& layer_so,
                 int& non_ascii_values) {
    const std::string layer = set.stem().string();
    SCOPED_TRACE(layer);
    // Fields: the same names and types; strings keep their width.
    const auto shape_fields = schema(shape_so), layer_fields = schema(layer_so);
    ASSERT_EQ(shape_fields.size(), layer_fields.size()) << layer_so;
    for (const auto& [name, t] : shape_fields) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(layer_fields.count(name)) << layer_so;
        EXPECT_EQ(layer_fields.at(name).type, t.type);
        if (t.type == "String") {
            EXPECT_EQ(layer_fields.at(name).width, t.width);
        }
    }

    // CRS: the EPSG code of the set's projection file; none without one.
    const fs::path prj = fs::path(set).replace_extension(".prj");
    if (set.extension() == ".shp" && fs::exists(prj)) {
        const int code = epsg_of_prj(test::read_file(prj));
        ASSERT_NE(code, 0) << test::read_file(prj);
        EXPECT_TRUE(contains(layer_so, "ID[\"EPSG\"," + std::to_string(code) + "]]")) << layer_so;
    } else if (set.extension() == ".shp") {
        EXPECT_TRUE(contains(layer_so, "Layer SRS WKT:\n(unknown)")) << layer_so;
    }

    // Features in order: values and geometry.
    const auto expected = test::ogr::parse_features(shape_so);
    const auto got = test::ogr::parse_features(layer_so);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("feature " + std::to_string(i));
        EXPECT_EQ(got[i].geometry, as_layer_geometry(expected[i].geometry));
        ASSERT_EQ(got[i].fields.size(), expected[i].fields.size());
        for (const auto& [name, value] : expected[i].fields) {
            const auto at = got[i].fields.find(name);
            ASSERT_NE(at, got[i].fields.end()) << name;
            double x, y;
            if (shape_fields.count(name) && shape_fields.at(name).type == "Real" && both_numbers(value, at->second, x, y))
                EXPECT_EQ(x, y) << name << ": " << value << " / " << at->second;
            else
                EXPECT_EQ(at->second, value) << name;
            if (has_non_ascii(at->second)) ++non_ascii_values;
        }
    }
}

TEST(GeoPackageSamples, EverySampleHoldsTheSetsOfTheShapefileRun) {
    int non_ascii_values = 0;
    int layers = 0;
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        TempDir dir;
        const auto shape = convert(s, dir / "shape", {});
        // Many jobs whatever the machine: every layer of the run goes into one
        // GDAL dataset, which must be written from one thread at a time.
        const auto gpkg = convert(s, dir / "gpkg", {"--format", "gpkg", "--jobs", "8"});
        ASSERT_EQ(gpkg.exit_code, shape.exit_code) << gpkg.out << gpkg.err;
        const auto sets = sets_of(dir / "shape");
        const fs::path file = dir / "gpkg" / (s.id + ".gpkg");
        // No shapefile set in the gpkg run's folder, nothing temporary left.
        if (fs::exists(dir / "gpkg"))
            for (const auto& e : fs::directory_iterator(dir / "gpkg")) {
                EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
                EXPECT_NE(e.path().extension(), ".shp") << e.path();
                EXPECT_NE(e.path().extension(), ".dbf") << e.path();
            }
        if (sets.empty()) {
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        ASSERT_TRUE(fs::exists(file));
        std::set<std::string> names;
        for (const auto& set : sets) names.insert(set.stem().string());
        const auto shape_layers = layer_texts(dir / "shape");
        const auto gpkg_layers = layer_texts(file);
        std::set<std::string> layer_names;
        for (const auto& [name, text] : gpkg_layers) layer_names.insert(name);
        EXPECT_EQ(layer_names, names);
        for (const auto& set : sets) {
            const std::string name = set.stem().string();
            ASSERT_TRUE(shape_layers.count(name) && gpkg_layers.count(name)) << name;
            compare_set(set, shape_layers.at(name), gpkg_layers.at(name), non_ascii_values);
            ++layers;
        }
    }
    // The samples carry Japanese names: they arrive as UTF-8 (the shapefile
    // side is decoded from CP932 by GDAL through the .cpg).
    EXPECT_GT(non_ascii_values, 0);
    EXPECT_GT(layers, 20);
}

}  // namespace
}  // namespace grivlet
