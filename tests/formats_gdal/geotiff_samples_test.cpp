// The grid samples converted twice, into ASCII grids and with --format gtiff,
// and the GeoTIFFs read back with GDAL: size, geotransform, CRS, no-data
// value, tiling, DEFLATE, the sample type, and every cell equal to the ASCII
// grid's value. A run that cannot write leaves no GeoTIFF and no GeoPackage
// under the final name and ends with problems.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "formats_gdal/formats_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using namespace test::formats;
using test::TempDir;

std::string gdalinfo_json(const fs::path& p) {
    const auto r = test::run_command({"gdalinfo", "-json", p.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "ERROR")) << r.err;
    return r.out;
}

// The text of a JSON member's value up to the next "]" or ",": enough for
// the flat members compared here.
std::string member(const std::string& json, const std::string& name) {
    std::smatch m;
    const std::regex re("\"" + name + "\":\\s*(\\[[^\\]]*\\]|[^,}\\n]*)");
    if (!std::regex_search(json, m, re)) return "";
    return std::regex_replace(std::string(m[1]), std::regex("\\s+"), "");
}

// The cell values of an ASCII grid (header lines skipped), as floats.
std::vector<float> cells(const fs::path& asc) {
    std::istringstream in(test::read_file(asc));
    std::vector<float> out;
    std::string word;
    while (in >> word) {
        if (std::isalpha(static_cast<unsigned char>(word[0]))) {
            in >> word;  // the header value
            continue;
        }
        out.push_back(std::strtof(word.c_str(), nullptr));
    }
    return out;
}

struct GridCase {
    const char* sample;
    const char* type;  // GDAL's name of the sample type
};

TEST(GeoTiffSamples, GridsMatchTheAsciiGrids) {
    const GridCase cases[] = {{"5m", "Float32"}, {"10mv", "Float32"}, {"10m", "Int32"}};
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.sample);
        Sample s;
        for (const Sample& x : samples())
            if (x.name == c.sample) s = x;
        ASSERT_EQ(s.name, c.sample);
        TempDir dir;
        ASSERT_EQ(convert(s, dir / "asc", {"--set", "output=grid"}).exit_code, 0);
        const auto r = convert(s, dir / "tif", {"--set", "output=grid", "--format", "gtiff"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        int grids = 0;
        for (const auto& e : fs::directory_iterator(dir / "asc")) {
            if (e.path().extension() != ".asc") continue;
            ++grids;
            const fs::path tif = dir / "tif" / e.path().filename().replace_extension(".tif");
            SCOPED_TRACE(tif.filename().string());
            ASSERT_TRUE(fs::exists(tif));
            EXPECT_FALSE(fs::exists(fs::path(tif).replace_extension(".asc")));
            EXPECT_FALSE(fs::exists(fs::path(tif).replace_extension(".prj")));

            const std::string ascii = gdalinfo_json(e.path());
            const std::string tiff = gdalinfo_json(tif);
            EXPECT_EQ(member(tiff, "size"), member(ascii, "size"));
            EXPECT_EQ(member(tiff, "geoTransform"), member(ascii, "geoTransform"));
            EXPECT_EQ(member(tiff, "noDataValue"), member(ascii, "noDataValue"));
            EXPECT_EQ(member(tiff, "block"), "[256,256]");
            EXPECT_EQ(member(tiff, "COMPRESSION"), "\"DEFLATE\"");
            EXPECT_TRUE(contains(std::regex_replace(tiff, std::regex("\\s+"), ""),
                                 std::string("\"type\":\"") + c.type + "\""));
            const fs::path prj = fs::path(e.path()).replace_extension(".prj");
            ASSERT_TRUE(fs::exists(prj));
            const int code = epsg_of_prj(test::read_file(prj));
            ASSERT_NE(code, 0);
            EXPECT_TRUE(contains(tiff, "ID[\\\"EPSG\\\"," + std::to_string(code) + "]]")) << tiff;

            // Every cell: GDAL's own ASCII grid of the GeoTIFF, with digits
            // enough for any float, against ours.
            const fs::path back = dir / "back.asc";
            const auto t = test::run_command(
                {"gdal_translate", "-q", "-of", "AAIGrid", "-co", "SIGNIFICANT_DIGITS=9", tif.string(), back.string()});
            ASSERT_EQ(t.exit_code, 0) << t.err;
            const auto want = cells(e.path()), have = cells(back);
            ASSERT_EQ(have.size(), want.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < want.size(); ++i) differ += have[i] != want[i];
            EXPECT_EQ(differ, 0u);
        }
        EXPECT_GT(grids, 0);
    }
}

// A file-size limit in the child makes every write past it fail as on a full
// disk: the run ends with problems and leaves nothing under a final name.
TEST(FormatFailures, AFailedWriteEndsWithProblemsAndLeavesNoFile) {
    struct Case {
        const char* sample;
        const char* format;
        const char* file;
    };
    const Case cases[] = {{"25000", "gpkg", "25000.gpkg"}, {"dm", "gpkg", "dm.gpkg"}, {"5m", "gtiff", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.format);
        Sample s;
        for (const Sample& x : samples())
            if (x.name == c.sample) s = x;
        TempDir dir;
        test::CommandResult r;
        {
            // Smaller than any GeoPackage (its empty tables alone are larger)
            // and than the sample's GeoTIFF; the error log fits.
            test::FileSizeLimit full_disk(4096);
            r = convert(s, dir / "out", {"--format", c.format});
        }
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, "の書き込みに失敗しました。") || contains(r.err, "が作成できません。")) << r.err;
        ASSERT_TRUE(fs::exists(dir / "out" / "errorlog.txt"));
        for (const auto& e : fs::directory_iterator(dir / "out")) {
            const std::string name = e.path().filename().string();
            EXPECT_NE(name[0], '.') << "temporary left: " << name;
            EXPECT_NE(e.path().extension(), ".gpkg") << name;
            EXPECT_NE(e.path().extension(), ".tif") << name;
        }
        if (c.file) {
            EXPECT_FALSE(fs::exists(dir / "out" / c.file));
        } else {  // the log names the grid file the run was writing
            EXPECT_TRUE(contains(r.err, ".tif ")) << r.err;
            EXPECT_FALSE(contains(r.err, ".asc")) << r.err;
        }
    }
}

}  // namespace
}  // namespace grivlet
