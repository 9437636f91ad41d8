// grivlet-cli: the commands, their output and the exit statuses of convert.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::run_command;
using test::TempDir;

// Runs the built program as a child process and checks its exit status, its two output streams
// and, for conversions, what is left on disk. cli() puts the program path in front of the
// arguments; the last test builds its own command lines, because it runs a copy of the program.
// The statuses expected of convert are 0 for a finished run, 1 for a run with logged problems, 2
// for a refusal and 3 when the error log cannot be created. Tests that write do so in a TempDir of
// their own, while the fixture folder they share is only read.
test::CommandResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), test::cli_path().string());
    return run_command(args);
}

// Shared input of the tests below, which rely on its two sheets, 0905101 and 0905102. A test that
// needs damaged input copies the folder first.
fs::path sheets() { return test::fixtures_dir() / "10000" / "set"; }

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(Cli, DatasetsAndDescribe) {
    auto r = cli({"datasets"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(contains(r.out, "10000\t数値地図10000(総合)\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "25000b\t"));
    // The tab ends the id column, so these letters inside a title would not count as a listed id.
    EXPECT_FALSE(contains(r.out, "sj\t"));

    r = cli({"describe", "10000"});
    EXPECT_EQ(r.exit_code, 0);
    // Number, label and default file name of a layer. The number is what --layer and --name take,
    // and the name becomes the file's, as in chuki.shp.
    EXPECT_TRUE(contains(r.out, "  1\t全ての線情報（ライン）\tall\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "  8\t注記（ポイント）\tchuki\n"));
    r = cli({"describe", "1KM"});  // ids ignore case, as the chooser's words do
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(contains(r.out, "sea\t海部\tskip=出力しない, zero=０で出力, nodata=-9999で出力\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "kind\t標高／平均標高\telev=標高, mean=平均標高\n"));
    r = cli({"describe", "dm"});
    EXPECT_TRUE(contains(r.out, "datum\t測地系\ttokyo=日本測地系, jgd2000=世界測地系\n")) << r.out;

    r = cli({"describe", "nothing"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(contains(r.err, "unknown data set: nothing"));
    // No command at all, and convert without its folders, end with the same status as an unknown
    // data set.
    EXPECT_EQ(cli({}).exit_code, 2);
    EXPECT_EQ(cli({"convert", "10000"}).exit_code, 2);
}

TEST(Cli, ScanPrintsTheSheetListAsTheDialogShowsIt) {
    auto r = cli({"scan", "10000", sheets().string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The whole output is compared, so row order, tabs and the two blanks between the corner pairs
    // count too.
    EXPECT_EQ(r.out,
              "図葉番号\t図葉名\t座標\n"
              "0905101\t試験北\t-8000 , -36000  -4000 , -33000\n"
              "0905102\t試験南\t-8000 , -39000  -4000 , -36000\n");
}

TEST(Cli, ConvertRefusals) {
    TempDir dir;
    fs::create_directory(dir / "empty");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string out = (dir / "out").string();
    // Each case has a single fault. For the output folder it is the missing parent "a": a missing
    // last level such as "out" is created by a run that goes ahead.
    const Case cases[] = {
        {{"convert", "10000", (dir / "empty").string(), out},
         "数値地図が見つかりません。正しいフォルダーを選択してください。\n"},
        {{"convert", "10000", sheets().string(), out, "--sheet", "0905199"}, "no sheet \"0905199\""},
        {{"convert", "10000", sheets().string(), out, "--layer", "9"}, "no layer 9 in data set 10000"},
        {{"convert", "10000", sheets().string(), out, "--layer", "x"}, "--layer needs a layer number"},
        {{"convert", "10000", sheets().string(), out, "--set", "sea=yes"}, "unknown option or value: sea=yes"},
        {{"convert", "10000", sheets().string(), (dir / "a" / "b").string()},
         "出力フォルダー見つからないか作成に失敗しました。\n別なフォルダーを選択して下さい。\n"},
        {{"convert", "10000", sheets().string(), out, "--bogus"}, "unknown argument: --bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = cli(c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The cases share "out", so one check after the loop shows that no refusal created it.
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(Cli, ConvertChosenSheetsLayersAndNamesWithoutTouchingSettings) {
    TempDir dir;
    // The child process inherits the environment, so this becomes its configuration folder. It has
    // to start empty for the check at the end to prove that nothing was saved.
    fs::create_directory(dir / "config");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    auto r = cli({"convert", "10000", sheets().string(), (dir / "out").string(), "--sheet", "0905102",
                  "--layer", "3", "--layer", "8", "--name", "8=注記", "--no-prj"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "シェープファイルへの変換が正常に終了しました\n");
    EXPECT_EQ(r.err, "");  // not a terminal: no progress line
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir / "out")) files.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorting goes by bytes, which puts the ASCII "road" names
    // before the UTF-8 ones.
    std::sort(files.begin(), files.end());
    // Five files for each chosen layer: layer 3 under its default name, layer 8 under the one
    // given, and no .prj for either.
    EXPECT_EQ(files, (std::vector<std::string>{"road.cpg", "road.dbf", "road.qix", "road.shp", "road.shx",
                                               "注記.cpg", "注記.dbf", "注記.qix", "注記.shp", "注記.shx"}));
    EXPECT_TRUE(fs::is_empty(dir / "config"));
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Cli, ConvertWithProblemsPrintsTheLog) {
    TempDir dir;
    fs::create_directory(dir / "in");
    for (const auto& e : fs::directory_iterator(sheets())) fs::copy_file(e.path(), dir / "in" / e.path().filename());
    // Cut the second sheet before its last annotation record.
    const fs::path cut = dir / "in" / "sheetb.dat";
    std::string bytes = test::read_file(cut);
    // Drops the last "E781" and all that follows. If the tag were absent, rfind would give npos
    // and resize would throw, so the test cannot go on with an uncut sheet.
    bytes.resize(bytes.rfind("E781"));
    test::write_file(cut, bytes);
    auto r = cli({"convert", "10000", (dir / "in").string(), (dir / "out").string(), "--quiet"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    // --quiet does not hold back the problems: the log text still goes to stderr, and nothing else
    // does.
    EXPECT_EQ(r.err, cut.string() + " ファイルのレコード数が足りません。\n");
    EXPECT_TRUE(fs::exists(dir / "out" / "errorlog.txt"));
    EXPECT_TRUE(fs::exists(dir / "out" / "chuki.shp"));  // the rest was converted
}

TEST(Cli, ErrorLogThatCannotBeCreated) {
    TempDir dir;
    // A folder of that name blocks the log even for root, whom file permissions would not stop.
    fs::create_directories(dir / "out" / "errorlog.txt");  // a folder where the log should go
    auto r = cli({"convert", "10000", sheets().string(), (dir / "out").string()});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_TRUE(contains(r.err, "the error log could not be created")) << r.err;
    // No layer set may exist either: the run has to end before it writes one.
    EXPECT_FALSE(fs::exists(dir / "out" / "all.shp"));
}

// GDAL is loaded from its module only for the GeoPackage and GeoTIFF outputs:
// the program does not link it, a shapefile run converts where no module can
// be loaded, and a GeoPackage run there is refused before anything is written.
// A copy of the program outside the build tree looks for the module where an
// installed one finds it: ../lib/grivlet/modules/ from its own folder.
TEST(Cli, GdalIsLoadedOnlyForTheFormatsThatNeedIt) {
    if (test::have_program("readelf")) {
        const auto r = run_command({"readelf", "-d", test::cli_path().string()});
        EXPECT_EQ(r.exit_code, 0);
        // Shows that readelf really listed the dependencies; without it, empty output would pass
        // the next check.
        EXPECT_TRUE(contains(r.out, "NEEDED")) << r.out;
        EXPECT_FALSE(contains(r.out, "libgdal")) << r.out;
    }
    TempDir dir;
    fs::create_directories(dir / "bin");
    const fs::path program = dir / "bin" / "grivlet-cli";
    fs::copy_file(test::cli_path(), program);
    const fs::path module = dir / "lib" / "grivlet" / "modules" / "libgrivlet-gdal.so";
    auto convert = [&](const std::string& out, const std::string& format) {
        return run_command({program.string(), "convert", "10000", sheets().string(), (dir / out).string(), "--quiet",
                            "--format", format});
    };
    struct Case {
        const char* what;
        const char* module_bytes;  // nullptr: no module
        const char* reason;
    };
    // The order matters: the file written for the second case stays in place, so the case without
    // a module has to come first.
    const Case cases[] = {
        {"no module", nullptr, "cannot open shared object file"},
        {"a file of its name that is no module", "not a library", "libgrivlet-gdal.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.module_bytes) {
            fs::create_directories(module.parent_path());
            test::write_file(module, c.module_bytes);
        }
        // Both formats run against the same module state, so the refusal and the working shapefile
        // run differ only in the format asked for.
        auto r = convert("gpkg", "gpkg");
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_TRUE(contains(r.err, "grivlet-cli: --format gpkg needs GDAL, which could not be loaded: ")) << r.err;
        EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
        EXPECT_FALSE(fs::exists(dir / "gpkg"));
        r = convert("shape", "shape");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(fs::exists(dir / "shape" / "road.shp"));
        // Cleared so that the next case's check for road.shp can only be met by its own run.
        fs::remove_all(dir / "shape");
    }
}

}  // namespace
}  // namespace grivlet
