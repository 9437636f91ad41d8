/*
 * Turns the lines of a DM file into calls on an element sink, one group at a time. next_group()
 * looks for the next long "M" or "H" line, takes in the sheet header at an "M", announces the
 * group's layer and passes "E" records of types 1, 2, 5, 6 and 7 to their readers, which fetch the
 * coordinate or attribute lines they need. The header's scale and axes stay in effect for later
 * groups until another "M"; resume() sets them for a reader that starts further on in the file. A
 * line read too far goes back with unread().
 */
#include "convert/dm/dm_reader.h"

#include <cmath>

#include "platform/cp932.h"

namespace grivlet::dm {

namespace {

constexpr std::size_t kShortLine = 70;  // lines this short never start a header or group
// The "M" record counts as the first of these, so the group header has to come within the first 64
// lines.
constexpr std::size_t kHeaderLines = 64;
constexpr int kProgressEvery = 200;

// The log texts, as program text.
struct Texts {
    std::string no_data = J("%s ファイルにデータがありません。\n");
    std::string no_group_header = J("%s ファイルにグループヘッダがありません。\n");
    std::string line_coords_short = J("%s ファイルのライン座標レコード数が足りません。\n");
    std::string coords_short = J("%s ファイルの座標レコードが足りません。\n");
    std::string line_coord_short = J("%s ファイルのライン座標レコードが足りません。\n");
    std::string attr_short = J("%s ファイルの属性レコードが足りません。\n");
    std::string line_attr_short = J("%s ファイルのライン属性レコードが足りません。\n");
    std::string progress_item = J(GroupReader::kProgressItem);
};

// Built on the first call; C++ makes that initialisation safe when several part readers get here
// at once.
const Texts& texts() {
    static const Texts t;
    return t;
}

}  // namespace

// angle runs counterclockwise from the x axis, direction clockwise from the y axis, both in
// degrees from 0 to below 360. Two equal points give angle 0 and direction 90.
void direction_angles(double x1, double y1, double x2, double y2, double& angle,
                      double& direction) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double a;
    if (dy == 0) {
        a = dx >= 0 ? 0 : 180;
    } else if (dx == 0) {
        a = dy >= 0 ? 90 : 270;
    } else {
        // atan knows only the slope, so the quadrant is restored in two steps. For dx = 1, dy = -1
        // it gives -45, then 135, then 315; for dx = -1, dy = -1 it gives 45, then 225.
        a = std::atan(dy / dx) * 180 / 3.14159265359;
        if (a < 0) a += 180;
        if (dy < 0) a += 180;
    }
    angle = a;
    // 450 - a is 90 - a plus a full turn, which keeps it positive; one subtraction is enough since
    // a is not negative. Angle 315 gives direction 135, angle 0 gives 450 and so 90.
    direction = 450 - a;
    if (direction >= 360) direction -= 360;
}

GroupReader::GroupReader(LineReader& in, std::string path_text, LogSink& log, Progress* progress)
    : in_(in), path_(std::move(path_text)), log_(log), progress_(progress) {
    item_text_ = texts().progress_item;
    // Progress is counted from where the input stands now, so a reader that reports progress is
    // made after its input is opened and moved to its start.
    reported_ = in_.position();
}

// Plain replacement of the first "%s", not printf formatting: a percent sign in the path has no
// effect.
std::string with_path(const std::string& format, const std::string& path_text) {
    const std::size_t at = format.find("%s");
    return at == std::string::npos ? format : format.substr(0, at) + path_text + format.substr(at + 2);
}

void GroupReader::log(const std::string& format) {
    if (!quiet_) log_.log(with_path(format, path_));
}

void GroupReader::resume(const State& state) {
    header_ = state.header;
    scale_ = state.scale;
    x_axis_ = state.x_axis;
    y_axis_ = state.y_axis;
}

bool GroupReader::next_group_start(std::string_view& line) {
    for (;;) {
        // Tested before each line of the search but not inside a group, so a group that begins
        // before end_ is read whole even where it runs past it. reached_end_ tells this stop from
        // the end of the input.
        if (in_.position() >= end_) {
            reached_end_ = true;
            return false;
        }
        if (!in_.next(line)) return false;
        if (line.size() > kShortLine && (line[0] == 'M' || line[0] == 'H')) return true;
    }
}

// Leaves the header state ready for state() and the input at the group header. Logging is off
// meanwhile, so that a header problem is not reported by this preliminary reading.
bool GroupReader::read_to_first_group() {
    quiet_ = true;
    std::string_view line;
    bool found = next_group_start(line);
    if (found) {
        if (line[0] == 'M')
            found = read_header(line);  // stands at the group header again
        else
            in_.unread();
    }
    quiet_ = false;
    return found;
}

