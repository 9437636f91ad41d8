// Reading the sheets of a DM conversion ahead of writing them. A second thread
// opens the sheets in order and runs the group reader over each, recording what
// it reads (sheet starts, groups, elements, progress steps) in batches; the
// calling thread replays the batches into its SheetTarget in the very order of
// reading one sheet after another on a single thread.
//
// The error log belongs to the reading thread while the sheets are read: the
// reader's messages and "cannot open" go there in reading order, and the caller
// must not log until read_sheets_ahead returns. The progress window stays the
// caller's (a window belongs to the thread that made it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/dm/dm_format.h"
#include "convert/dm/dm_reader.h"
#include "job/error_log.h"

namespace grivlet::dm {

// What the replay hands the caller.
class SheetTarget {
public:
    virtual ~SheetTarget() = default;
    // Sheet `index` of the list is about to be read (before it is opened).
    virtual void sheet_begins(std::size_t index) = 0;
    // The elements of the sheet begun last go here.
    virtual ElementSink& sink() = 0;
    // The group reader's progress.
    virtual void advance(const std::string& item, std::int64_t steps) = 0;
    virtual void set_message(const std::string& text) = 0;
    // False when the caller wants nothing more (the writing failed for good):
    // the replay ends and the reading thread stops at its next group.
    virtual bool wants_more() const { return true; }
};

// Reads every sheet (a sheet that cannot be opened is logged with
// cannot_open_format, which takes the path) and replays it into target.
void read_sheets_ahead(const std::vector<DmSheet>& sheets, ErrorLog& log,
                       const std::string& cannot_open_format, SheetTarget& target);

// The same on the calling thread alone (a run of one job): each sheet read
// straight into target, in the same order of calls.
void read_sheets_in_turn(const std::vector<DmSheet>& sheets, ErrorLog& log,
                         const std::string& cannot_open_format, SheetTarget& target);

}  // namespace grivlet::dm
