// scripts/convert-parallel run locally with two jobs: the GeoPackage it joins
// from the groups holds the features of one run over all sheets, read back
// with ogrinfo; a group that does not convert makes the whole run fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/ogr_read.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Paths that a shell would take apart or run.
const char* const kAwkwardName = "in put $(touch pwned) 'q' ;`x`";

test::CommandResult recipe(std::vector<std::string> args) {
    std::vector<std::string> argv = {"bash", (test::source_dir() / "scripts" / "convert-parallel").string(), "--cli",
                                     test::cli_path().string(), "--jobs", "2"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_command(argv);
}

// A feature as one text: its fields sorted by name (numbers compared as
// numbers: the two formats print decimals differently) and its geometry.
std::string canonical(const test::ogr::Feature& f) {
    std::string s;
    for (const auto& [name, value] : f.fields) {
        char* end = nullptr;
        const double d = std::strtod(value.c_str(), &end);
        std::string v = value;
        if (!value.empty() && end && *end == '\0') {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.12g", d);
            v = buf;
        }
        s += name + "=" + v + "|";
    }
    return s + f.geometry;
}

std::vector<std::string> canonical_all(const std::vector<test::ogr::Feature>& features) {
    std::vector<std::string> out;
    for (const auto& f : features) out.push_back(canonical(f));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> shapefile_sets(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".shp") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The layer names ogrinfo lists ("1: name (type)").
std::vector<std::string> gpkg_layers(const fs::path& gpkg) {
    const std::string text = test::ogr::ogrinfo({gpkg.string()});
    static const std::regex layer(R"((?:^|\n)\d+: (.+) \()");
    std::vector<std::string> layers;
    for (std::sregex_iterator it(text.begin(), text.end(), layer), end; it != end; ++it) layers.push_back((*it)[1]);
    std::sort(layers.begin(), layers.end());
    return layers;
}

class ConvertParallel : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"parallel", "ogrinfo", "ogrmerge.py"})
            ASSERT_TRUE(test::have_program(tool)) << tool << " is missing: scripts/install-deps --test";
    }
};

TEST_F(ConvertParallel, JoinedSetsHoldTheFeaturesOfOneRun) {
    // The last case goes through GNU parallel's list of machines: ":" is this
    // machine, reached the way the others are.
    const struct {
        const char* id;
        const char* group_size;
        bool machine_list;
    } cases[] = {{"10000", "1", false}, {"dm", "2", false}, {"10000", "2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.machine_list ? " on a list of machines" : ""));
        TempDir dir;
        const fs::path in = dir / kAwkwardName;
        fs::create_directory(in);
        for (const auto& e : fs::directory_iterator(test::source_dir() / "samples" / c.id))
            fs::copy_file(e.path(), in / e.path().filename());

        const auto one = test::run_command({test::cli_path().string(), "convert", c.id, in.string(),
                                            (dir / "one").string(), "--quiet"});
        ASSERT_EQ(one.exit_code, 0) << one.err;
        const fs::path out = dir / "out; $(touch pwned2)";
        std::vector<std::string> args = {"--group-size", c.group_size, c.id, in.string(), out.string()};
        if (c.machine_list) {
            test::write_file(dir / "machines", "2/:\n");
            args.insert(args.begin(), {"--sshloginfile", (dir / "machines").string()});
        }
        const auto r = recipe(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_FALSE(fs::exists(dir / "pwned") || fs::exists(dir / "pwned2") || fs::exists("pwned") ||
                     fs::exists("pwned2"));
        EXPECT_TRUE(fs::is_directory(out / "groups" / "g00002"));  // the sheets were split

        const fs::path gpkg = out / (std::string(c.id) + ".gpkg");
        const auto sets = shapefile_sets(dir / "one");
        ASSERT_FALSE(sets.empty());
        EXPECT_EQ(gpkg_layers(gpkg), sets);
        for (const std::string& set : sets) {
            SCOPED_TRACE(set);
            const auto expected = canonical_all(test::ogr::features(dir / "one" / (set + ".shp")));
            const auto joined =
                canonical_all(test::ogr::parse_features(test::ogr::ogrinfo({gpkg.string(), set})));
            EXPECT_EQ(joined.size(), expected.size());
            EXPECT_EQ(joined, expected);
        }
    }
}

TEST_F(ConvertParallel, AGroupThatDoesNotConvertFailsTheRun) {
    TempDir dir;
    const fs::path out = dir / "out";
    // Layer 99 does not exist: every group is refused.
    const auto r = recipe({"--group-size", "2", "10000", (test::source_dir() / "samples" / "10000").string(),
                           out.string(), "--", "--layer", "99"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("g00001 did not convert (exit 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing joined"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out / "10000.gpkg"));

    // A second run into a folder that holds something is refused.
    EXPECT_EQ(recipe({"10000", (test::source_dir() / "samples" / "10000").string(), out.string()}).exit_code, 2);
}

TEST_F(ConvertParallel, AGroupWithProblemsKeepsAndNamesItsLog) {
    TempDir dir;
    const fs::path in = dir / "in";
    fs::create_directory(in);
    for (const auto& e : fs::directory_iterator(test::source_dir() / "samples" / "10000"))
        fs::copy_file(e.path(), in / e.path().filename());
    // Cut the last sheet before its last annotation record: its group logs a problem.
    const fs::path last = in / "MAP0903.DAT";
    std::string bytes = test::read_file(last);
    ASSERT_NE(bytes.rfind("E781"), std::string::npos);
    bytes.resize(bytes.rfind("E781"));
    test::write_file(last, bytes);
    const auto one = test::run_command({test::cli_path().string(), "convert", "10000", in.string(),
                                        (dir / "one").string(), "--quiet"});
    ASSERT_EQ(one.exit_code, 1) << "the cut sheet should log a problem";
    const auto r = recipe({"--group-size", "2", "10000", in.string(), (dir / "out").string()});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("g00002 converted with problems: " + (dir / "out" / "groups" / "g00002" / "errorlog.txt").string()),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(dir / "out" / "groups" / "g00002" / "errorlog.txt"));
    EXPECT_TRUE(fs::exists(dir / "out" / "10000.gpkg"));
}

}  // namespace
}  // namespace grivlet