void GroupReader::report_progress() {
    if (!progress_) return;
    const std::uint64_t pos = in_.position();
    // The steps are bytes read since the last report, not records.
    progress_->advance(item_text_, static_cast<std::int64_t>(pos - reported_));
    reported_ = pos;
}

double GroupReader::to_x(std::string_view y_field) const { return x_axis_(y_field); }

double GroupReader::to_y(std::string_view x_field) const { return y_axis_(x_field); }

// The "M" record and the lines after it up to the group header. On return the
// group header is the line read last.
bool GroupReader::read_header(std::string_view first) {
    ++headers_read_;
    std::vector<std::string> lines;
    // Copied, because the next read may refill the buffer that first points into.
    lines.emplace_back(first);
    std::string_view line;
    bool at_group = false;
    while (lines.size() < kHeaderLines) {
        if (!in_.next(line)) {
            log(texts().no_data);
            return false;
        }
        if (!line.empty() && line[0] == 'H') {
            at_group = true;
            break;
        }
        lines.emplace_back(line);
    }
    // An "M" record with the group header right behind it counts as a sheet without data.
    if (lines.size() == 1) {
        log(texts().no_data);
        return false;
    }
    header_ = parse_header(lines);
    scale_ = header_.scale();
    // The axes are crossed: the survey's x points north and its y east, while the output's x is
    // east. The output x therefore starts from the corner's y0 and is read from the y field.
    x_axis_ = Axis(scale_, header_.y0);
    y_axis_ = Axis(scale_, header_.x0);
    if (!at_group) {
        log(texts().no_group_header);
        return false;
    }
    in_.unread();  // the group header is read again below
    return true;
}

bool GroupReader::next_group(ElementSink& sink, int& layer) {
    std::string_view line;
    if (!next_group_start(line)) return false;
    if (line[0] == 'M') {
        if (!read_header(line)) return false;
        // Gives the line that read_header() put back, here accepted whatever its length.
        in_.next(line);  // the group header
    }
    if (line.empty() || line[0] != 'H') {
        log(texts().no_group_header);
        return false;
    }
    const int group_layer = to_int(field(line, 3, 4));
    sink.begin_group(group_layer);

    int records = 0;
    while (in_.next(line)) {
        // A "G" line, or an "M" or "H" of 70 characters or fewer, ends the group too;
        // next_group_start() then passes over it and all that follows up to the next long "M" or
        // "H".
        if (!line.empty() && (line[0] == 'M' || line[0] == 'H' || line[0] == 'G')) {
            in_.unread();
            break;
        }
        // Counts the lines this loop reads; those fetched by the element readers are not included.
        if (++records % kProgressEvery == 0) report_progress();
        if (line.empty() || line[0] != 'E') continue;
        switch (char_at(line, 2)) {
            case '1':
            case '2': read_line_element(line, sink); break;
            case '5': read_point(line, sink); break;
            case '6': read_direction(line, sink); break;
            case '7': read_annotation(line, sink); break;
            // The coordinate or attribute lines of other types are not fetched; the loop passes
            // over them because they do not begin with "E".
            default: break;
        }
    }
    report_progress();
    layer = group_layer;
    return true;
}

