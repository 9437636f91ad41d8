// The ordered sheet pipeline: results used in sheet order whatever order the
// reads finish in, a bounded number in flight, early stop, failures in their
// turn, one thread for jobs 1; and the notes a read carries to its turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "convert/common/sheet_notes.h"
#include "convert/common/sheet_pipeline.h"
#include "platform/host.h"

namespace grivlet {
namespace {

struct Read {
    std::size_t sheet = 0;
    std::thread::id thread;
    bool failed = false;
    std::vector<int> payload;  // something that owns memory, moved along
};

Read made(std::size_t sheet, bool failed = false) {
    Read r;
    r.sheet = sheet;
    r.thread = std::this_thread::get_id();
    r.failed = failed;
    return r;
}

// Random delays so that later sheets often finish before earlier ones.
class Delays {
public:
    explicit Delays(unsigned seed) : random_(seed) {}
    std::chrono::microseconds next() {
        std::lock_guard lock(m_);
        return std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random_));
    }

private:
    std::mutex m_;
    std::mt19937 random_;
};

TEST(SheetPipeline, ResultsAreUsedInSheetOrderWithinTheWindow) {
    for (const int jobs : {2, 3, 5}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        Delays delays(static_cast<unsigned>(jobs));
        constexpr std::size_t kSheets = 60;
        std::atomic<int> in_flight{0}, most_in_flight{0}, reading{0}, most_reading{0};
        std::atomic<bool> out_of_order_finish{false};
        std::atomic<std::size_t> last_finished{0};
        std::vector<std::size_t> used;
        std::vector<std::thread::id> threads;
        const auto caller = std::this_thread::get_id();

        const bool all = run_sheets_in_order<Read>(
            kSheets, jobs,
            [&](std::size_t i) {
                const int now = ++in_flight;
                for (int m = most_in_flight; now > m && !most_in_flight.compare_exchange_weak(m, now);) {}
                const int r = ++reading;
                for (int m = most_reading; r > m && !most_reading.compare_exchange_weak(m, r);) {}
                std::this_thread::sleep_for(delays.next());
                --reading;
                if (i < last_finished.exchange(i)) out_of_order_finish = true;
                Read result = made(i);
                result.payload.assign(1000, static_cast<int>(i));
                return result;
            },
            [&](std::size_t i, Read& r) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(r.sheet, i);
                EXPECT_EQ(r.payload.size(), 1000u);
                EXPECT_EQ(r.payload.front(), static_cast<int>(i));
                used.push_back(i);
                threads.push_back(r.thread);
                --in_flight;
                return true;
            });

        EXPECT_TRUE(all);
        ASSERT_EQ(used.size(), kSheets);
        for (std::size_t i = 0; i < kSheets; ++i) EXPECT_EQ(used[i], i);
        EXPECT_TRUE(out_of_order_finish) << "the delays never made a later sheet finish first";
        // Counted from the start of a read to the end of its use: the window
        // and the one result use holds.
        EXPECT_LE(most_in_flight, static_cast<int>(sheet_pipeline_window(jobs)) + 1);
        EXPECT_LE(most_reading, jobs);
        EXPECT_GT(most_reading, 1) << "no two sheets were ever read at once";
        for (const auto& t : threads) EXPECT_NE(t, caller);
    }
}

TEST(SheetPipeline, OneJobReadsAndUsesOnTheCallingThreadInTurn) {
    const auto caller = std::this_thread::get_id();
    std::vector<std::string> events;
    const bool all = run_sheets_in_order<Read>(
        3, 1,
        [&](std::size_t i) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            events.push_back("read " + std::to_string(i));
            return made(i);
        },
        [&](std::size_t i, Read&) {
            events.push_back("use " + std::to_string(i));
            return true;
        });
    EXPECT_TRUE(all);
    EXPECT_EQ(events, (std::vector<std::string>{"read 0", "use 0", "read 1", "use 1", "read 2", "use 2"}));
}

TEST(SheetPipeline, NoSheetsNothingCalled) {
    int calls = 0;
    EXPECT_TRUE(run_sheets_in_order<Read>(
        0, 4, [&](std::size_t) { return ++calls, made(0); }, [&](std::size_t, Read&) { return ++calls, true; }));
    EXPECT_EQ(calls, 0);
}

