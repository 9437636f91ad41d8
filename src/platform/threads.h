// Work shared out over a few threads for the length of one call.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace grivlet {

// Runs work() on `threads` threads at once, the calling thread being one of
// them, and returns when all have returned. Where no further thread can be
// started, those running do it all: work() takes its pieces from a shared
// counter until none is left.
template <class Work>
void run_on_threads(std::size_t threads, Work&& work) {
    std::vector<std::thread> helpers;
    if (threads > 1) helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&work] { work(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& h : helpers) h.join();
}

}  // namespace grivlet
