/*
 * Reads a file one layer per call of read_jmc_layer into flat pools that refer to each other by
 * index: areas to rings, rings to signed slot numbers, slots to lines, lines to points. A file
 * must be opened first, and each call empties the tables, so a caller has to use a layer before
 * asking for the next. Sheet code and origin outlive the layer, because later layers of the same
 * sheet have no sheet header of their own. Record readers take lines through body_next, which
 * keeps the count against the layer header.
 */
#include "convert/legacy/jmc_reader.h"

#include <algorithm>

#include "platform/cp932.h"

namespace grivlet {

namespace {

// Texts with % marks go through format_text, so their order of arguments is fixed by the calls;
// the others are appended to the path.
struct Texts {
    std::string no_data = J(" ファイルにデータがありません。\n");
    std::string no_layer_header = J(" ファイルにレイヤヘッダがありません。\n");
    std::string bad_layer_header = J(" ファイルのレイヤヘッダに対応できません。\n");
    std::string short_records = J(" ファイルのレコード数が足りません。\n");
    std::string short_records_sheet = J("%s [%s] ファイルのレコード数が足りません。\n");
    std::string bad_serial = J("%s ファイルのライン一連番号 [%d] が範囲外です。\n");
    std::string short_coordinates = J(" ファイルのライン座標レコード数が足りません。\n");
    std::string short_entries = J(" ファイルのエリア構成レコード数が足りません。\n");
    std::string bad_area = J("%s ファイルの一部のエリア [%s - %d - %d] を構成できません。\n");
    std::string short_attribute = J(" ファイルの属性レコードが足りません。\n");
};

// Built on first use, and the language guarantees this happens once even when several threads read
// sheets.
const Texts& texts() {
    static const Texts t;
    return t;
}

constexpr int kPointsPerLine = 7;
constexpr int kEntriesPerLine = 14;
constexpr int kSeaCode = 99999;
constexpr int kSheetHeight = 5;    // minutes
constexpr double kSheetWidth = 7.5;


}  // namespace

// One slot more than kMaxSerial lets a serial index the table directly; slot 0 is never filled.
JmcReader::JmcReader() : lines_(static_cast<std::size_t>(kMaxSerial) + 1) {}

bool JmcReader::open(const std::filesystem::path& path) {
    path_text_ = path_to_text(path);
    sheet_code_.clear();
    origin_lat_ = origin_lon_ = 0;
    clear_tables();
    return file_.open(path);
}

void JmcReader::clear_tables() {
    // Resets just the slots the last layer filled, so it must precede used_.clear(). A stale slot
    // would let an area of the next layer take a line of the previous one.
    for (int s : used_) lines_[static_cast<std::size_t>(s)] = JmcLine{};
    used_.clear();
    points_.clear();
    areas_.clear();
    rings_.clear();
    serials_.clear();
    annotations_.clear();
    offset_ = 0;
    stored_lines_ = 0;
    area_since_separator_ = false;
}

SheetFrame JmcReader::frame() const { return SheetFrame{kSheetWidth, kSheetHeight, origin_lon_, origin_lat_}; }

ShapePoint JmcReader::to_degrees(int x, int y) const { return frame().degrees(x, y); }

bool JmcReader::body_next(std::string_view& line) {
    if (!file_.next(line)) return false;
    ++body_read_;
    return true;
}

// Gives the line back to the file and to the count, so it may follow only a successful body_next.
void JmcReader::body_push_back() {
    file_.unread();
    --body_read_;
}

int JmcReader::read_jmc_layer() {
    const Texts& t = texts();
    clear_tables();
    if (!file_.is_open()) return 0;

    std::string_view s;
    for (;;) {
        if (!file_.next(s)) return 0;
        // Also passes over blank lines, so s[0] exists below.
        if (s.size() <= 70) continue;
        if (s[0] == 'M' || s[0] == 'H') break;
    }
    if (s[0] == 'M') {
        sheet_code_ = text_field(s, 2, 6);
        // Origin in minutes: code 533945 gives latitude 53 * 40 + 4 * 5 = 2140 (35°40') and
        // longitude 39 * 60 + 6000 + 5 * 7.5 = 8377.5 (139°37.5').
        origin_lat_ = field_int(s, 2, 2) * 60.0 / 1.5 + field_int(s, 6, 1) * 5;
        origin_lon_ = field_int(s, 4, 2) * 60.0 + 6000.0 + field_int(s, 7, 1) * 7.5;
        if (!file_.next(s)) {
            report(path_text_ + t.no_data);
            return 0;
        }
        if (record_kind(s) != 'H') {
            report(path_text_ + t.no_layer_header);
            return 0;
        }
    }
    if (s.size() < 2 || (s[1] != '1' && s[1] != '2')) {
        report(path_text_ + t.bad_layer_header);
        return 0;
    }
    const int layer_code = field_int(s, 2, 2);
    // Counts physical lines of the body, so coordinate, entry and attribute lines count as well as
    // records.
    const int count = field_int(s, 24, 5);

    body_read_ = 0;
    while (body_read_ < count) {
        if (!body_next(s)) {
            report(path_text_ + t.short_records);
            // What was read so far stays in the tables, and the layer code is still returned.
            break;
        }
        const char kind = record_kind(s);
        // A sheet header ends the layer as a layer header does: read as a
        // body line, the next sheet's first layer would be placed on this
        // sheet's origin.
        if (kind == 'H' || (kind == 'M' && s.size() > 70)) {
            report(format_text(t.short_records_sheet.c_str(), path_text_.c_str(), sheet_code_.c_str()));
            body_push_back();
            break;
        }
        if (kind == 'N') {
            if (area_since_separator_) {
                // With 250 lines stored, serial 1 of the next block lands in slot 351. Clearing
                // the flag keeps a second separator in a row from moving the offset again.
                offset_ = stored_lines_ + 100;
                area_since_separator_ = false;
            }
        } else if (kind == 'L') {
            read_line_record(s);
        } else if (kind == 'A') {
            area_since_separator_ = true;
            read_area_record(s);
        } else if (kind == 'P') {
            if (!read_annotation(s)) break;
        }
    }
    std::sort(used_.begin(), used_.end());
    return layer_code;
}

void JmcReader::read_line_record(std::string_view record) {
    const Texts& t = texts();
    const int serial = field_int(record, 6, 5) + offset_;
    if (serial < 1 || serial > kMaxSerial) {
        report(format_text(t.bad_serial.c_str(), path_text_.c_str(), serial));
        return;  // its coordinate lines pass as ignored lines
    }
    JmcLine& slot = lines_[static_cast<std::size_t>(serial)];
    // A repeated serial overwrites its slot and is listed once, yet stored_lines_ counts it again.
    if (!slot.used) used_.push_back(serial);
    slot.used = true;
    ++stored_lines_;
    slot.layer_code = field_int(record, 2, 2);
    slot.data_code = field_int(record, 4, 2);
    slot.line_code = field_int(record, 11, 6);
    slot.left_code = field_int(record, 29, 5);
    slot.right_code = field_int(record, 34, 5);
    const int n = std::max(0, field_int(record, 39, 6));
    slot.first = static_cast<std::uint32_t>(points_.size());

    int remaining = n;
    std::string_view c;
    while (remaining > 0) {
        if (!body_next(c)) {
            report(path_text_ + t.short_coordinates);
            // Code 0 makes read_area_record drop any area that names this line, while the slot
            // stays listed with the points it got.
            slot.data_code = 0;
            break;
        }
        if (starts_record(c)) {
            report(path_text_ + t.short_coordinates);
            slot.data_code = 0;
            body_push_back();
            break;
        }
        // The last line holds the rest: 16 points come as 7, 7 and 2.
        const int k = std::min(kPointsPerLine, remaining);
        frame().read_points(c, k, points_);
        remaining -= k;
    }
    slot.count = static_cast<std::uint32_t>(points_.size() - slot.first);
}

void JmcReader::read_area_record(std::string_view record) {
    const Texts& t = texts();
    JmcArea area;
    area.layer_code = field_int(record, 2, 2);
    area.code = field_int(record, 4, 5);
    if (!output_sea_ && area.code == kSeaCode) return;  // its entry lines pass as ignored lines
    area.number = field_int(record, 9, 5);
    area.first_ring = static_cast<std::uint32_t>(rings_.size());
    const std::size_t serials_at_start = serials_.size();
    // The area's rings and serials are the tail of the shared pools, so cutting back to the
    // starting sizes removes them and nothing else.
    auto drop = [&] {
        rings_.resize(area.first_ring);
        serials_.resize(serials_at_start);
    };

    const int entries = std::max(0, field_int(record, 24, 4));
    JmcRing ring;
    ring.first = static_cast<std::uint32_t>(serials_.size());
    int remaining = entries;
    std::string_view c;
    while (remaining > 0) {
        if (!body_next(c)) {
            report(path_text_ + t.short_entries);
            drop();
            return;
        }
        if (starts_record(c)) {
            report(path_text_ + t.short_entries);
            body_push_back();
            drop();
            return;
        }
        const int k = std::min(kEntriesPerLine, remaining);
        for (int j = 0; j < k; ++j) {
            const int e = field_int(c, static_cast<std::size_t>(5 * j), 5);
            // Zero ends a ring: entries 5, 0, -7, 8 make the rings {5} and {-7, 8}. Two zeros in a
            // row store an empty ring.
            if (e == 0) {
                ring.count = static_cast<std::uint32_t>(serials_.size() - ring.first);
                rings_.push_back(ring);
                ring.first = static_cast<std::uint32_t>(serials_.size());
                continue;
            }
            const int slot = (e < 0 ? -e : e) + offset_;
            // The bound is tested before the slot is read. Lines must come before the areas that
            // name them, since an unfilled slot has data code 0 too.
            if (slot > kMaxSerial || lines_[static_cast<std::size_t>(slot)].data_code == 0) {
                report(format_text(t.bad_area.c_str(), path_text_.c_str(), sheet_code_.c_str(),
                                   area.number, e < 0 ? -slot : slot));
                drop();
                return;  // its remaining entry lines pass as ignored lines
            }
            serials_.push_back(e < 0 ? -slot : slot);
        }
        remaining -= k;
    }
    // The last ring has no closing zero, so it is stored here; an area with no entries gets one
    // empty ring.
    ring.count = static_cast<std::uint32_t>(serials_.size() - ring.first);
    rings_.push_back(ring);
    area.ring_count = static_cast<std::uint32_t>(rings_.size() - area.first_ring);
    areas_.push_back(area);
}

// False when the layer ends here (the attribute line is missing).
bool JmcReader::read_annotation(std::string_view record) {
    const Texts& t = texts();
    JmcAnnotation a;
    a.data_code = field_int(record, 4, 2);
    a.position = to_degrees(field_int(record, 11, 5), field_int(record, 16, 5));
    const int flag = field_int(record, 23, 2);
    // Stored before the attribute line is looked for, so a missing one leaves the annotation with
    // empty style and name.
    annotations_.push_back(std::move(a));
    if (flag == 0) return true;
    std::string_view c;
    if (!body_next(c)) {
        report(path_text_ + t.short_attribute);
        return false;
    }
    if (starts_record(c)) {
        report(path_text_ + t.short_attribute);
        body_push_back();
        return false;
    }
    annotations_.back().style = text_field(c, 28, 2);
    annotations_.back().name = text_field(c, 32, 40);
    return true;
}

}  // namespace grivlet
