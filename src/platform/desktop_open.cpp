/*
 * Starts xdg-open on a path and polls it until it exits or the wait runs out. An opener that is
 * still running by then counts as success, and its process id is kept so that a later call can
 * collect it and leave no zombie behind.
 */
#include "platform/desktop_open.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace grivlet {
namespace {

// Openers still running when their caller stopped waiting; reaped later.
std::vector<pid_t>& running_openers() {
    static std::vector<pid_t> pids;
    return pids;
}

void reap_finished_openers() {
    auto& pids = running_openers();
    for (auto it = pids.begin(); it != pids.end();) {
        int status = 0;
        // Nonzero means collected or no longer waitable; 0 means still running, so the entry
        // stays.
        if (::waitpid(*it, &status, WNOHANG) != 0)
            it = pids.erase(it);
        else
            ++it;
    }
}

}  // namespace

bool open_with_desktop(const std::filesystem::path& path, const std::function<void()>& while_waiting,
                       std::chrono::milliseconds wait) {
    reap_finished_openers();
    std::string program = "xdg-open";
    std::string argument = path.native();
    // posix_spawnp takes non-const char pointers, so the arguments live in local strings.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            running_openers().push_back(pid);
            return true;
        }
        // Called between polls, about every 20 ms, so the caller can stay responsive.
        if (while_waiting) while_waiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace grivlet
