#include "writers/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace grivlet {
namespace {

// The live temporaries, for the signal handler: fixed arrays, so that it
// needs nothing but unlink. A slot is claimed (state 1), filled, then
// published (state 2); the handler reads published slots only.
constexpr int kSlots = 1024;
constexpr std::size_t kSlotPath = 4096;
std::atomic<int> g_state[kSlots];
char g_path[kSlots][kSlotPath];
// Per slot: true for a library's file in a private folder of its own
// (StagedOutput): the handler also removes the file's SQLite companions and
// the folder.
bool g_in_own_folder[kSlots];

// A thread that makes a temporary is counted in g_making from before the file
// exists until it is registered; once the handler has set g_ending no thread
// makes another. The handler waits for the ones counted, so the signal may
// come on any thread and still every temporary is removed. Nothing in the
// counted part allocates (a thread stopped by the signal may hold the
// allocator's lock).
std::atomic<int> g_making{0};
std::atomic<bool> g_ending{false};

class MakingTemporary {
public:
    MakingTemporary() { g_making.fetch_add(1); }
    ~MakingTemporary() { g_making.fetch_sub(1); }
    MakingTemporary(const MakingTemporary&) = delete;
    MakingTemporary& operator=(const MakingTemporary&) = delete;
    bool allowed() const { return !g_ending.load(); }
};

int register_temp(const std::string& path, bool in_own_folder = false) {
    if (path.size() >= kSlotPath) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_state[i].compare_exchange_strong(expected, 1)) continue;
        std::memcpy(g_path[i], path.c_str(), path.size() + 1);
        g_in_own_folder[i] = in_own_folder;
        g_state[i].store(2);
        return i;
    }
    return -1;  // not watched: a signal leaves this one behind
}

void unregister_temp(int slot) {
    if (slot >= 0) g_state[slot].store(0);
}

extern "C" void remove_temps_and_die(int sig) {
    g_ending.store(true);
    // At most about a second, should a thread counted in never get out.
    for (int wait = 0; wait < 10000 && g_making.load() > 0; ++wait) {
        const timespec pause{0, 100000};
        ::nanosleep(&pause, nullptr);
    }
    for (int i = 0; i < kSlots; ++i)
        if (g_state[i].load() == 2) ::unlink(g_path[i]);
    // Then the private folders, emptied of what the library may leave beside
    // its file (nothing here but copying bytes and system calls).
    static char name[kSlotPath + 16];
    for (int i = 0; i < kSlots; ++i) {
        if (g_state[i].load() != 2 || !g_in_own_folder[i]) continue;
        const std::size_t n = std::strlen(g_path[i]);
        for (const char* companion : {"-journal", "-wal", "-shm"}) {
            std::memcpy(name, g_path[i], n);
            std::memcpy(name + n, companion, std::strlen(companion) + 1);
            ::unlink(name);
        }
        std::memcpy(name, g_path[i], n + 1);
        if (char* slash = std::strrchr(name, '/')) {
            *slash = '\0';
            ::rmdir(name);
        }
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Six letters that make the temporary name unlikely to be taken.
std::string random_suffix() {
    static std::atomic<unsigned long> counter{0};
    unsigned long x = static_cast<unsigned long>(std::time(nullptr)) * 2654435761UL ^
                      static_cast<unsigned long>(::getpid()) * 40503UL ^
                      (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15UL;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s(6, 'x');
    for (char& c : s) {
        x ^= x >> 13;
        x *= 0xff51afd7ed558ccdUL;
        x ^= x >> 29;
        c = kLetters[x % (sizeof kLetters - 1)];
    }
    return s;
}

// SIGINT and SIGTERM held back while it lives: a temporary is created and
// registered for the handler as one step, so a signal never comes between.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~CleanupSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
    sigset_t before_;
};

}  // namespace

bool OutputFile::create(const std::filesystem::path& final_path) {
    discard();
    // A folder under the final name would make the rename fail at the end:
    // refuse it now, before anything is written.
    struct stat st;
    if (::lstat(final_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    const std::string name = final_path.filename().string();
    // The temporary name stays within the 255 bytes a name may have.
    const std::string stem = name.substr(0, 200);
    const CleanupSignalsHeld held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temp = final_path.parent_path() / ("." + stem + "." + random_suffix());
        int fd = -1;
        int slot = -1;
        {
            const MakingTemporary making;
            if (!making.allowed()) return false;
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) slot = register_temp(temp.native());
        }
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        fd_ = fd;
        final_ = final_path;
        temp_ = std::move(temp);
        slot_ = slot;
        return true;
    }
    return false;
}

bool OutputFile::write_all(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        if (fd_ < 0) return false;
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool OutputFile::write_all_at(std::uint64_t offset, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        if (fd_ < 0) return false;
        const ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        offset += static_cast<std::uint64_t>(w);
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool OutputFile::close_fd() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
}

bool OutputFile::commit() {
    if (!pending()) return false;
    if (!close_fd() || std::rename(temp_.c_str(), final_.c_str()) != 0) {
        discard();
        return false;
    }
    unregister_temp(slot_);
    slot_ = -1;
    temp_.clear();
    return true;
}

void OutputFile::discard() {
    close_fd();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    unregister_temp(slot_);
    slot_ = -1;
    temp_.clear();
}

bool commit_all(OutputFile* const* files, std::size_t n) {
    std::vector<const std::filesystem::path*> renamed;
    for (std::size_t i = 0; i < n; ++i) {
        if (!files[i]->pending()) continue;
        if (files[i]->commit()) {
            renamed.push_back(&files[i]->final_path());
            continue;
        }
        for (const auto* p : renamed) ::unlink(p->c_str());
        for (std::size_t k = i + 1; k < n; ++k) files[k]->discard();
        return false;
    }
    return true;
}

bool write_pending(OutputFile& file, const std::filesystem::path& final_path, std::string_view bytes) {
    if (!file.create(final_path)) return false;
    if (file.write_all(bytes.data(), bytes.size()) && file.close_fd()) return true;
    file.discard();
    return false;
}

int watch_temporary(const std::filesystem::path& path, bool in_own_folder) {
    const CleanupSignalsHeld held;
    const MakingTemporary making;
    return register_temp(path.native(), in_own_folder);
}

void unwatch_temporary(int slot) { unregister_temp(slot); }

bool OutputFolderLock::acquire(const std::filesystem::path& folder) {
    release();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void OutputFolderLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);  // drops the lock
    fd_ = -1;
}

void install_output_cleanup() {
    for (const int sig : {SIGINT, SIGTERM}) {
        struct sigaction old;
        // A signal the program was started to ignore (a background job's
        // SIGINT) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = remove_temps_and_die;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace grivlet
