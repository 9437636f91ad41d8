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
#include <numeric>
#include <regex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/converter_dialog.h"
#include "platform/host.h"
#include "support/test_support.h"
#include "writers/output_options.h"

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
// the files of the first, byte for byte. Returns the run of --jobs 1.
Converted expect_same_output(const std::string& id, const fs::path& in, std::vector<std::string> args,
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
    return one;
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
                      Generated{"dm", "large_dm_gen", {"IN", "3", "1.3"}, {}, {2, 3}}),  // sheets of several parts
    [](const ::testing::TestParamInfo<Generated>& info) {
        std::string name = std::string("id") + info.param.id;
        return name;
    });

// 1:2,500 sheets read folder group by folder group on the workers: a folder of
// many sheets, damaged so that the error log has lines from several sheets
// and layers (a missing attribute file, a polygon file that ends early, a
// sheet without its GYOUSEI.ARC), gives the same files and log with any jobs:
// from 4 jobs on, the groups are also written on lanes of their own.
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
    expect_same_output("2500", in, {}, {2, 3, 6, 16});
}

// ---- the XML editions: folders of several files -----------------------------------------

// The text of an XML sample with the whole part of every decimal number of its
// element text (not of its attributes) moved `shift` away from zero, so that
// copies of one sample give different records.
std::string shifted(const std::string& xml, int shift) {
    static const std::regex number(R"(([\s>])(-?)(\d+)\.(\d+)(?=[\s<]))");
    std::string out;
    auto last = xml.cbegin();
    for (std::sregex_iterator m(xml.begin(), xml.end(), number), end; m != end; ++m) {
        out.append(last, (*m)[0].first);
        // The sign stays: the whole part grows away from zero.
        const long whole = std::stol((*m)[3].str()) + shift;
        out += (*m)[1].str() + (*m)[2].str() + std::to_string(whole) + "." + (*m)[4].str();
        last = (*m)[0].second;
    }
    out.append(last, xml.cend());
    return out;
}

struct XmlFolder {
    const char* name;
    const char* id;
    // Sample files (under samples/) in folder order, written as f01.xml, f02.xml,
    // …; a leading '!' keeps only the first half of the copy: a file that is
    // not well-formed.
    std::vector<std::string> files;
};

void PrintTo(const XmlFolder& f, std::ostream* os) { *os << f.name; }

std::string copy_name(std::size_t k) { return (k < 9 ? "f0" : "f") + std::to_string(k + 1) + ".xml"; }

// Writes the folder; returns the names of the copies the run must log: the cut
// ones, and those from another sample folder than the first (another edition).
std::vector<std::string> write_xml_folder(const XmlFolder& f, const fs::path& in) {
    fs::create_directories(in);
    std::vector<std::string> logged;
    const std::string first_folder = fs::path(f.files.front()).parent_path().string();
    for (std::size_t k = 0; k < f.files.size(); ++k) {
        std::string file = f.files[k];
        const bool cut = file.front() == '!';
        if (cut) file.erase(0, 1);
        std::string xml = shifted(test::read_file(test::source_dir() / "samples" / file), static_cast<int>(k));
        if (cut) xml.resize(xml.size() / 2);
        test::write_file(in / copy_name(k), xml);
        if (cut || fs::path(file).parent_path().string() != first_folder) logged.push_back(copy_name(k));
    }
    return logged;
}

class JobsXmlFolders : public ::testing::TestWithParam<XmlFolder> {};

// Every output file the same with --jobs 1, 2 and 3; the cut file and the file
// of another edition are logged, each in its turn (file order).
TEST_P(JobsXmlFolders, SameBytesAsOneThreadAndEachBadFileLoggedInItsTurn) {
    const XmlFolder& f = GetParam();
    TempDir dir;
    const fs::path in = dir / "in";
    const std::vector<std::string> logged = write_xml_folder(f, in);
    const Converted one = expect_same_output(f.id, in, {}, {2, 3});
    EXPECT_EQ(one.exit_code, 1);
    const auto log = one.files.find("errorlog.txt");
    ASSERT_NE(log, one.files.end());
    std::size_t at = 0;
    for (const std::string& name : logged) {
        const std::size_t found = log->second.find(name, at);
        EXPECT_NE(found, std::string::npos) << name << " is not logged after the files before it";
        if (found != std::string::npos) at = found;
    }
    EXPECT_GT(one.files.size(), 3u) << "no set written";
}

