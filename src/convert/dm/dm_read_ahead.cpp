#include "convert/dm/dm_read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <variant>

#include "convert/common/sheet_pipeline.h"
#include "convert/dm/dm_lines.h"
#include "platform/cp932.h"

namespace grivlet::dm {
namespace {

constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();

// The sheet header of a part after the first is read through this little.
constexpr std::size_t kHeaderBuffer = std::size_t{16} << 10;
// A part is read through a buffer of its own, made for each part: smaller
// than a whole file's, so that parts read at once cost little memory.
constexpr std::size_t kPartBuffer = std::size_t{64} << 10;

// ---- what a part records -----------------------------------------------------------------

struct GroupBegins {
    int layer;
};
struct LineRecord {  // a LineElement; its points in the batch's pool
    int type, layer, code, line_flag, value;
    std::size_t first, count;
};
struct AnnotationRef {
    std::size_t index;  // in the batch's annotations
};
struct ProgressAt {  // the group reader's progress up to a byte position of the file
    std::size_t item;  // in the batch's texts
    std::uint64_t position;
};
struct ProgressMessage {
    std::size_t text;
};
struct LogLine {
    std::size_t text;
};

using Event = std::variant<GroupBegins, LineRecord, PointElement, DirectionElement, AnnotationRef, ProgressAt,
                           ProgressMessage, LogLine>;

struct Batch {
    std::vector<Event> events;
    std::vector<ShapePoint> points;
    std::vector<AnnotationElement> annotations;
    std::vector<std::string> texts;
};

// Records what the group reader of a part hands on, logs and reports. Its
// progress is kept as the byte position reached: the steps are counted when
// the parts are replayed, from where the part before left off.
class Recorder : public ElementSink, public Progress, public LogSink {
public:
    Recorder(Batch& batch, std::uint64_t start) : b_(batch), position_(start) {}

