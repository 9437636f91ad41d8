// What reading one sheet has to say to the run, kept in order until the sheet
// is used on the run's thread: problem messages for the error log and the
// progress steps (status lines, items and step counts) of the read. A reader
// writes into SheetNotes as it would into the error log and the progress
// window; replay() then says it all there, in the same order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "job/log_sink.h"
#include "job/work_job.h"

namespace grivlet {

class SheetNotes : public Progress, public LogSink {
public:
    void log(const std::string& message) override;
    void set_message(const std::string& text) override;
    void advance(const std::string& item, std::int64_t steps) override;

    // Says everything noted, in order, and forgets it.
    void replay(Progress& progress, LogSink& log);
    bool empty() const { return notes_.empty(); }

private:
    enum class Kind { log, message, advance };
    struct Note {
        Kind kind;
        std::string text;
        std::int64_t steps;
    };
    std::vector<Note> notes_;
};

}  // namespace grivlet
