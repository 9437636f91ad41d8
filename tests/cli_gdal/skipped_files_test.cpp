// grivlet-cli names on stderr every file it passes over where the dialogs say
// nothing: a sheet file that cannot be read, a listed file without any sheet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/unreadable.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// As an unprivileged user when the tests run as root, so that a file of mode
// 000 cannot be read.
test::CommandResult cli_unprivileged(std::vector<std::string> args) {
    args.insert(args.begin(), test::cli_path().string());
    if (::geteuid() == 0) {
        if (!test::have_program("setpriv")) return {};
        args.insert(args.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    return test::run_command(args);
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(CliSkippedFiles, FolderWhoseOnlySheetCannotBeReadSaysSo) {
    for (const std::string id : {"jmc", "25000"}) {
        TempDir in;
        TempDir out;
        const std::string name = id == "jmc" ? "5339.dat" : "5339.mby";
        fs::copy_file(test::fixtures_dir() / "boundary" / id / name, in / name);
        test::make_unreadable(in / name);
        const auto r = cli_unprivileged({"convert", id, in.path().string(), out.path().string()});
        ASSERT_NE(r.exit_code, -1) << "setpriv is needed to run as another user";
        EXPECT_EQ(r.exit_code, 2) << id;
        EXPECT_TRUE(contains(r.err, "grivlet-cli: skipped " + (in / name).string() + ": cannot be read"))
            << id << ": " << r.err;
    }
}

TEST(CliSkippedFiles, ListedFileWithoutSheetIsNamedAlsoWhenQuiet) {
    TempDir in;
    TempDir out;
    fs::copy_file(test::fixtures_dir() / "boundary" / "jmc" / "5339.dat", in / "5339.dat");
    test::write_file(in / "5440.dat", "");
    const auto r = test::run_command({test::cli_path().string(), "convert", "jmc", in.path().string(),
                                      out.path().string(), "--quiet"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "grivlet-cli: skipped " + (in / "5440.dat").string() +
                         ": holds no sheet header: nothing was converted\n");
}

}  // namespace
}  // namespace grivlet
