/*
 * Each call becomes a note in one queue, its text appended to a shared string, and replay says the
 * notes in order and empties the queue. With a window set, say replays at once, so the queue holds
 * one note at most.
 */
#include "convert/common/sheet_notes.h"

namespace grivlet {

void SheetNotes::say(Kind kind, const std::string& text, std::int64_t steps) {
    texts_ += text;
    notes_.push_back({kind, texts_.size(), steps});
    if (window_) replay(*window_, *log_);
}

void SheetNotes::log(const std::string& message) { say(Kind::log, message, 0); }

void SheetNotes::set_message(const std::string& text) { say(Kind::message, text, 0); }

void SheetNotes::advance(const std::string& item, std::int64_t steps) { say(Kind::advance, item, steps); }

void SheetNotes::set_done(std::int64_t steps) { say(Kind::done, {}, steps); }

void SheetNotes::set_total(std::int64_t steps) { say(Kind::total, {}, steps); }

void SheetNotes::replay(Progress& progress, LogSink& log) { replay(progress, nullptr, log); }

void SheetNotes::replay(CWorkJobDlg& progress, LogSink& log) { replay(progress, &progress, log); }

void SheetNotes::replay(Progress& progress, CWorkJobDlg* window, LogSink& log) {
    std::size_t begin = 0;
    for (const Note& n : notes_) {
        // Texts "ab", "" and "c" have the ends 2, 2 and 3; a counter note has an empty text and
        // leaves begin where it was.
        said_.assign(texts_, begin, n.text_end - begin);
        begin = n.text_end;
        switch (n.kind) {
        case Kind::log: log.log(said_); break;
        case Kind::message: progress.set_message(said_); break;
        case Kind::advance: progress.advance(said_, n.steps); break;
        case Kind::done:
            // window is null when replaying into a plain Progress, and the counter notes are then
            // dropped.
            if (window) window->done = n.steps;
            break;
        case Kind::total:
            if (window) window->total = n.steps;
            break;
        }
    }
    // Both are cleared together, since text_end counts from the start of texts_.
    notes_.clear();
    texts_.clear();
}

}  // namespace grivlet