// A failed read reaches use in its turn, after every earlier sheet; use stops
// the run there: nothing after it is used, and reading stops within the window.
TEST(SheetPipeline, FailureArrivesInItsTurnAndStopsTheRun) {
    for (const int jobs : {1, 2, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        Delays delays(7);
        constexpr std::size_t kSheets = 200, kFailing = 13;
        std::atomic<std::size_t> reads{0};
        std::vector<std::size_t> used;
        const bool all = run_sheets_in_order<Read>(
            kSheets, jobs,
            [&](std::size_t i) {
                ++reads;
                // The failing sheet is the fastest, so it is often ready first.
                if (i != kFailing) std::this_thread::sleep_for(delays.next());
                return made(i, i == kFailing);
            },
            [&](std::size_t i, Read& r) {
                used.push_back(i);
                return !r.failed;
            });
        EXPECT_FALSE(all);
        ASSERT_EQ(used.size(), kFailing + 1);
        for (std::size_t i = 0; i <= kFailing; ++i) EXPECT_EQ(used[i], i);
        EXPECT_LE(reads.load(), kFailing + 1 + sheet_pipeline_window(jobs));
    }
}

// A slow caller (writing outputs) holds the workers back: they never run
// further ahead than the window, the default one or one given.
TEST(SheetPipeline, SlowUseKeepsReadsWithinTheWindow) {
    constexpr int kJobs = 3;
    for (const std::size_t given : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
        const std::size_t window = given == 0 ? sheet_pipeline_window(kJobs) : given;
        SCOPED_TRACE("window " + std::to_string(window));
        std::atomic<std::size_t> read_up_to{0};
        std::atomic<int> in_flight{0}, most_in_flight{0}, reading{0}, most_reading{0};
        bool ahead_too_far = false;
        std::vector<std::size_t> used;
        const bool all = run_sheets_in_order<Read>(
            30, kJobs,
            [&](std::size_t i) {
                const int now = ++in_flight;
                for (int m = most_in_flight; now > m && !most_in_flight.compare_exchange_weak(m, now);) {}
                const int r = ++reading;
                for (int m = most_reading; r > m && !most_reading.compare_exchange_weak(m, r);) {}
                std::size_t m = read_up_to;
                while (i + 1 > m && !read_up_to.compare_exchange_weak(m, i + 1)) {}
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --reading;
                return made(i);
            },
            [&](std::size_t i, Read& r) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (read_up_to > i + 1 + window) ahead_too_far = true;
                used.push_back(r.sheet);
                --in_flight;
                return true;
            },
            given);
        EXPECT_TRUE(all);
        EXPECT_FALSE(ahead_too_far);
        EXPECT_LE(most_in_flight, static_cast<int>(window) + 1);
        // Never more reads at once than the window lets be in flight.
        EXPECT_LE(most_reading, static_cast<int>(std::min<std::size_t>(window, kJobs)));
        EXPECT_EQ(read_up_to.load(), 30u);
        ASSERT_EQ(used.size(), 30u);
        for (std::size_t i = 0; i < used.size(); ++i) EXPECT_EQ(used[i], i);
    }
}

// ---- notes ----------------------------------------------------------------------------

struct Recorder : Progress, LogSink {
    std::vector<std::string> said;
    void set_message(const std::string& t) override { said.push_back("message " + t); }
    void advance(const std::string& item, std::int64_t steps) override {
        said.push_back("advance " + item + " " + std::to_string(steps));
    }
    void log(const std::string& m) override { said.push_back("log " + m); }
};

