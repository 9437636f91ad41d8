// What reading one sheet has to say to the run, kept in order until the sheet
// is used on the run's thread: problem messages for the error log and the
// progress steps (status lines, items and step counts) of the read. A reader
// writes into SheetNotes as it would into the error log and the progress
// window; replay() then says it all there, in the same order.
//
// A reader that sets the window's counters directly (a bar restarted per file
// or per layer) notes that with set_done / set_total; those notes reach a
// CWorkJobDlg only, the window that has the counters.
//
// Where the read runs on the run's own thread and is used at once (one job,
// or a run of one sheet: sheet_pipeline_is_sequential), notes made with the
// window and log say everything at once instead: the window moves while a
// long sheet is read, as it does without the pipeline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "job/log_sink.h"
#include "job/work_job.h"

namespace grivlet {

class SheetNotes : public Progress, public LogSink {
public:
    SheetNotes() = default;
    // Says everything at once into progress and log (nothing is kept).
    SheetNotes(CWorkJobDlg& progress, LogSink& log) : window_(&progress), log_(&log) {}

    void log(const std::string& message) override;
    void set_message(const std::string& text) override;
    void advance(const std::string& item, std::int64_t steps) override;
    // CWorkJobDlg::done = steps, CWorkJobDlg::total = steps, in their turn.
    void set_done(std::int64_t steps);
    void set_total(std::int64_t steps);

    // Says everything noted, in order, and forgets it. A plain Progress has no
    // counters: a notes object holding set_done / set_total is replayed into a
    // CWorkJobDlg (the overload below).
    void replay(Progress& progress, LogSink& log);
    void replay(CWorkJobDlg& progress, LogSink& log);
    bool empty() const { return notes_.empty(); }

private:
    enum class Kind { log, message, advance, done, total };
    // The texts of all notes are kept one after another in texts_, so that a
    // note costs no allocation of its own (a folder of thousands of small
    // files notes a few texts per file).
    struct Note {
        Kind kind;
        std::size_t text_end;  // end of the note's text in texts_
        std::int64_t steps;
    };
    void replay(Progress& progress, CWorkJobDlg* window, LogSink& log);
    void say(Kind kind, const std::string& text, std::int64_t steps);
    std::vector<Note> notes_;
    std::string texts_;
    std::string said_;  // the text being said, reused
    CWorkJobDlg* window_ = nullptr;  // with log_: said at once
    LogSink* log_ = nullptr;
};

}  // namespace grivlet
