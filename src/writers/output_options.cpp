#include "writers/output_options.h"

#include <thread>

namespace grivlet {

namespace {
OutputOptions current;
}

const OutputOptions& output_options() { return current; }

int effective_jobs(const OutputOptions& options) {
    if (options.jobs > 0) return options.jobs;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

ScopedOutputOptions::ScopedOutputOptions(const OutputOptions& options) : saved_(current) {
    current = options;
}

ScopedOutputOptions::~ScopedOutputOptions() { current = saved_; }

}  // namespace grivlet