    void begin_group(int layer) override { b_.events.emplace_back(GroupBegins{layer}); }
    void line(const LineElement& e) override {
        const std::vector<ShapePoint>& points = *e.points;
        b_.events.emplace_back(LineRecord{e.type, e.layer, e.code, e.line_flag, e.value, b_.points.size(), points.size()});
        b_.points.insert(b_.points.end(), points.begin(), points.end());
    }
    void point(const PointElement& e) override { b_.events.emplace_back(e); }
    void direction(const DirectionElement& e) override { b_.events.emplace_back(e); }
    void annotation(const AnnotationElement& e) override {
        b_.annotations.push_back(e);
        b_.events.emplace_back(AnnotationRef{b_.annotations.size() - 1});
    }
    void set_message(const std::string& text) override { b_.events.emplace_back(ProgressMessage{keep(text)}); }
    void advance(const std::string& item, std::int64_t steps) override {
        position_ += static_cast<std::uint64_t>(steps);
        b_.events.emplace_back(ProgressAt{keep(item), position_});
    }
    void log(const std::string& message) override { b_.events.emplace_back(LogLine{keep(message)}); }

private:
    // The progress item comes again and again: kept once while it repeats.
    std::size_t keep(const std::string& text) {
        if (b_.texts.empty() || b_.texts.back() != text) b_.texts.push_back(text);
        return b_.texts.size() - 1;
    }
    Batch& b_;
    std::uint64_t position_;
};

class NoLog : public LogSink {
public:
    void log(const std::string&) override {}
};

// ---- the parts ----------------------------------------------------------------------------

struct Part {
    std::size_t sheet;
    std::uint64_t index;  // within the sheet; it covers [index, index + 1) x part bytes
    bool last;            // of its sheet
};

struct PartRead {
    Batch batch;
    bool usable = true;        // begun at its place with the sheet header (else read in turn)
    bool reached_end = false;  // its groups ended at its end: the sheet goes on after it
    bool exact = false;        // and it read no sheet header but the file's first
    std::uint64_t end = 0;     // where its reading stopped
    GroupReader::State state;  // what it left for the groups after it
};

PartRead read_part(const Part& part, const DmSheet& sheet, const std::string& cannot_open_format,
                   std::uint64_t part_bytes) {
    PartRead r;
    const std::string path_text = path_to_text(sheet.path);
    LineReader in(std::min(kPartBuffer, line_buffer_size()));
    if (!in.open(sheet.path)) {
        if (part.index == 0)
            Recorder(r.batch, 0).log(with_path(cannot_open_format, path_text));
        else
            r.usable = false;
        return r;
    }
    const std::uint64_t from = part.index * part_bytes;
    std::uint64_t begin = 0;
    GroupReader::State state;
    if (part.index > 0) {
        // The sheet header in effect: the file's first (a part that finds
        // another one leaves the rest of the sheet to be read in turn).
        LineReader head(std::min(kHeaderBuffer, line_buffer_size()));
        NoLog quiet;
        GroupReader first(head, path_text, quiet, nullptr);
        begin = group_line_at_or_after(sheet.path, from);
        if (!head.open(sheet.path) || !first.read_to_first_group() || !in.seek(begin)) {
            r.usable = false;
            return r;
        }
        state = first.state();
    }
    const std::uint64_t end = part.last ? kNoEnd : group_line_at_or_after(sheet.path, from + part_bytes);
    Recorder recorder(r.batch, begin);
    GroupReader reader(in, path_text, recorder, &recorder);
    if (part.index > 0) reader.resume(state);
    reader.set_end(end);
    int layer = 0;
    while (reader.next_group(recorder, layer)) {
    }
    r.end = in.position();
    r.reached_end = reader.reached_end();
    r.exact = r.reached_end && r.end == end && reader.headers_read() <= (part.index == 0 ? 1 : 0);
    r.state = reader.state();
    return r;
}

// The group reader's progress reaching the target as steps from the byte
// position reported last (shared by the parts of a sheet).
class StepsFrom : public Progress {
public:
    StepsFrom(SheetTarget& target, std::uint64_t& reported, std::uint64_t start)
        : target_(target), reported_(reported), position_(start) {}
    void set_message(const std::string& text) override { target_.set_message(text); }
    void advance(const std::string& item, std::int64_t steps) override {
        position_ += static_cast<std::uint64_t>(steps);
        target_.advance(item, static_cast<std::int64_t>(position_ - reported_));
        reported_ = position_;
    }

private:
    SheetTarget& target_;
    std::uint64_t& reported_;
    std::uint64_t position_;
};

// Reads a sheet in turn from byte `at` on (its groups with `state`) straight
// into target and log; progress steps counted from `reported`.
void read_in_turn(const DmSheet& sheet, std::uint64_t at, const GroupReader::State& state, ErrorLog& log,
                  const std::string& cannot_open_format, SheetTarget& target, std::uint64_t& reported) {
    const std::string path_text = path_to_text(sheet.path);
    LineReader in;
    if (!in.open(sheet.path) || (at > 0 && !in.seek(at))) {
        log.log(with_path(cannot_open_format, path_text));
        return;
    }
    StepsFrom progress(target, reported, at);
    GroupReader reader(in, path_text, log, &progress);
    reader.resume(state);
    int layer = 0;
    while (target.wants_more() && reader.next_group(target.sink(), layer)) {
    }
}

// Replays the parts in order; where they cannot stand for a sheet, reads the
// rest of it in turn.
class PartReplay {
public:
    PartReplay(const std::vector<DmSheet>& sheets, ErrorLog& log, const std::string& cannot_open_format,
               SheetTarget& target)
        : sheets_(sheets), log_(log), cannot_open_(cannot_open_format), target_(target) {}

    bool use(const Part& part, const PartRead& r) {
        if (part.index == 0) {
            sheet_done_ = false;
            reported_ = 0;
            target_.sheet_begins(part.sheet);
        }
        if (sheet_done_) return target_.wants_more();
        if (!r.usable) {
            read_rest_in_turn(part.sheet, resume_at_, resume_state_);
            sheet_done_ = true;
            return target_.wants_more();
        }
        if (!replay(r.batch)) return false;
        if (!r.reached_end) {
            sheet_done_ = true;  // the reading of the file ended in this part
        } else if (!r.exact) {
            read_rest_in_turn(part.sheet, r.end, r.state);
            sheet_done_ = true;
        } else {
            resume_at_ = r.end;
            resume_state_ = r.state;
        }
        return target_.wants_more();
    }

private:
    bool replay(const Batch& b) {
        for (const Event& event : b.events) {
            if (!target_.wants_more()) return false;
            std::visit([&](const auto& e) { hand_on(b, e); }, event);
        }
        return true;
    }
    void hand_on(const Batch&, const GroupBegins& e) { target_.sink().begin_group(e.layer); }
    void hand_on(const Batch& b, const LineRecord& r) {
        const auto first = b.points.begin() + static_cast<std::ptrdiff_t>(r.first);
        scratch_.assign(first, first + static_cast<std::ptrdiff_t>(r.count));
        LineElement e;
        e.type = r.type;
        e.layer = r.layer;
        e.code = r.code;
        e.line_flag = r.line_flag;
        e.value = r.value;
        e.points = &scratch_;
        target_.sink().line(e);
    }
    void hand_on(const Batch&, const PointElement& e) { target_.sink().point(e); }
    void hand_on(const Batch&, const DirectionElement& e) { target_.sink().direction(e); }
    void hand_on(const Batch& b, const AnnotationRef& e) { target_.sink().annotation(b.annotations[e.index]); }
    void hand_on(const Batch& b, const ProgressAt& e) {
        target_.advance(b.texts[e.item], static_cast<std::int64_t>(e.position - reported_));
        reported_ = e.position;
    }
    void hand_on(const Batch& b, const ProgressMessage& e) { target_.set_message(b.texts[e.text]); }
    void hand_on(const Batch& b, const LogLine& e) { log_.log(b.texts[e.text]); }

