/*
 * Keeps the run options, which a scope object swaps in and puts back, and maps formats to words
 * and back through one table.
 */
#include "writers/output_options.h"

#include <thread>

namespace grivlet {

namespace {
OutputOptions current;
}

namespace {
// A format without a row here is written as "shape" and cannot be parsed.
constexpr struct {
    OutputFormat format;
    const char* word;
} kFormatWords[] = {
    {OutputFormat::shape, "shape"},
    {OutputFormat::gpkg, "gpkg"},
    {OutputFormat::gtiff, "gtiff"},
};
}  // namespace

const char* output_format_word(OutputFormat format) {
    for (const auto& f : kFormatWords)
        if (f.format == format) return f.word;
    return "shape";
}

bool parse_output_format(std::string_view word, OutputFormat& format) {
    for (const auto& f : kFormatWords)
        if (word == f.word) {
            format = f.format;
            return true;
        }
    return false;
}

const OutputOptions& output_options() { return current; }

int effective_jobs(const OutputOptions& options) {
    if (options.jobs > 0) return options.jobs;
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown.
    return cores > 0 ? static_cast<int>(cores) : 1;
}

// Takes its copy before current changes, so nested scopes unwind in reverse order.
ScopedOutputOptions::ScopedOutputOptions(const OutputOptions& options) : saved_(current) {
    current = options;
}

ScopedOutputOptions::~ScopedOutputOptions() { current = saved_; }

}  // namespace grivlet
