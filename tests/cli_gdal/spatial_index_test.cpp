// The .qix beside every shapefile set of a conversion, and --no-index: GDAL
// uses each index for a spatial filter and finds what it finds without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A directory_iterator returns entries in an unspecified order, so the names are sorted before two
// folders are compared with ==. Only the top level is read, and a subfolder would be listed by its
// name like a file.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the value from byte at + 7 down to byte at, so the lowest address ends in the lowest bits
// whatever the byte order of the host. The at() call throws when the header is too short, so a
// truncated file ends the test instead of giving a random box.
double le_double(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = u << 8 | b.at(at + static_cast<std::size_t>(i));
    double d;
    // Copying the bits keeps the IEEE 754 pattern, where a plain conversion would turn the
    // integer's value into a double.
    std::memcpy(&d, &u, 8);
    return d;
}

struct Answer {
    std::set<std::string> features;
    bool used_index = false;
    double box_area = 0;
};

// The features (FID lines) ogrinfo lists for the middle part of the set's box.
Answer middle_query(const fs::path& shp, const std::vector<std::uint8_t>& header) {
    // A shapefile header keeps its bounding box at bytes 36 to 67 as four little-endian doubles:
    // xmin, ymin, xmax, ymax.
    const double x0 = le_double(header, 36), y0 = le_double(header, 44);
    const double x1 = le_double(header, 52), y1 = le_double(header, 60);
    const double w = x1 - x0, h = y1 - y0;
    // The filter cuts a quarter off each side, so a box from 0 to 8 is asked for 2 to 6. A filter
    // over the whole box would give an index nothing to leave out. The debug switch matters too:
    // the line that reveals index use is looked for in the error output.
    const auto r = test::run_command({"ogrinfo", "-ro", "-q", "--debug", "on", shp.string(), shp.stem().string(),
                                      "-spat", std::to_string(x0 + w / 4), std::to_string(y0 + h / 4),
                                      std::to_string(x1 - w / 4), std::to_string(y1 - h / 4)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Answer a;
    a.box_area = w * h;
    // Matches the head of a listed feature, such as "OGRFeature(road):12". Kept in a set, the
    // matches compare equal even if the index makes GDAL list them in another order.
    static const std::regex feature(R"(OGRFeature\([^)]*\):\d+)");
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), feature), end; it != end; ++it) a.features.insert(it->str());
    a.used_index = r.err.find("Used spatial index") != std::string::npos;
    return a;
}

TEST(CliSpatialIndex, EverySetGetsAnIndexThatGdalUsesUnlessLeftOut) {
    ASSERT_TRUE(test::have_program("ogrinfo"));
    TempDir dir;
    for (const char* id : {"10000", "dm"}) {
        SCOPED_TRACE(id);
        const fs::path in = test::source_dir() / "samples" / id;
        const fs::path with = dir / id / "with", without = dir / id / "without";
        fs::create_directories(dir / id);
        auto r = test::run_command({test::cli_path().string(), "convert", id, in.string(), with.string(), "--quiet"});
        // Exit codes 0 and 1 both let the test go on, and anything higher stops it with the
        // program's error text.
        ASSERT_LE(r.exit_code, 1) << r.err;
        r = test::run_command(
            {test::cli_path().string(), "convert", id, in.string(), without.string(), "--quiet", "--no-index"});
        ASSERT_LE(r.exit_code, 1) << r.err;

        // The same files but one .qix beside every .shp; the sets byte for byte the same.
        std::vector<std::string> expected = names_in(without);
        // Counting the sets keeps the loops from passing on an empty folder, since more than one
        // .shp is demanded below.
        int sets = 0;
        for (const std::string& name : names_in(without)) {
            if (fs::path(name).extension() != ".shp") continue;
            ++sets;
            expected.push_back(fs::path(name).stem().string() + ".qix");
            for (const char* ext : {".shp", ".shx"}) {
                const std::string file = fs::path(name).stem().string() + ext;
                EXPECT_TRUE(test::read_bytes(with / file) == test::read_bytes(without / file)) << file;
            }
        }
        // The .qix names were appended at the end, so the list needs sorting again to match the
        // order of names_in.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_in(with), expected);
        EXPECT_GT(sets, 1);

        for (const std::string& name : names_in(with)) {
            if (fs::path(name).extension() != ".shp") continue;
            SCOPED_TRACE(name);
            const auto header = test::read_bytes(with / name);
            // Both queries take their box from the same header, so a difference in the features
            // can only come from the files or the index.
            const Answer a = middle_query(with / name, header);
            const Answer b = middle_query(without / name, header);
            if (a.box_area > 0) {  // GDAL skips the index for a set of one place
                EXPECT_TRUE(a.used_index);
            }
            EXPECT_FALSE(b.used_index);
            EXPECT_EQ(a.features, b.features);
        }
    }
}

}  // namespace
}  // namespace grivlet
