// Output files under temporary names, renamed into place when complete; the
// lock of an output folder.
#include "writers/output_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "writers/ascii_grid.h"
#include "writers/shape_writer.h"
#include "writers/staged_output.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Directory iteration has no defined order, so the names are sorted before they are compared with
// literal lists. Dot names are listed too, so a leftover temporary makes such a comparison fail.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, AppearsUnderItsNameOnlyWhenCommitted) {
    TempDir dir;
    OutputFile f;
    ASSERT_TRUE(f.create(dir / "a.txt"));
    ASSERT_TRUE(f.write_all("hello", 5));
    const auto names = names_in(dir.path());
    ASSERT_EQ(names.size(), 1u);
    // rfind with start 0 can match only at the front, so this tests a prefix: a dot, the final
    // name and another dot. What follows in the temporary's name is left open.
    EXPECT_EQ(names[0].rfind(".a.txt.", 0), 0u) << names[0];
    EXPECT_TRUE(f.commit());
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(test::read_file(dir / "a.txt"), "hello");
}

TEST(OutputFile, DiscardedOrAbandonedFilesLeaveNothing) {
    TempDir dir;
    test::write_file(dir / "a.txt", "earlier run");
    {
        // The block ends the object's life without a commit, so the destructor has to remove the
        // temporary and leave the earlier a.txt as it was.
        OutputFile f;
        ASSERT_TRUE(f.create(dir / "a.txt"));
        f.write_all("half", 4);
    }  // never committed
    OutputFile g;
    ASSERT_TRUE(g.create(dir / "b.txt"));
    g.discard();
    // After discard there is nothing left to rename: commit reports failure and b.txt does not
    // appear.
    EXPECT_FALSE(g.commit());
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(test::read_file(dir / "a.txt"), "earlier run");
}

TEST(OutputFile, PlantedLinkIsReplacedAndAFolderRefused) {
    TempDir dir;
    test::write_file(dir / "target", "precious");
    // A rename replaces the link itself. Opening out.prj for writing would follow the link and
    // overwrite target, which the last check of this part would catch.
    fs::create_symlink(dir / "target", dir / "out.prj");
    OutputFile f;
    ASSERT_TRUE(write_pending(f, dir / "out.prj", "GEOGCS"));
    ASSERT_TRUE(f.commit());
    EXPECT_FALSE(fs::is_symlink(dir / "out.prj"));
    EXPECT_EQ(test::read_file(dir / "out.prj"), "GEOGCS");
    EXPECT_EQ(test::read_file(dir / "target"), "precious");

    fs::create_directory(dir / "folder.shp");
    OutputFile d;
    // A folder under the final name is refused at create, before any data is written.
    EXPECT_FALSE(d.create(dir / "folder.shp"));
}

TEST(OutputFile, SetWhoseRenameFailsLeavesNoFile) {
    TempDir dir;
    OutputFile a, b;
    ASSERT_TRUE(write_pending(a, dir / "x.shp", "1"));
    // Both files are pending before the folder takes the name x.dbf, because create would refuse a
    // name that is already a folder.
    ASSERT_TRUE(write_pending(b, dir / "x.dbf", "2"));
    // Something takes the second name meanwhile, so that it cannot be replaced.
    fs::create_directories(dir / "x.dbf" / "inside");
    OutputFile* const set[] = {&a, &b};
    // The rename to x.shp could succeed by itself, yet the set counts as one: after the failure
    // neither x.shp nor a temporary may remain, just the folder x.dbf.
    EXPECT_FALSE(commit_all(set, 2));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"x.dbf"});
}

// Threads that create, write and discard temporaries without a pause when
// SIGTERM comes: none is left behind, whichever thread takes the signal.
TEST(OutputFile, SignalWhileThreadsCreateFilesLeavesNothing) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        // The signal has to end a whole process, so a child takes it. The child leaves by the
        // signal or by _exit, never by returning, which would run the parent's TempDir destructor
        // and the remaining tests a second time.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::signal(SIGTERM, SIG_DFL);  // a background runner may have it ignored
            // This comes after the reset to SIG_DFL, which would otherwise undo a handler
            // installed here.
            install_output_cleanup();
            std::atomic<bool> started[4] = {};
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&, t] {
                    for (int i = 0;; ++i) {
                        // Each pass destroys f uncommitted, so temporaries keep appearing and
                        // vanishing. The names differ between threads, and each thread cycles
                        // through three of its own.
                        OutputFile f;
                        if (f.create(dir / ("f" + std::to_string(t) + "-" + std::to_string(i % 3)))) f.write_all("x", 1);
                        started[t] = true;
                    }
                });
            while (!(started[0] && started[1] && started[2] && started[3])) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::seconds(10));
            ::_exit(3);  // never signalled
        }
        // The delay grows from 30 ms in round 0 to 49 ms in round 19, so that the signal lands at
        // different points of the create, write and discard loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + round));
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The child must die of SIGTERM itself; a cleanup that ended in a normal exit would fail
        // here, as would the exit code 3 of a child that outlived its sleep.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
    }
}