    void read_rest_in_turn(std::size_t sheet, std::uint64_t at, const GroupReader::State& state) {
        read_in_turn(sheets_[sheet], at, state, log_, cannot_open_, target_, reported_);
    }

    const std::vector<DmSheet>& sheets_;
    ErrorLog& log_;
    const std::string& cannot_open_;
    SheetTarget& target_;
    bool sheet_done_ = false;
    std::uint64_t reported_ = 0;  // byte position of the sheet's progress reported last
    std::uint64_t resume_at_ = 0;
    GroupReader::State resume_state_;
    std::vector<ShapePoint> scratch_;  // the points of the line being handed on
};

}  // namespace

std::uint64_t group_line_at_or_after(const std::filesystem::path& file, std::uint64_t from) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kNoEnd;
    struct stat st {};
    const std::uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : kNoEnd;
    // Windows of the file from the byte before `from`: a line feed there
    // followed by "H" is a line that begins with it.
    constexpr std::size_t kWindow = std::size_t{64} << 10;
    std::vector<char> buf(kWindow);
    std::uint64_t at = from > 0 ? from - 1 : 0;
    std::uint64_t found = kNoEnd;
    bool first = true;
    for (;;) {
        const ssize_t got = ::pread(fd, buf.data(), buf.size(), static_cast<off_t>(at));
        if (got < 0) break;
        const auto n = static_cast<std::size_t>(got);
        if (first && from == 0 && n > 0 && buf[0] == 'H') {
            found = 0;
            break;
        }
        first = false;
        if (n < 2) {
            found = size;  // the end of the file: no such line
            break;
        }
        if (const void* hit = ::memmem(buf.data(), n, "\nH", 2)) {
            found = at + static_cast<std::uint64_t>(static_cast<const char*>(hit) - buf.data()) + 1;
            break;
        }
        at += n - 1;  // the last byte may be the line feed of the next window's "H"
    }
    ::close(fd);
    return found;
}

void read_sheets_ahead(const std::vector<DmSheet>& sheets, ErrorLog& log, const std::string& cannot_open_format,
                       SheetTarget& target, int jobs, std::uint64_t part_bytes) {
    part_bytes = std::max<std::uint64_t>(part_bytes, 1);
    std::vector<Part> parts;
    std::vector<std::uint64_t> part_sizes;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const std::uint64_t size = input_bytes(sheets[s].path);
        const std::uint64_t count = std::max<std::uint64_t>(1, (size + part_bytes - 1) / part_bytes);
        for (std::uint64_t k = 0; k < count; ++k) {
            parts.push_back({s, k, k + 1 == count});
            part_sizes.push_back(std::min(part_bytes, size - std::min(size, k * part_bytes)));
        }
    }
    PartReplay replay(sheets, log, cannot_open_format, target);
    run_sheets_in_order<PartRead>(
        parts.size(), jobs,
        [&](std::size_t i) { return read_part(parts[i], sheets[parts[i].sheet], cannot_open_format, part_bytes); },
        [&](std::size_t i, PartRead& r) { return replay.use(parts[i], r); },
        sheet_pipeline_window(part_sizes, jobs));
}

void read_sheets_in_turn(const std::vector<DmSheet>& sheets, ErrorLog& log, const std::string& cannot_open_format,
                         SheetTarget& target) {
    for (std::size_t i = 0; i < sheets.size() && target.wants_more(); ++i) {
        target.sheet_begins(i);
        std::uint64_t reported = 0;
        read_in_turn(sheets[i], 0, GroupReader::State{}, log, cannot_open_format, target, reported);
    }
}

}  // namespace grivlet::dm
