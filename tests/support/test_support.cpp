/*
 * Gives the tests scratch folders, whole-file reads and writes, child processes with captured
 * output, a file size limit and the paths of the trees. TempDir and FileSizeLimit undo their
 * effect in their destructors, so a test that returns early still cleans up. The limit is state of
 * the whole process, not of one object or thread.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace grivlet::test {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the name is already taken, so a collision just draws
    // another number; other errors throw.
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("grivlet-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& p) {
    std::string s = read_file(p);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

void write_file(const std::filesystem::path& p, const std::string& bytes) {
    // A bare file name has no parent folder to create.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

namespace {
// Reads to end of file and closes fd. The end comes only once every write end of the pipe is
// closed, so run_command must close its own copies before draining.
std::string drain(int fd) {
    std::string s;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return s;
}
}  // namespace

CommandResult run_command(const std::vector<std::string>& argv) {
    CommandResult r;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    posix_spawn_file_actions_addclose(&fa, out_pipe[0]);
    posix_spawn_file_actions_addclose(&fa, err_pipe[0]);
    // A command that reads its input gets end of file at once instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // posix_spawnp returns the error instead of setting errno; exit_code stays -1 here.
    if (rc != 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        r.err = "cannot start " + argv[0];
        return r;
    }
    std::string err;
    // Both pipes are drained at the same time: read one after the other, a child that fills the
    // second pipe would block and never close the first.
    std::thread t([&] { err = drain(err_pipe[0]); });
    r.out = drain(out_pipe[0]);
    t.join();
    r.err = err;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gets the shell's code: signal 9 gives 128 + 9 = 137.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

bool have_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':'))
        if (!dir.empty() && ::access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0)
            return true;
    return false;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    old_soft_ = limit.rlim_cur;
    // By default SIGXFSZ ends the process, so it is ignored before the limit drops.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit moves; the hard one stays, so the destructor may raise the soft limit
    // again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_soft_;
    setrlimit(RLIMIT_FSIZE, &limit);
    // Put back after the limit, so no write can meet the old handler while the low limit still
    // holds.
    std::signal(SIGXFSZ, old_handler_);
}

std::filesystem::path source_dir() {
    const char* s = std::getenv("GRIVLET_SOURCE_DIR");
    // Without the variable the tests must be started from the source tree's root.
    return s ? std::filesystem::path(s) : std::filesystem::current_path();
}

std::filesystem::path binary_dir() {
    const char* s = std::getenv("GRIVLET_BINARY_DIR");
    return s ? std::filesystem::path(s) : std::filesystem::current_path();
}

std::filesystem::path cli_path() { return binary_dir() / "grivlet-cli"; }
std::filesystem::path fixtures_dir() { return source_dir() / "tests" / "fixtures"; }

}  // namespace grivlet::test
