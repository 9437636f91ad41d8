// Where a reader's problem messages go: the run's ErrorLog, or the notes a
// sheet read on a worker thread carries until its turn (SheetNotes).
#pragma once

#include <string>

namespace grivlet {

class LogSink {
public:
    virtual ~LogSink() = default;
    // One message (program text, its own "\n").
    virtual void log(const std::string& message) = 0;
};

}  // namespace grivlet
