// Sheets read in parallel change nothing: every sample folder and larger
// generated folders converted with --jobs 2 and --jobs 3 give exactly the files
// of --jobs 1, byte for byte (errorlog.txt included), and the same exit status.
// Every run writes into the same output path (moved aside afterwards), so
// that even a message naming an output file would compare equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Every file of a folder (names relative to it) and its bytes.
std::map<std::string, std::string> folder_files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = test::read_file(e.path());
    return files;
}

struct Converted {
    int exit_code = -1;
    std::map<std::string, std::string> files;
};

// grivlet-cli convert id in <dir>/out args --jobs n --quiet; the output folder
// is read and removed afterwards.
Converted convert(const std::string& id, const fs::path& in, const TempDir& dir, std::vector<std::string> args,
                  int jobs) {
    const fs::path out = dir / "out";
    fs::remove_all(out);
    std::vector<std::string> argv = {test::cli_path().string(), "convert", id, in.string(), out.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--jobs", std::to_string(jobs), "--quiet"});
    const auto r = test::run_command(argv);
    Converted c;
    c.exit_code = r.exit_code;
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << id << " --jobs " << jobs << ": " << r.err;
    if (fs::exists(out)) c.files = folder_files(out);
    fs::remove_all(out);
    return c;
}

// Converts with --jobs 1 and then with each of more_jobs; every run must give
// the files of the first, byte for byte.
void expect_same_output(const std::string& id, const fs::path& in, std::vector<std::string> args,
                        std::vector<int> more_jobs) {
    TempDir dir;
    const Converted one = convert(id, in, dir, args, 1);
    EXPECT_FALSE(one.files.empty()) << id << ": nothing written";
    for (const int jobs : more_jobs) {
        SCOPED_TRACE(id + " --jobs " + std::to_string(jobs));
        const Converted many = convert(id, in, dir, args, jobs);
        EXPECT_EQ(many.exit_code, one.exit_code);
        std::vector<std::string> names_one, names_many;
        for (const auto& [name, bytes] : one.files) names_one.push_back(name);
        for (const auto& [name, bytes] : many.files) names_many.push_back(name);
        EXPECT_EQ(names_many, names_one);
        for (const auto& [name, bytes] : one.files) {
            const auto it = many.files.find(name);
            if (it == many.files.end()) continue;
            EXPECT_TRUE(it->second == bytes) << name << " differs (" << it->second.size() << " bytes against "
                                             << bytes.size() << ")";
        }
    }
}

// The extra options of a sample (samples/<name>/convert-args, one line).
std::vector<std::string> sample_args(const fs::path& folder) {
    std::vector<std::string> args;
    std::ifstream in(folder / "convert-args");
    std::string line, word;
    if (std::getline(in, line)) {
        std::istringstream words(line);
        while (words >> word) args.push_back(word);
    }
    return args;
}

TEST(JobsSameOutput, EverySampleFolder) {
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(test::source_dir() / "samples"))
        if (e.is_directory()) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    ASSERT_GE(folders.size(), 20u);
    for (const fs::path& folder : folders) {
        const std::string name = folder.filename().string();
        const std::string id = name.substr(0, name.find('.'));
        expect_same_output(id, folder, sample_args(folder), {2, 3});
    }
}

// Runs <build>/generators/<name> args... (the generators of the large-input tests).
void generate(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), (test::binary_dir() / "generators" / name).string());
    const auto r = test::run_command(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
}

// Folders of many sheets, so that several are in flight at once.
struct Generated {
    const char* id;
    const char* generator;
    std::vector<std::string> args;  // after the generator's kind word; "IN" stands for the folder
    std::vector<std::string> convert_args;
    std::vector<int> more_jobs = {2};
};

void PrintTo(const Generated& g, std::ostream* os) { *os << g.id; }

class JobsGenerated : public ::testing::TestWithParam<Generated> {};

TEST_P(JobsGenerated, SameBytesAsOneThread) {
    const Generated& g = GetParam();
    TempDir dir;
    const fs::path in = dir / "in";
    std::vector<std::string> args = g.args;
    for (auto& a : args)
        if (a == "IN") a = in.string();
    generate(g.generator, args);
    expect_same_output(g.id, in, g.convert_args, g.more_jobs);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, JobsGenerated,
    ::testing::Values(Generated{"10000", "large_dm10000_gen", {"gen", "IN", "7", "96"}, {}, {2, 3}},
                      Generated{"200000", "large_boundary_gen", {"200000", "IN", "1"}, {}},
                      Generated{"25000", "large_boundary_gen", {"25000", "IN", "1"}, {"--set", "sea=no"}},
                      Generated{"jmc", "large_boundary_gen", {"jmc", "IN", "1"}, {}},
                      Generated{"250m", "large_mesh_gen", {"250m", "IN", "5"}, {}},
                      Generated{"5m", "large_mesh_gen", {"5m", "IN", "2", "2"}, {}},
                      Generated{"dm", "large_dm_gen", {"IN", "3", "0.3"}, {}}),
    [](const ::testing::TestParamInfo<Generated>& info) {
        std::string name = std::string("id") + info.param.id;
        return name;
    });

// 1:2,500 sheets read folder group by folder group on the workers: a folder of
// many sheets, damaged so that the error log has lines from several sheets
// and layers (a missing attribute file, a polygon file that ends early, a
// sheet without its GYOUSEI.ARC), gives the same files and log with any jobs.
TEST(JobsSameOutput, Dm2500SheetsWithProblems) {
    TempDir dir;
    const fs::path in = dir / "in";
    generate("large_dm2500_gen", {"gen", in.string(), "7", "300", "0"});
    std::vector<fs::path> sheets;
    for (const auto& e : fs::directory_iterator(in))
        if (e.is_directory()) sheets.push_back(e.path());
    std::sort(sheets.begin(), sheets.end());
    ASSERT_EQ(sheets.size(), 7u);
    ASSERT_TRUE(fs::remove(sheets[1] / "MIZU" / "MIZU.ATR"));
    const fs::path polygons = sheets[2] / "GAIKU" / "GAIKU.PGN";
    fs::resize_file(polygons, fs::file_size(polygons) / 2);
    ASSERT_TRUE(fs::remove(sheets[4] / "GYOUSEI" / "GYOUSEI.ARC"));

    const Converted one = convert("2500", in, dir, {}, 1);
    EXPECT_EQ(one.exit_code, 1);
    const auto log = one.files.find("errorlog.txt");
    ASSERT_NE(log, one.files.end());
    for (const fs::path& damaged : {sheets[1], sheets[2], sheets[4]})
        EXPECT_NE(log->second.find(damaged.filename().string()), std::string::npos) << damaged;
    expect_same_output("2500", in, {}, {2, 3});
}

}  // namespace
}  // namespace grivlet