// All fields of rec are taken before the first in_.next(), which may overwrite the text behind it.
void GroupReader::read_line_element(std::string_view rec, ElementSink& sink) {
    LineElement e;
    e.type = char_at(rec, 2) - '0';
    e.layer = to_int(field(rec, 3, 4));
    e.code = to_int(field(rec, 5, 6));
    if (e.type == 2) e.line_flag = to_int(field(rec, 27, 27));
    const int count = to_int(field(rec, 28, 31));
    const int line_count = to_int(field(rec, 32, 35));
    e.value = to_int(field(rec, 50, 56));
    const bool three_d = char_at(rec, 21) == '3';
    const std::size_t width = three_d ? 21 : 14;
    // Either way a full line is 84 characters: 4 points of 21 or 6 of 14. The third 7 characters
    // of a 3D point are not read here.
    const int per_line = three_d ? 4 : 6;

    points_.clear();
    std::string_view line;
    for (int i = 0; i < line_count; ++i) {
        if (!in_.next(line)) {
            log(texts().line_coords_short);
            return;
        }
        if (is_record(line)) {
            log(texts().line_coords_short);
            // The record goes back so that only this element is lost and next_group() reads the
            // record as usual.
            in_.unread();
            return;
        }
        // The count stops the filling within the last line: 8 flat points on 2 lines are taken as
        // 6 and 2.
        for (int j = 0; j < per_line && static_cast<int>(points_.size()) < count; ++j) {
            const std::size_t off = static_cast<std::size_t>(j) * width;
            if (off >= line.size()) break;  // the line holds no further point
            const std::string_view p = line.substr(off, width);
            points_.push_back({to_x(field(p, 8, 14)), to_y(field(p, 1, 7))});
        }
    }
    // Only a complete element counts; one whose lines hold fewer points than it
    // announces (a line cut short, as at the end of a truncated file) is said.
    if (count < 1 || static_cast<int>(points_.size()) != count) {
        // A count below 1 also ends here, so front() and back() below never meet an empty vector.
        log(texts().line_coords_short);
        return;
    }
    // A 面 is a ring: one whose data stops short of its first point is closed
    // here, as a polygon ring of a shapefile must be.
    if (e.type == 1 && (points_.front().x != points_.back().x || points_.front().y != points_.back().y))
        points_.push_back(points_.front());
    // points_ is cleared for the next line element, so a sink that keeps the points has to copy
    // them during the call.
    e.points = &points_;
    sink.line(e);
}

void GroupReader::read_point(std::string_view rec, ElementSink& sink) {
    PointElement e;
    e.layer = to_int(field(rec, 3, 4));
    e.code = to_int(field(rec, 5, 6));
    e.value = to_int(field(rec, 50, 56));
    e.x = to_x(field(rec, 43, 49));
    e.y = to_y(field(rec, 36, 42));
    // Coordinates on a following line replace those of the record. If a record or the end of the
    // input comes instead, the record's own position stands and nothing is logged.
    if (char_at(rec, 21) != '0') {
        std::string_view line;
        if (in_.next(line)) {
            if (is_record(line)) {
                in_.unread();
            } else {
                e.y = to_y(field(line, 1, 7));
                e.x = to_x(field(line, 8, 14));
                // A height has no sheet corner to add, only the scale: 12500 at scale 1000 becomes
                // 12.5.
                e.height = to_double(field(line, 15, 21)) / scale_;
            }
        }
    }
    sink.point(e);
}

void GroupReader::read_direction(std::string_view rec, ElementSink& sink) {
    DirectionElement e;
    e.layer = to_int(field(rec, 3, 4));
    e.code = to_int(field(rec, 5, 6));
    e.value = to_int(field(rec, 50, 56));
    // Everything of the record is read before the next line: reading a line
    // may refill the buffer that rec points into.
    const int off = char_at(rec, 21) == '3' ? 21 : 14;
    std::string_view line;
    if (!in_.next(line)) {
        log(texts().coords_short);
        return;
    }
    if (is_record(line)) {
        log(texts().line_coord_short);
        in_.unread();
        return;
    }
    e.y = to_y(field(line, 1, 7));
    e.x = to_x(field(line, 8, 14));
    // The second point stands at 15-28, or at 22-35 when each point carries a height.
    const double y2 = to_y(field(line, off + 1, off + 7));
    const double x2 = to_x(field(line, off + 8, off + 14));
    direction_angles(e.x, e.y, x2, y2, e.angle, e.direction);
    sink.direction(e);
}

void GroupReader::read_annotation(std::string_view rec, ElementSink& sink) {
    AnnotationElement e;
    e.layer = to_int(field(rec, 3, 4));
    e.code = to_int(field(rec, 5, 6));
    const bool jis = to_int(field(rec, 24, 24)) == 1;
    e.x = to_x(field(rec, 43, 49));
    e.y = to_y(field(rec, 36, 42));
    std::string_view line;
    if (!in_.next(line)) {
        log(texts().attr_short);
        return;
    }
    if (is_record(line)) {
        log(texts().line_attr_short);
        in_.unread();
        return;
    }
    e.vertical = to_int(field(line, 1, 1));
    e.angle = to_int(field(line, 2, 8));
    e.size = to_int(field(line, 9, 13));
    e.thickness = to_int(field(line, 14, 18));
    e.line_size = to_int(field(line, 19, 20));
    const std::string_view text = field(line, 21, 84);
    // Converted only when both the element and the sheet header say JIS; otherwise the bytes are
    // taken as they are. Trimming comes after, so that it sees ideographic spaces in their
    // Shift_JIS form.
    e.text = trim_trailing_blanks(jis && header_.char_code < 1 ? jis_to_sjis(text) : std::string(text));
    sink.annotation(e);
}

}  // namespace grivlet::dm