// A file a library writes by name: made in a private folder, renamed into
// place by commit (the folder and what was left beside the file gone), all of
// it removed by discard, and by SIGTERM while it is pending.
TEST(StagedOutput, CommittedDiscardedOrSignalledLeavesNoFolder) {
    TempDir dir;
    {
        StagedOutput s;
        ASSERT_TRUE(s.create(dir / "a.gpkg"));
        EXPECT_EQ(s.path().filename(), "a.gpkg");
        EXPECT_NE(s.path().parent_path(), dir.path());
        test::write_file(s.path(), "data");
        // A companion file such as a library may leave beside its output: it must vanish with the
        // private folder, not move next to a.gpkg.
        test::write_file(s.path().string() + "-journal", "j");
        ASSERT_TRUE(s.commit());
        EXPECT_EQ(test::read_file(dir / "a.gpkg"), "data");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.gpkg"});
    }
    {
        StagedOutput s;
        ASSERT_TRUE(s.create(dir / "b.gpkg"));
        test::write_file(s.path(), "data");
        // Called while s is still alive, so the check below sees the work of discard and not of
        // the destructor.
        s.discard();
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.gpkg"});
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGTERM, SIG_DFL);  // a background runner may have it ignored
        install_output_cleanup();
        StagedOutput s;
        if (!s.create(dir / "c.gpkg")) ::_exit(4);
        test::write_file(s.path(), "data");
        // With the companions there are four files in the private folder when the signal comes, so
        // removing the main file alone would not be enough. raise delivers the signal before it
        // returns, so the output is certainly still pending.
        for (const char* companion : {"-journal", "-wal", "-shm"}) test::write_file(s.path().string() + companion, "x");
        ::raise(SIGTERM);
        ::_exit(3);  // never reached
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.gpkg"});
}

TEST(OutputFolderLock, OneRunAtATime) {
    TempDir dir;
    OutputFolderLock first, second;
    ASSERT_TRUE(first.acquire(dir.path()));
    // Both locks belong to one process and must still exclude each other; a lock owned by the
    // process, as fcntl record locks are, would by itself let the second one in.
    EXPECT_FALSE(second.acquire(dir.path()));
    first.release();
    EXPECT_TRUE(second.acquire(dir.path()));
    EXPECT_FALSE(OutputFolderLock().acquire(dir / "missing"));
}

TEST(ShapeWriter, SetAppearsWholeAtCloseOrNotAtAll) {
    TempDir dir;
    {
        ShapeWriter w;
        w.clear_fields(1);
        w.define_field("H", 'N', 2, 0);
        ASSERT_TRUE(w.create(dir / "pts", kShapePoint));
        w.fields[0].value = "1";
        w.write_point(1, 2);
        for (const auto& name : names_in(dir.path())) EXPECT_EQ(name[0], '.') << name;
        w.fields[0].value = "123";
        w.write_point(3, 4);
        w.fields[0].value = "-10";
        w.write_point(3, 4);
        // The field is two characters wide: "1" fits, while "123" and "-10" need three each, the
        // minus sign included, which makes two overflows. They are counted but do not make close
        // fail.
        EXPECT_EQ(w.overflow_count(0), 2);
        EXPECT_TRUE(w.close(2000));
        EXPECT_EQ(names_in(dir.path()),
                  (std::vector<std::string>{"pts.cpg", "pts.dbf", "pts.prj", "pts.qix", "pts.shp", "pts.shx"}));
    }
    TempDir dir2;
    {
        ShapeWriter w;  // never closed: abandoned
        w.clear_fields(1);
        w.define_field("H", 'N', 2, 0);
        ASSERT_TRUE(w.create(dir2 / "pts", kShapePoint));
        w.write_point(1, 2);
    }
    EXPECT_TRUE(fs::is_empty(dir2.path()));
}

TEST(ShapeWriter, FailedSetLeavesNoFileUnderItsName) {
    TempDir dir;
    // The limit holds for each file separately, not for their sum.
    test::FileSizeLimit full_disk(4096);
    ShapeWriter w;
    w.clear_fields(1);
    w.define_field("NAME", 'C', 200, 0);
    ASSERT_TRUE(w.create(dir / "big", kShapePoint));
    w.fields[0].value = "x";
    // 2000 records with a 200-character field take at least 400,000 bytes. write_point returns
    // nothing that is checked here; the failure shows at close.
    for (int i = 0; i < 2000; ++i) w.write_point(i, i);  // .dbf far past 4096 bytes
    EXPECT_FALSE(w.close(0));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(AsciiGridWriter, GridAndProjectionTogetherOrNeither) {
    TempDir dir;
    {
        AsciiGridWriter g;
        ASSERT_TRUE(g.create(dir / "g.asc"));
        g.put_int(1);
        g.end_row();
        EXPECT_TRUE(g.close(2009));
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"g.asc", "g.prj"}));
    TempDir dir2;
    // Set only now, so that the first grid is written without a limit.
    test::FileSizeLimit full_disk(4096);
    AsciiGridWriter g;
    ASSERT_TRUE(g.create(dir2 / "g.asc"));
    // Four digits each make at least 40,000 bytes, far past the limit, so close must fail and
    // leave no g.prj without its grid.
    for (int i = 0; i < 10000; ++i) g.put_int(1234);
    EXPECT_FALSE(g.close(2009));
    EXPECT_TRUE(fs::is_empty(dir2.path()));
}

}  // namespace
}  // namespace grivlet
