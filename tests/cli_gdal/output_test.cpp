// grivlet-cli and the output side of a run: a full disk, a second run into a
// locked folder, an interrupted run, a planted link, values that do not fit
// their field, and names that CP932 cannot hold. Every set left behind is
// read back by GDAL.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The id serves twice in these tests: as the data set given to convert and as the name of its
// sample folder.
fs::path sample(const std::string& id) { return test::source_dir() / "samples" / id; }

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Takes over fd and closes it. It reads up to end of file, which comes only when the last write
// end of the pipe is closed, so it normally returns when the program ends. A read broken off by a
// signal is retried, and the n > 0 test keeps its -1 from being used as a length.
std::string drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) s.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return s;
}

// grivlet-cli started with its output on pipes; file_limit > 0: no file it
// writes may grow past that many bytes (a full disk, as the program sees it:
// writes fail with EFBIG; SIGXFSZ is ignored so that the program goes on).
struct Child {
    // The -1 values stand for a program that was not started. Otherwise the struct holds a running
    // process and two read ends, which finish_cli reaps and closes, so a Child goes to finish_cli
    // once.
    pid_t pid = -1;
    int out = -1, err = -1;
};

Child start_cli(const std::vector<std::string>& args, rlim_t file_limit = 0) {
    std::vector<std::string> argv = {test::cli_path().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, so argv must not change after this. execv
    // needs the null pointer at the end.
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    // In each pipe the program writes to end 1 and the test reads from end 0. Everything in the
    // child's branch happens before execv, so it prepares the program's surroundings without
    // changing those of the test.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        std::signal(SIGINT, SIG_DFL);  // a background runner may have them ignored
        std::signal(SIGTERM, SIG_DFL);
        // With empty input the program cannot wait for someone to type.
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        if (file_limit > 0) {
            // Both the ignored signal and the limit outlast execv, so they hold in the program
            // itself.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{file_limit, file_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends are closed by now. If it still held one, drain would wait for an end
    // of file that could not come.
    return {pid, out[0], err[0]};
}

test::CommandResult finish_cli(Child c) {
    test::CommandResult r;
    std::string err;
    // Both pipes are emptied at the same time. Read one after the other, a program that filled the
    // second pipe would block while the test still waited for the first to end. The wait for the
    // process comes last for the same reason.
    std::thread t([&] { err = drain(c.err); });
    r.out = drain(c.out);
    t.join();
    r.err = err;
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    // Death by a signal is given as 128 plus its number, as shells do: SIGINT, 2, becomes 130. A
    // program that catches the signal and exits with 130 itself looks the same.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

test::CommandResult cli(const std::vector<std::string>& args, rlim_t file_limit = 0) {
    return finish_cli(start_cli(args, file_limit));
}

// Sorted, so that two listings can be compared directly. A folder that does not exist makes the
// iterator throw, so comparing with an empty list also requires the folder to be there.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Lowest byte first, as in the .dbf row count. The top byte is cast before the shift because it
// would otherwise be shifted as a signed int. The caller checks that four bytes are there.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Highest byte first, as in the length field of .shp and .shx headers.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// Every file in folder is whole: no temporary left, no empty file, headers
// that agree with the bytes, and GDAL reads every set and grid.
void expect_only_whole_files(const fs::path& folder) {
    for (const std::string& name : names_in(folder)) {
        SCOPED_TRACE(name);
        const fs::path p = folder / name;
        // Temporaries begin with a dot, such as the .mesh.asc. name that the interruption test
        // waits for.
        EXPECT_NE(name[0], '.') << "temporary file left";
        const auto bytes = test::read_bytes(p);
        EXPECT_FALSE(bytes.empty());
        const std::string ext = p.extension().string();
        if (ext == ".dbf" && bytes.size() >= 32) {
            // The .dbf header has the row count at byte 4, its own length at 8 and the record
            // length at 10. A header of 97 bytes with 3 rows of 20 gives 97 + 60 + 1 = 158, the
            // last byte being the end-of-file mark.
            const std::size_t rows = le32(bytes, 4);
            const std::size_t header = bytes[8] | bytes[9] << 8, record = bytes[10] | bytes[11] << 8;
            EXPECT_EQ(bytes.size(), header + rows * record + 1);
        } else if ((ext == ".shp" || ext == ".shx") && bytes.size() >= 100) {
            // The length is stored in 16-bit words and includes the header: a file of just the
            // 100-byte header says 50.
            EXPECT_EQ(bytes.size(), 2u * be32(bytes, 24));
        }
        // Where GDAL's tools are not installed the size checks above still run.
        if (ext == ".shp" && test::have_program("ogrinfo")) {
            auto r = test::run_command({"ogrinfo", "-ro", "-al", "-so", p.string()});
            EXPECT_EQ(r.exit_code, 0) << r.err;
            // The text is searched as well, so an error printed without a failing status is
            // caught.
            EXPECT_FALSE(contains(r.out + r.err, "ERROR")) << r.out << r.err;
        }
        if (ext == ".asc" && test::have_program("gdalinfo")) {
            // The checksum makes gdalinfo read the cells and not just the header, so a grid cut
            // short shows up.
            auto r = test::run_command({"gdalinfo", "-checksum", p.string()});
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_FALSE(contains(r.out + r.err, "ERROR")) << r.out << r.err;
        }
    }
}

TEST(CliOutput, FullDiskIsReportedAndLeavesNoBrokenFile) {
    struct Case {
        const char* id;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"10000", {}},  {"25000", {}}, {"200000", {}}, {"jmc", {}},
        {"1km", {}},    {"dm", {}},    {"10m", {"--name", "1=landuse10m", "--set", "output=grid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TempDir dir;
        std::vector<std::string> args = {"convert", c.id, sample(c.id).string(), (dir / "out").string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // 1000 bytes: at least one file of every sample is larger; the error log is not.
        auto r = cli(args, 1000);
        // The log fits within the limit, so the failed files are reported in it and the status is
        // 1, not 3.
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, "の書き込みに失敗しました。") || contains(r.err, "が作成できません。")) << r.err;
        EXPECT_FALSE(contains(r.out, "正常に終了しました"));
        // Ends the whole test, not just this case, when it fails; the check that follows has to
        // list this folder.
        ASSERT_TRUE(fs::exists(dir / "out" / "errorlog.txt"));
        expect_only_whole_files(dir / "out");
    }
}

TEST(CliOutput, ErrorLogThatCannotBeWrittenExits3) {
    TempDir dir;
    // Ten bytes are too few even for the log. With nowhere to record the failures the status is 3,
    // and the folder is left empty.
    auto r = cli({"convert", "10000", sample("10000").string(), (dir / "out").string()}, 10);
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "the error log could not be created or written")) << r.err;
    EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{});
}

