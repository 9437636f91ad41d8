// Sheets read in parallel, used in order.
//
// run_sheets_in_order(count, jobs, read, use) calls read(i) for every sheet
// index i on `jobs` worker threads and use(i, result) for i = 0, 1, 2, … on the
// calling thread, strictly in that order, whatever order the reads finish in.
// Only `use` touches the run: the output sets, the error log, the progress
// window and the host, so they are never shared between threads; `read` works
// on its own data and carries whatever it has to say (log lines, progress
// steps: SheetNotes) inside its result.
//
// - Bounded: at most sheet_pipeline_window(jobs) sheets are in flight (taken by
//   a worker and not yet handed to use), or the window given (a driver whose
//   results are large keeps fewer); with the one use holds, at most window + 1
//   results exist at once.
// - Early stop: use returns false to stop; sheets not yet taken are never read,
//   the ones being read are finished and dropped. Failures are results: a read
//   that fails says so in its result, which reaches use in its turn.
// - jobs <= 1 (or a single sheet): read and use alternate on the calling
//   thread, no thread is started.
// - No thread outlives the call.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace grivlet {

// True when run_sheets_in_order reads and uses on the calling thread, one sheet
// after the other (no thread is started).
inline bool sheet_pipeline_is_sequential(std::size_t count, int jobs) { return jobs <= 1 || count <= 1; }

// The most sheets in flight at once with `jobs` workers: each worker may be
// reading one while as many finished ones wait for their turn.
inline std::size_t sheet_pipeline_window(int jobs) { return 2 * static_cast<std::size_t>(jobs < 1 ? 1 : jobs); }

// Result: movable. read: Result(std::size_t). use: bool(std::size_t, Result&).
// window: the most sheets in flight (0: sheet_pipeline_window(jobs)).
// True when every sheet was used, false when use stopped the run.
template <class Result, class Read, class Use>
bool run_sheets_in_order(std::size_t count, int jobs, Read&& read, Use&& use, std::size_t window = 0) {
    if (sheet_pipeline_is_sequential(count, jobs)) {
        for (std::size_t i = 0; i < count; ++i) {
            Result r = read(i);
            if (!use(i, r)) return false;
        }
        return true;
    }

    if (window == 0) window = sheet_pipeline_window(jobs);
    std::vector<std::optional<Result>> slots(window);  // sheet i waits in slots[i % window]
    std::mutex m;
    std::condition_variable ready;  // a result arrived
    std::condition_variable room;   // a sheet was used, or the run stops
    std::size_t next_to_take = 0;   // the next sheet a worker takes
    std::size_t next_to_use = 0;    // the sheet the caller waits for
    bool stopping = false;

    auto work = [&] {
        std::unique_lock lock(m);
        for (;;) {
            room.wait(lock, [&] { return stopping || next_to_take >= count || next_to_take < next_to_use + window; });
            if (stopping || next_to_take >= count) return;
            const std::size_t i = next_to_take++;
            lock.unlock();
            Result r = read(i);
            lock.lock();
            if (stopping) return;
            slots[i % window].emplace(std::move(r));
            ready.notify_one();
        }
    };

    // No more workers than sheets may be in flight: any beyond would only wait.
    const std::size_t workers = std::min({static_cast<std::size_t>(jobs), count, window});
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(work);

    bool all_used = true;
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<Result> r;
        {
            std::unique_lock lock(m);
            ready.wait(lock, [&] { return slots[i % window].has_value(); });
            r.swap(slots[i % window]);
            next_to_use = i + 1;
        }
        room.notify_one();  // room for one more sheet: one waiting worker takes it
        if (!use(i, *r)) {
            all_used = false;
            break;
        }
    }
    {
        std::lock_guard lock(m);
        stopping = true;
    }
    room.notify_all();
    for (std::thread& t : threads) t.join();
    return all_used;
}

// The input a run reads ahead at most, in bytes, where a sheet's records take
// several times its input in memory (binary points, the points of a line once
// more in each polygon: the 1:10,000, boundary and JMC sheets): the sheets in
// flight are bounded by their size as well as by the jobs, so that the memory
// of a run does not grow with the cores.
inline constexpr std::uint64_t kSheetInputInFlight = std::uint64_t{8} << 20;

// The window for sheets of these input sizes: as many of the largest as fit
// kSheetInputInFlight, at least one, at most sheet_pipeline_window(jobs).
inline std::size_t sheet_pipeline_window(const std::vector<std::uint64_t>& bytes, int jobs) {
    std::uint64_t largest = 1;
    for (const std::uint64_t b : bytes) largest = std::max(largest, b);
    return static_cast<std::size_t>(
        std::clamp<std::uint64_t>(kSheetInputInFlight / largest, 1, sheet_pipeline_window(jobs)));
}