const std::string k25000b = "25000b/533946.xml", k25000x = "25000x/sample.xml", k25000a = "25000a/marunouchi.xml",
                  k500 = "500/japan.xml", kTx1 = "25000tx/LC533945.xml", kTx2 = "25000tx.2/LC533946.xml",
                  kLu2 = "5000tx/LU09SHIBUYA.xml", kLu1 = "5000tx.1/LU09MEGURO.xml",
                  kRoads = "2500a/dorosen.xml", kBounds = "2500a/gyoseikai.xml";

INSTANTIATE_TEST_SUITE_P(
    Folders, JobsXmlFolders,
    ::testing::Values(XmlFolder{"sdf25k", "25000b", {k25000b, k25000b, "!" + k25000b, k25000b, k25000b}},
                      XmlFolder{"boundary25000x", "25000x", {k25000x, k25000x, "!" + k25000x, k25000x, k25000x}},
                      XmlFolder{"framework25000a", "25000a", {k25000a, k25000a, "!" + k25000a, k25000a, k25000a}},
                      XmlFolder{"general500", "500", {k500, k500, "!" + k500, k500, k500}},
                      XmlFolder{"dm2500a", "2500a", {kBounds, kRoads, "!" + kBounds, kRoads, kBounds}},
                      XmlFolder{"land_condition_edition1", "25000tx", {kTx1, kTx1, kTx2, "!" + kTx1, kTx1, kTx1}},
                      XmlFolder{"land_condition_edition2", "25000tx", {kTx2, kTx2, kTx1, "!" + kTx2, kTx2, kTx2}},
                      XmlFolder{"land_use_edition2", "5000tx", {kLu2, kLu2, kLu1, "!" + kLu2, kLu2, kLu2}},
                      XmlFolder{"land_use_edition1", "5000tx", {kLu1, kLu1, kLu2, "!" + kLu1, kLu1, kLu1}}),
    [](const ::testing::TestParamInfo<XmlFolder>& info) { return std::string(info.param.name); });

// The progress window of a conversion through the dialog model: every status,
// item and percentage it was given, in order.
std::vector<std::string> progress_of(const std::string& id, const fs::path& in, const fs::path& out, int jobs) {
    fs::remove_all(out);
    fs::create_directories(out);
    RecordingHost host;
    auto dlg = make_dialog(id, host);
    EXPECT_TRUE(dlg);
    if (!dlg) return {};
    dlg->set_settings(std::nullopt);
    EXPECT_TRUE(dlg->scan_folder(in));
    dlg->input_folder = in;
    std::vector<int> all(dlg->data_rows().size());
    std::iota(all.begin(), all.end(), 0);
    dlg->add(all);
    dlg->output_folder = out.string();
    OutputOptions options;
    options.jobs = jobs;
    const ScopedOutputOptions scoped(options);
    EXPECT_EQ(dlg->convert(), ConvertOutcome::kConverted);
    std::vector<std::string> said;
    for (const ProgressState& p : host.progress_updates) {
        // The bar restarts with every file (and layer): it never runs past the end.
        EXPECT_TRUE(p.bar >= 0 && p.bar <= 100) << p.percent_text << " (jobs " << jobs << ")";
        said.push_back(p.message + " | " + p.item + " | " + p.percent_text + " " + std::to_string(p.bar));
    }
    return said;
}

// The window moves the same way with several jobs as with one: the counters a
// file restarts (per file, per layer) are restarted in that file's turn.
TEST(JobsXmlProgress, SameWindowAsOneThread) {
    for (const XmlFolder& f : {XmlFolder{"sdf25k", "25000b", {k25000b, "!" + k25000b, k25000b, k25000b}},
                               XmlFolder{"general500", "500", {k500, k500, "!" + k500, k500}},
                               XmlFolder{"land_condition", "25000tx", {kTx1, kTx2, kTx1, kTx1}},
                               XmlFolder{"land_use", "5000tx", {kLu1, kLu1, kLu2, kLu1}}}) {
        SCOPED_TRACE(f.name);
        TempDir dir;
        write_xml_folder(f, dir / "in");
        const std::vector<std::string> one = progress_of(f.id, dir / "in", dir / "out", 1);
        EXPECT_GT(one.size(), 10u);
        EXPECT_EQ(progress_of(f.id, dir / "in", dir / "out", 3), one);
    }
}

}  // namespace
}  // namespace grivlet