TEST(CliOutput, SecondRunIntoALockedFolderIsRefused) {
    TempDir dir;
    fs::create_directory(dir / "out");
    const int fd = ::open((dir / "out").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open descriptor, so the program, which opens the folder for itself,
    // runs into it. LOCK_NB makes the test fail at once instead of waiting if the lock cannot be
    // had.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // a run holds the folder
    auto r = cli({"convert", "10000", sample("10000").string(), (dir / "out").string()});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(contains(r.err, "出力フォルダーは他の変換が使用中です。")) << r.err;
    // A refused run leaves not even an error log in a folder that another run is using.
    EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{});
    ::close(fd);
    // The first program has ended and the descriptor is closed, so the lock is gone and the same
    // command now goes through.
    r = cli({"convert", "10000", sample("10000").string(), (dir / "out").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "out" / "all.shp"));
}

TEST(CliOutput, TwoRunsAtOnceNeverMixTheirSets) {
    TempDir dir;
    // A run with no rival gives the names and bytes that the racing runs are compared with.
    auto r = cli({"convert", "25000", sample("25000").string(), (dir / "ref").string(), "--quiet"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Who wins depends on timing, so the race is run three times, each in a new folder.
    for (int round = 0; round < 3; ++round) {
        const fs::path out = dir / ("out" + std::to_string(round));
        const std::vector<std::string> args = {"convert", "25000", sample("25000").string(), out.string(), "--quiet"};
        // Both are started before either is waited for, so that they can overlap. If they do, one
        // may be refused with 2; if they do not, both may end with 0.
        Child a = start_cli(args), b = start_cli(args);
        const auto ra = finish_cli(a), rb = finish_cli(b);
        // Each run converted or was refused; whatever is there is one run's whole output.
        EXPECT_TRUE(ra.exit_code == 0 || ra.exit_code == 2) << ra.err;
        EXPECT_TRUE(rb.exit_code == 0 || rb.exit_code == 2) << rb.err;
        EXPECT_TRUE(ra.exit_code == 0 || rb.exit_code == 0);
        ASSERT_EQ(names_in(out), names_in(dir / "ref"));
        for (const std::string& name : names_in(out))
            if (fs::path(name).extension() != ".dbf")  // the table carries the day
                EXPECT_EQ(test::read_file(out / name), test::read_file(dir / "ref" / name)) << name;
    }
}

// rfind with position 0 can match only at the start of the name.
bool has_name_starting(const fs::path& folder, const std::string& prefix) {
    for (const std::string& name : names_in(folder))
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(CliOutput, InterruptedRunLeavesNothingBehind) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        // The signal comes while the grid is being written (its temporary
        // file is there); a run that ended before it could is tried again.
        bool interrupted = false;
        // A new folder for each attempt keeps the output of a run that finished too early out of
        // the next one.
        for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
            TempDir dir;
            fs::create_directory(dir / "out");
            Child c = start_cli({"convert", "5m", sample("5m").string(), (dir / "out").string(), "--set",
                                 "output=grid"});
            // Looks about once a millisecond, up to 20000 times, so it gives up after 20 seconds
            // or somewhat more. No signal is sent in that case.
            for (int i = 0; i < 20000; ++i) {
                if (has_name_starting(dir / "out", ".mesh.asc.")) {
                    ::kill(c.pid, sig);
                    break;
                }
                // The finished grid means the moment has passed; the run is left to end by itself
                // and the next attempt follows.
                if (fs::exists(dir / "out" / "mesh.asc")) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const auto r = finish_cli(c);
            // Status 0 means no signal was sent or it came too late, which says nothing about
            // interruption.
            if (r.exit_code == 0) continue;
            interrupted = true;
            // 130 for SIGINT and 143 for SIGTERM.
            EXPECT_EQ(r.exit_code, 128 + sig) << r.err;
            EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{});
        }
        // Without this the test would pass when none of the five attempts was interrupted.
        EXPECT_TRUE(interrupted);
    }
}