// The size of an input file; 0 where it cannot be had.
inline std::uint64_t input_bytes(const std::filesystem::path& file) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(file, ec);
    return ec ? 0 : static_cast<std::uint64_t>(n);
}

// sheet_pipeline_window for sheets of one file each (anything with a path).
template <class Sheets>
std::size_t sheet_file_window(const Sheets& sheets, int jobs) {
    std::vector<std::uint64_t> bytes;
    bytes.reserve(sheets.size());
    for (const auto& sheet : sheets) bytes.push_back(input_bytes(sheet.path));
    return sheet_pipeline_window(bytes, jobs);
}

// Consecutive sheets as one unit of the pipeline: a folder of thousands of
// small files then costs a hand-over between threads per group of files, not
// per file. A group gathers sheets until their bytes reach the target (a
// quarter of the run's bytes per job, at most kSheetGroupBytes) or it holds
// kSheetGroupSheets; a sheet that large alone is a group of its own. So the
// run still splits into several groups for each job, and the memory in flight
// grows by no more than a target's worth of sheets a group.
inline constexpr std::uint64_t kSheetGroupBytes = std::uint64_t{256} << 10;
inline constexpr std::size_t kSheetGroupSheets = 64;

// The end (one past the last sheet) of each group of sheets of these sizes.
inline std::vector<std::size_t> sheet_group_ends(const std::vector<std::uint64_t>& bytes, int jobs) {
    std::uint64_t total = 0;
    for (const std::uint64_t b : bytes) total += b;
    const std::uint64_t per_job = total / (4 * static_cast<std::uint64_t>(jobs < 1 ? 1 : jobs));
    const std::uint64_t target = std::clamp<std::uint64_t>(per_job, 1, kSheetGroupBytes);
    std::vector<std::size_t> ends;
    std::uint64_t in_group = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        in_group += bytes[i];
        if (in_group >= target || i + 1 - first >= kSheetGroupSheets) {
            ends.push_back(i + 1);
            first = i + 1;
            in_group = 0;
        }
    }
    if (first < bytes.size()) ends.push_back(bytes.size());
    return ends;
}

// run_sheets_in_order over groups of the sheets whose input sizes are given
// (bytes[i] for sheet i): the same calls of read and use, in the same order,
// as for single sheets; with one job (or one sheet) exactly that.
template <class Result, class Read, class Use>
bool run_sheets_in_groups(const std::vector<std::uint64_t>& bytes, int jobs, Read&& read, Use&& use) {
    if (sheet_pipeline_is_sequential(bytes.size(), jobs)) return run_sheets_in_order<Result>(bytes.size(), jobs, read, use);
    const std::vector<std::size_t> ends = sheet_group_ends(bytes, jobs);
    const auto first_of = [&](std::size_t g) { return g == 0 ? std::size_t{0} : ends[g - 1]; };

    const auto read_group = [&](std::size_t g) {
        std::vector<Result> results;
        results.reserve(ends[g] - first_of(g));
        for (std::size_t i = first_of(g); i < ends[g]; ++i) results.push_back(read(i));
        return results;
    };
    const auto use_group = [&](std::size_t g, std::vector<Result>& results) {
        for (std::size_t k = 0; k < results.size(); ++k)
            if (!use(first_of(g) + k, results[k])) return false;
        return true;
    };
    return run_sheets_in_order<std::vector<Result>>(ends.size(), jobs, read_group, use_group);
}

// run_sheets_in_groups for results that gather: the sheets of a group are read
// one after another into one result and the group is used at once. make()
// gives an empty result, read(i, result) adds sheet i to it, use(result) takes
// it. Fit for results where using sheets a, b one by one and using what a and b
// gathered into one give the same (notes said in order, records appended in
// order): a folder of thousands of small files then costs a result and a use
// per group, not per file. With one job (or one sheet) each sheet is a group of
// its own, read and used on the calling thread.
template <class Result, class Make, class Read, class Use>
bool run_sheets_gathered(const std::vector<std::uint64_t>& bytes, int jobs, Make&& make, Read&& read, Use&& use) {
    const bool one_by_one = sheet_pipeline_is_sequential(bytes.size(), jobs);
    std::vector<std::size_t> ends;
    if (one_by_one) {
        ends.resize(bytes.size());
        std::iota(ends.begin(), ends.end(), std::size_t{1});
    } else {
        ends = sheet_group_ends(bytes, jobs);
    }
    const auto first_of = [&](std::size_t g) { return g == 0 ? std::size_t{0} : ends[g - 1]; };
    return run_sheets_in_order<Result>(
        ends.size(), one_by_one ? 1 : jobs,
        [&](std::size_t g) {
            Result r = make();
            for (std::size_t i = first_of(g); i < ends[g]; ++i) read(i, r);
            return r;
        },
        [&](std::size_t, Result& r) { return use(r); });
}

}  // namespace grivlet
