/*
 * Closes a list of output sets, on several threads where that is possible, and reports them
 * afterwards on the calling thread. close_files leaves each result in the ok of its entry, and
 * report_closed turns it into log lines, so close_files has to come first. The worker threads
 * never touch the error log.
 */
#include "job/close_sets.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "job/close_outputs.h"
#include "platform/threads.h"
#include "writers/output_options.h"

namespace grivlet {
namespace {

void close_one(ClosingSet& s) { s.ok = s.table ? s.writer->close_table_only() : s.writer->close(s.zone); }

bool is_open(const ClosingSet& s) { return s.writer->set_open() || s.writer->table_open(); }

// True when two open sets would write files of the same name.
bool names_repeat(const std::vector<ClosingSet>& sets) {
    std::vector<std::filesystem::path> names;
    for (const ClosingSet& s : sets)
        if (is_open(s)) names.push_back(s.writer->base_path().lexically_normal());
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
}

std::size_t rows(const ClosingSet& s) {
    return static_cast<std::size_t>(s.table ? s.writer->table_row_count() : s.writer->record_count());
}

}  // namespace

void close_files(std::vector<ClosingSet>& sets) {
    const OutputOptions& options = output_options();
    const auto jobs = static_cast<std::size_t>(std::max(effective_jobs(options), 1));
    if (jobs == 1 || sets.size() <= 1 || options.format == OutputFormat::gpkg || names_repeat(sets)) {
        for (ClosingSet& s : sets) close_one(s);
        return;
    }
    // The largest sets are taken first, so that the last to finish is a small one.
    std::vector<ClosingSet*> order;
    order.reserve(sets.size());
    // These pointers stay good because the vector does not change size while the threads run.
    for (ClosingSet& s : sets) order.push_back(&s);
    std::stable_sort(order.begin(), order.end(), [](const ClosingSet* a, const ClosingSet* b) { return rows(*a) > rows(*b); });

    // The sets closed at once share the jobs out for their indexes.
    const std::size_t threads = std::min(jobs, sets.size());
    // With 8 jobs and 3 sets, 3 threads run and each set gets 8 / 3 = 2 index threads; with 2 jobs
    // and 5 sets it is 1 each.
    for (ClosingSet& s : sets) s.writer->set_index_threads(static_cast<int>(std::max<std::size_t>(jobs / threads, 1)));
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic counter hands out each index once, so one thread alone closes an entry and
        // writes its ok.
        for (std::size_t i = next++; i < order.size(); i = next++) close_one(*order[i]);
    };
    run_on_threads(threads, work);
    for (ClosingSet& s : sets) s.writer->set_index_threads(0);
}

bool report_closed(const ClosingSet& set, ErrorLog& log) {
    return report_close(set.ok, *set.writer, log, set.failure_text);
}

bool close_sets(std::vector<ClosingSet>& sets, ErrorLog& log) {
    close_files(sets);
    bool ok = true;
    // report_closed stands left of the && so that a set after a failed one still gets its lines.
    for (const ClosingSet& s : sets) ok = report_closed(s, log) && ok;
    return ok;
}

}  // namespace grivlet