TEST(CliOutput, PlantedLinkIsReplacedNotFollowed) {
    TempDir dir;
    fs::create_directory(dir / "out");
    test::write_file(dir / "victim", "precious");
    // One link has the name of a layer file and the other that of the log, as the two could be
    // written in different ways.
    fs::create_symlink(dir / "victim", dir / "out" / "all.shp");
    fs::create_symlink(dir / "victim", dir / "out" / "errorlog.txt");
    auto r = cli({"convert", "10000", sample("10000").string(), (dir / "out").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(test::read_file(dir / "victim") == "precious");
    EXPECT_FALSE(fs::is_symlink(dir / "out" / "all.shp"));
    // exists follows links and the victim is still there, so a link left in place would count as
    // existing. It must have been removed, and a run without problems leaves no log of its own.
    EXPECT_FALSE(fs::exists(dir / "out" / "errorlog.txt"));
    expect_only_whole_files(dir / "out");
}

TEST(CliOutput, ValuesThatDoNotFitTheirFieldAreLogged) {
    TempDir dir;
    fs::create_directory(dir / "in");
    for (const auto& e : fs::directory_iterator(sample("10000")))
        fs::copy_file(e.path(), dir / "in" / e.path().filename());
    // The first annotation: height 123 and width 456 in fields two wide.
    std::string bytes = test::read_file(dir / "in" / "MAP0901.DAT");
    const auto at = bytes.find("0      0    4    4");
    ASSERT_NE(at, std::string::npos);
    // Old and new text are both 18 characters and each number keeps its five columns, so nothing
    // after them in the record moves.
    bytes.replace(at, 18, "0      0  123  456");
    test::write_file(dir / "in" / "MAP0901.DAT", bytes);
    auto r = cli({"convert", "10000", (dir / "in").string(), (dir / "out").string(), "--quiet"});
    EXPECT_EQ(r.exit_code, 1);
    // One line for each field, with the number of values. The misfits raise the status to 1, but
    // the layer is still written and its table must keep its row length.
    EXPECT_EQ(r.err, "chuki: 1 values did not fit field HEIGHT\nchuki: 1 values did not fit field WIDTH\n");
    expect_only_whole_files(dir / "out");
}

TEST(CliOutput, NamesOutsideCp932AreWrittenWhereAsked) {
    TempDir dir;
    // Neither ï nor the emoji has a CP932 code. The same name is used for the folder and for the
    // layer, so both paths are tested.
    const std::string name = "naïve 😀";
    auto r = cli({"convert", "10000", sample("10000").string(), (dir / name).string(), "--layer", "8", "--name",
                  "8=" + name, "--quiet"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The exact listing shows that no second folder with an altered name was made beside the one
    // asked for.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name});
    EXPECT_EQ(names_in(dir / name), (std::vector<std::string>{name + ".cpg", name + ".dbf", name + ".prj",
                                                              name + ".qix", name + ".shp", name + ".shx"}));
    expect_only_whole_files(dir / name);
}

}  // namespace
}  // namespace grivlet