// Groups of small sheets: consecutive, each up to the byte target or the
// sheet cap, a large sheet alone, several groups per job.
TEST(SheetPipeline, GroupsOfSmallSheets) {
    using Ends = std::vector<std::size_t>;
    const std::uint64_t big = kSheetGroupBytes;
    struct Case {
        const char* what;
        std::vector<std::uint64_t> bytes;
        int jobs;
        Ends ends;
    };
    const std::vector<std::uint64_t> files(1024, 1024);  // 1 MiB in all: 64 KiB a quarter of a job of 4
    const Case cases[] = {
        {"none", {}, 2, {}},
        {"large ones alone, small ones gathered", {big, 10, 20, big, big / 2, big / 2, 5}, 1, {1, 4, 6, 7}},
        {"a quarter of the bytes per job", {100, 100, 100, 100, 100, 100, 100, 100}, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"empty files: the sheet cap", std::vector<std::uint64_t>(130, 0), 2, {64, 128, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sheet_group_ends(c.bytes, c.jobs), c.ends);
    }
    const Ends ends = sheet_group_ends(files, 4);
    ASSERT_EQ(ends.size(), 16u);
    for (std::size_t g = 0; g < ends.size(); ++g) EXPECT_EQ(ends[g], 64 * (g + 1));
}

// Sheets whose records are several times their input: the window holds as
// many of the largest sheets as the input budget allows, never none, never
// more than the jobs' window.
TEST(SheetPipeline, WindowBoundedByTheInputOfTheLargestSheet) {
    constexpr std::uint64_t MB = std::uint64_t{1} << 20;
    struct Case {
        std::vector<std::uint64_t> bytes;
        int jobs;
        std::size_t window;
    };
    const Case cases[] = {
        {{}, 15, 30},
        {{100, 200, 300}, 15, 30},
        {{100, 200, 300}, 2, 4},
        {{1 * MB, 5 * MB, 2 * MB}, 15, static_cast<std::size_t>(kSheetInputInFlight / (5 * MB))},
        {{kSheetInputInFlight / 3, 10}, 15, 3},
        {{kSheetInputInFlight * 4}, 15, 1},
        {{kSheetInputInFlight / 2}, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sheet_pipeline_window(c.bytes, c.jobs), c.window) << c.bytes.size() << " sheets, jobs " << c.jobs;
        EXPECT_LE(sheet_pipeline_window(c.bytes, c.jobs), sheet_pipeline_window(c.jobs));
    }
}

// Read and use see every sheet once, in order, whatever the grouping and
// the jobs; use stopping ends the run at that sheet.
TEST(SheetPipeline, GroupsUseEverySheetInOrderAndStop) {
    std::vector<std::uint64_t> bytes;
    for (int i = 0; i < 300; ++i) bytes.push_back(i % 17 == 0 ? kSheetGroupBytes : 700);
    for (const int jobs : {1, 2, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        Delays delays(11);
        std::atomic<std::size_t> reads{0};
        std::vector<std::size_t> used;
        bool all = run_sheets_in_groups<Read>(
            bytes, jobs,
            [&](std::size_t i) {
                ++reads;
                if (i % 5 == 0) std::this_thread::sleep_for(delays.next() / 10);
                return made(i);
            },
            [&](std::size_t i, Read& r) {
                EXPECT_EQ(r.sheet, i);
                used.push_back(i);
                return true;
            });
        EXPECT_TRUE(all);
        EXPECT_EQ(reads.load(), bytes.size());
        ASSERT_EQ(used.size(), bytes.size());
        for (std::size_t i = 0; i < used.size(); ++i) EXPECT_EQ(used[i], i);

        used.clear();
        all = run_sheets_in_groups<Read>(
            bytes, jobs, [&](std::size_t i) { return made(i, i == 150); },
            [&](std::size_t i, Read& r) {
                used.push_back(i);
                return !r.failed;
            });
        EXPECT_FALSE(all);
        ASSERT_EQ(used.size(), 151u);
        EXPECT_EQ(used.back(), 150u);
    }
}

// Gathered groups: every sheet read once, in order, into the result of its
// group (the groups of sheet_group_ends; with one job one sheet a group, read
// and used on the calling thread), the groups used in order; a use that
// returns false ends the run.
TEST(SheetPipeline, GatheredGroupsHoldTheirSheetsInOrder) {
    std::vector<std::uint64_t> bytes;
    for (int i = 0; i < 300; ++i) bytes.push_back(i % 13 == 0 ? kSheetGroupBytes : 900);
    struct Gathered {
        std::vector<std::size_t> sheets;
        std::thread::id thread;
    };
    for (const int jobs : {1, 2, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        std::vector<std::size_t> ends;
        if (jobs == 1)
            for (std::size_t i = 1; i <= bytes.size(); ++i) ends.push_back(i);
        else
            ends = sheet_group_ends(bytes, jobs);
        if (jobs > 1) ASSERT_LT(ends.size(), bytes.size());  // groups of several sheets
        Delays delays(5);
        std::vector<std::vector<std::size_t>> used;
        bool all = run_sheets_gathered<Gathered>(
            bytes, jobs, [] { return Gathered{{}, std::this_thread::get_id()}; },
            [&](std::size_t i, Gathered& g) {
                EXPECT_EQ(g.thread, std::this_thread::get_id());  // a group is read on one thread
                if (i % 7 == 0) std::this_thread::sleep_for(delays.next() / 10);
                g.sheets.push_back(i);
            },
            [&](Gathered& g) {
                if (jobs == 1) EXPECT_EQ(g.thread, std::this_thread::get_id());
                used.push_back(g.sheets);
                return true;
            });
        EXPECT_TRUE(all);
        ASSERT_EQ(used.size(), ends.size());
        std::size_t next = 0;
        for (std::size_t g = 0; g < used.size(); ++g) {
            ASSERT_EQ(used[g].size(), ends[g] - next) << "group " << g;
            for (const std::size_t i : used[g]) EXPECT_EQ(i, next++);
        }
        EXPECT_EQ(next, bytes.size());

        used.clear();
        all = run_sheets_gathered<Gathered>(
            bytes, jobs, [] { return Gathered{}; }, [](std::size_t i, Gathered& g) { g.sheets.push_back(i); },
            [&](Gathered& g) {
                used.push_back(g.sheets);
                return used.size() < 3;
            });
        EXPECT_FALSE(all);
        EXPECT_EQ(used.size(), 3u);
    }
}

TEST(SheetNotes, ReplaySaysEverythingInOrderOnce) {
    SheetNotes notes;
    EXPECT_TRUE(notes.empty());
    notes.advance("a", 10);
    notes.log("first\n");
    notes.set_message("status");
    notes.advance("b", 0);
    notes.log("second\n");
    Recorder r;
    notes.replay(r, r);
    EXPECT_EQ(r.said, (std::vector<std::string>{"advance a 10", "log first\n", "message status", "advance b 0",
                                                 "log second\n"}));
    EXPECT_TRUE(notes.empty());
    notes.replay(r, r);
    EXPECT_EQ(r.said.size(), 5u);
    // Noted again after a replay: only the new notes, with their own texts.
    notes.log("");
    notes.advance("third", 2);
    notes.replay(r, r);
    EXPECT_EQ(r.said, (std::vector<std::string>{"advance a 10", "log first\n", "message status", "advance b 0",
                                                 "log second\n", "log ", "advance third 2"}));
}

// A restarted counter reaches the window in its turn, between the steps around
// it; notes made with the window say everything at once and keep nothing.
TEST(SheetNotes, CountersInTheirTurnAndNotesThatSayAtOnce) {
    RecordingHost host;
    CWorkJobDlg window(host);
    window.create(100);
    Recorder log;
    SheetNotes notes;
    notes.advance("a", 30);
    notes.set_done(0);
    notes.set_total(10);
    notes.advance("b", 5);
    EXPECT_TRUE(host.progress_updates.empty());
    notes.replay(window, log);
    ASSERT_EQ(host.progress_updates.size(), 2u);
    EXPECT_EQ(host.progress_updates[0].percent_text, "30%");
    EXPECT_EQ(host.progress_updates[1].percent_text, "50%");
    EXPECT_EQ(window.done, 5);
    EXPECT_EQ(window.total, 10);

    SheetNotes at_once(window, log);
    at_once.advance("C", 5);
    EXPECT_EQ(host.progress_updates.back().percent_text, "100%");
    at_once.log("now\n");
    EXPECT_EQ(log.said, (std::vector<std::string>{"log now\n"}));
    at_once.set_total(20);
    EXPECT_EQ(window.total, 20);
    EXPECT_TRUE(at_once.empty());
}

}  // namespace
}  // namespace grivlet
