// Reading the sheets of a DM conversion on several threads while the calling
// thread writes what they read, in the very order of reading one sheet after
// another on a single thread.
//
// A sheet is read in parts of about kDmPartBytes: each part begins at a line
// of a group header ("H" at the start of a line) and holds the groups that
// begin in it. The parts are read on the workers of the sheet pipeline, each
// recording what it reads (sheet starts, groups, elements, log lines, progress
// steps) into a result of its own, and replayed on the calling thread in
// order. A part after the first reads the sheet header at the file's start
// for itself. Where the parts cannot stand for the whole (a second sheet
// header, a header that runs past its part), the rest of the sheet is read in
// turn on the calling thread; a part where the reading of the file ended (end
// of file, the end-of-file mark, a header error) ends the sheet.
//
// The error log and the progress window stay the caller's: the workers only
// record.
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
    // the reading ends at the next part (in turn: the next group).
    virtual bool wants_more() const { return true; }
};

inline constexpr std::uint64_t kDmPartBytes = std::uint64_t{512} << 10;

// Reads every sheet (a sheet that cannot be opened is logged with
// cannot_open_format, which takes the path) on `jobs` workers in parts of
// part_bytes, and replays them into target.
void read_sheets_ahead(const std::vector<DmSheet>& sheets, ErrorLog& log, const std::string& cannot_open_format,
                       SheetTarget& target, int jobs, std::uint64_t part_bytes = kDmPartBytes);

// The same on the calling thread alone (a run of one job): each sheet read
// straight into target, in the same order of calls.
void read_sheets_in_turn(const std::vector<DmSheet>& sheets, ErrorLog& log,
                         const std::string& cannot_open_format, SheetTarget& target);

// The offset of the first line at or after `from` that begins with "H" (a
// line begins at the file's start or after a line feed); the file's size when
// there is none or the file cannot be read.
std::uint64_t group_line_at_or_after(const std::filesystem::path& file, std::uint64_t from);

}  // namespace grivlet::dm
