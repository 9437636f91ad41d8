#include "convert/common/sheet_notes.h"

namespace grivlet {

void SheetNotes::log(const std::string& message) { notes_.push_back({Kind::log, message, 0}); }

void SheetNotes::set_message(const std::string& text) { notes_.push_back({Kind::message, text, 0}); }

void SheetNotes::advance(const std::string& item, std::int64_t steps) {
    notes_.push_back({Kind::advance, item, steps});
}

void SheetNotes::replay(Progress& progress, LogSink& log) {
    for (const Note& n : notes_) {
        switch (n.kind) {
        case Kind::log: log.log(n.text); break;
        case Kind::message: progress.set_message(n.text); break;
        case Kind::advance: progress.advance(n.text, n.steps); break;
        }
    }
    notes_.clear();
}

}  // namespace grivlet
