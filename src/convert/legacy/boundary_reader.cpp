/*
 * Turns one boundary file, layer by layer, into flat tables: line slots indexed by serial number,
 * and pools of points, components and signed serials that lines and areas refer to by first index
 * and count. A caller sets the choices, calls open(), then calls read_boundary_layer() until it
 * returns 0, using the tables between calls because each call empties them. Header errors give 0,
 * while faults inside a body are reported and the layer still returns its code. Area records are
 * checked against the line slots filled so far, so lines must precede the areas that use them.
 */
#include "convert/legacy/boundary_reader.h"

#include <algorithm>

#include "platform/cp932.h"

namespace grivlet {

namespace {

// Message texts (program text), converted once.
struct Texts {
    // Texts that begin with a space are appended to the path; those with placeholders go through
    // format_text, so their order must match the arguments passed there.
    std::string no_data = J(" ファイルにデータがありません。\n");
    std::string no_layer_header = J(" ファイルにレイヤヘッダがありません。\n");
    std::string bad_layer_header = J(" ファイルのレイヤヘッダに対応できません。\n");
    std::string bad_layer_code = J(" ファイルのレイヤコードに対応できません。\n");
    std::string short_records = J(" ファイルのレコード数が足りません。\n");
    std::string short_records_sheet = J("%s ファイルの図郭 %s のレコード数が足りません。\n");
    std::string bad_serial = J("%s ファイルのライン一連番号 [%d] が範囲外です。\n");
    std::string short_coordinates = J(" ファイルのライン座標レコード数が足りません。\n");
    std::string short_components = J(" ファイルのエリア構成レコード数が足りません。\n");
    std::string bad_area = J(" ファイルの一部のエリアを構成できません。\n");
};

// Built on first use; a local static is initialised once even when several worker threads arrive
// together.
const Texts& texts() {
    static const Texts t;
    return t;
}

constexpr int kPointsPerLine = 7;
constexpr int kSerialsPerLine = 12;
constexpr int kSeaCode = 99999;


}  // namespace

// Sheet sizes are in minutes of arc. The table has kMaxSerial + 1 slots so that a serial from 1 to
// 2999 is its own index; slot 0 stays unfilled.
BoundaryReader::BoundaryReader(BoundaryScale scale)
    : scale_(scale),
      sheet_h_(scale == BoundaryScale::k200000 ? 40.0 : 5.0),
      sheet_w_(scale == BoundaryScale::k200000 ? 60.0 : 7.5),
      lines_(static_cast<std::size_t>(kMaxSerial) + 1) {}

void BoundaryReader::set_choice(int layer_code, BoundaryChoice choice) {
    choice_[layer_code == 1 ? 0 : 1] = choice;
}

// Forgets the previous file's sheet, so that a file without a sheet header does not inherit its
// code or origin. The choices and the sea setting are kept from file to file.
bool BoundaryReader::open(const std::filesystem::path& path) {
    path_text_ = path_to_text(path);
    sheet_code_.clear();
    mesh_id_.clear();
    origin_lat_ = origin_lon_ = 0;
    clear_tables();
    return file_.open(path);
}

// Resets just the slots listed in used_, so the cost follows the lines actually read; a slot
// filled without being listed there would leak into the next layer.
void BoundaryReader::clear_tables() {
    for (int s : used_) lines_[static_cast<std::size_t>(s)] = BoundaryLine{};
    used_.clear();
    points_.clear();
    areas_.clear();
    components_.clear();
    serials_.clear();
}

SheetFrame BoundaryReader::frame() const { return SheetFrame{sheet_w_, sheet_h_, origin_lon_, origin_lat_}; }

ShapePoint BoundaryReader::to_degrees(int x, int y) const { return frame().degrees(x, y); }

// Origin in minutes: for 1:25,000, p = 53, a = 4 gives 53 * 40 + 4 * 5 = 2140 (35 degrees 40
// minutes), and q = 39, b = 5 gives 2340 + 6000 + 37.5 = 8377.5 (139.625 degrees).
void BoundaryReader::take_sheet_header(std::string_view line) {
    const int p = field_int(line, 2, 2);
    const int q = field_int(line, 4, 2);
    const int a = field_int(line, 6, 1);
    const int b = field_int(line, 7, 1);
    sheet_code_ = text_field(line, 2, scale_ == BoundaryScale::k200000 ? 4 : 6);
    mesh_id_ = text_field(line, 2, 4);
    origin_lat_ = p * 60.0 / 1.5 + a * sheet_h_;
    origin_lon_ = q * 60.0 + 6000.0 + b * sheet_w_;
}

bool BoundaryReader::body_next(std::string_view& line) {
    if (!file_.next(line)) return false;
    ++body_read_;
    return true;
}

// Hands a record line back so that the main loop, or the next call, meets it again. The count
// drops with it, otherwise the line would be counted twice against the layer's record count.
void BoundaryReader::body_push_back() {
    file_.unread();
    --body_read_;
}

int BoundaryReader::read_boundary_layer() {
    const Texts& t = texts();
    clear_tables();
    if (!file_.is_open()) return 0;

    std::string_view s;
    // Skips to the next header, which also passes over the body of an unwanted layer and whatever
    // an aborted one left behind. The length test comes first, so s[0] exists below.
    for (;;) {
        if (!file_.next(s)) return 0;
        if (s.size() <= 70) continue;
        if (s[0] == 'M' || s[0] == 'H') break;
    }
    if (s[0] == 'M') {
        take_sheet_header(s);
        if (!file_.next(s)) {
            report(path_text_ + t.no_data);
            return 0;
        }
        if (record_kind(s) != 'H') {
            report(path_text_ + t.no_layer_header);
            return 0;
        }
    }
    // The layer header after a sheet header has not been through the length test above, hence the
    // size check here.
    if (s.size() < 2 || s[1] != '2') {
        report(path_text_ + t.bad_layer_header);
        return 0;
    }
    const int layer_code = field_int(s, 2, 2);
    if (layer_code != 1 && layer_code != 5) {
        report(path_text_ + t.bad_layer_code);
        return 0;
    }
    const BoundaryChoice& choice = choice_[layer_code == 1 ? 0 : 1];
    if (!choice.any()) return layer_code;  // the body is passed over by the next call

    // The count covers every body line, including the coordinate and component lines that the
    // record readers take through body_next().
    const int record_count = field_int(s, 24, 5);
    body_read_ = 0;
    while (body_read_ < record_count) {
        if (!body_next(s)) {
            report(path_text_ + t.short_records);
            break;
        }
        const char kind = record_kind(s);
        // A header before the count is reached means the body is short. It is pushed back so the
        // next call starts from it; in a 1:200,000 file an M line does not end the body and is
        // passed over.
        if (kind == 'H' || (kind == 'M' && scale_ == BoundaryScale::k25000)) {
            if (scale_ == BoundaryScale::k25000)
                report(format_text(t.short_records_sheet.c_str(), path_text_.c_str(), sheet_code_.c_str()));
            else
                report(path_text_ + t.short_records);
            body_push_back();
            break;
        }
        if (kind == 'L') {
            if (choice.lines || choice.polygons) read_line_record(s);
        } else if (kind == 'A') {
            if (choice.polygons || choice.points) read_area_record(s, layer_code, choice);
        }
        // "N" records and anything else are passed over.
    }
    // Slots were listed in file order; used_serials() promises ascending order.
    std::sort(used_.begin(), used_.end());
    return layer_code;
}

void BoundaryReader::read_line_record(std::string_view record) {
    const Texts& t = texts();
    const int serial = field_int(record, 6, 5);
    if (serial < 1 || serial > kMaxSerial) {
        report(format_text(t.bad_serial.c_str(), path_text_.c_str(), serial));
        return;  // its coordinate lines pass as ignored lines
    }
    BoundaryLine& slot = lines_[static_cast<std::size_t>(serial)];
    // A repeated serial is listed once and its later record replaces the earlier one, whose points
    // stay in the pool unreferenced.
    if (!slot.used) used_.push_back(serial);
    slot.used = true;
    slot.data_code = field_int(record, 4, 2);
    slot.line_code = field_int(record, 11, 6);
    slot.left_code = field_int(record, 29, 5);
    slot.right_code = field_int(record, 39, 5);
    const int n = std::max(0, field_int(record, 49, 6));
    slot.first = static_cast<std::uint32_t>(points_.size());
    slot.count = 0;

    int remaining = n;
    std::string_view c;
    while (remaining > 0) {
        if (!body_next(c)) {
            report(path_text_ + t.short_coordinates);
            // Marks the line unusable, so an area that names it is dropped later; the points read
            // so far still belong to the slot.
            slot.data_code = 0;
            break;
        }
        if (starts_record(c)) {
            report(path_text_ + t.short_coordinates);
            slot.data_code = 0;
            body_push_back();
            break;
        }
        // Full lines carry seven points and the last one the rest: n = 16 is read as 7, 7 and 2.
        const int k = std::min(kPointsPerLine, remaining);
        frame().read_points(c, k, points_);
        remaining -= k;
    }
    // Taken from the growth of the pool, not from n, so it also holds for a line cut short.
    slot.count = static_cast<std::uint32_t>(points_.size() - slot.first);
}

void BoundaryReader::read_area_record(std::string_view record, int layer_code,
                                      const BoundaryChoice& choice) {
    const Texts& t = texts();
    const int code = field_int(record, 4, 5);
    if (!output_sea_ && code == kSeaCode) return;  // its component lines pass as ignored lines

    BoundaryArea area;
    area.code = code;
    area.representative = to_degrees(field_int(record, 14, 5), field_int(record, 19, 5));
    if (layer_code == 1) {
        area.names[0] = text_field(record, 32, 8);
        area.names[1] = text_field(record, 40, 16);
        area.names[2] = text_field(record, 56, 16);
    } else {
        area.names[0] = text_field(record, 32, 40);
    }
    area.first_component = static_cast<std::uint32_t>(components_.size());
    const int m = std::max(0, field_int(record, 24, 4));

    if (choice.polygons) {
        const std::size_t serials_at_start = serials_.size();
        // Takes the pools back to where they stood before this area. The area itself is appended
        // only at the end, so a failed one leaves nothing behind.
        auto drop = [&] {
            components_.resize(area.first_component);
            serials_.resize(serials_at_start);
        };
        bool have_previous = false;
        int previous_number = 0;
        std::string_view c;
        for (int comp = 0; comp < m; ++comp) {
            BoundaryComponent component;
            component.first = static_cast<std::uint32_t>(serials_.size());
            int wanted = 0;
            int got = 0;
            bool first_line = true;
            for (;;) {
                if (!body_next(c)) {
                    report(path_text_ + t.short_components);
                    drop();
                    return;
                }
                if (starts_record(c)) {
                    report(path_text_ + t.short_components);
                    body_push_back();
                    drop();
                    return;
                }
                const int number = field_int(c, 0, 5);
                // The 1:25,000 files may repeat the line of a component that is
                // already complete; such a line is passed over.
                if (scale_ == BoundaryScale::k25000 && first_line && have_previous &&
                    number == previous_number)
                    continue;
                have_previous = true;
                previous_number = number;
                // Only the first line of a component sets the number of serials wanted;
                // continuation lines just add to got.
                if (first_line) wanted = std::max(0, field_int(c, 5, 4));
                first_line = false;
                // The sign of the component number applies to each serial on its line: number -2
                // turns 15 into -15 and -15 into 15. Zero counts as negative.
                const int sign = number > 0 ? 1 : -1;
                // At most twelve serials per line: wanted = 30 takes 12, 12 and 6, in five-column
                // fields starting at column 9.
                const int take = std::min(kSerialsPerLine, wanted - got);
                for (int j = 0; j < take; ++j) {
                    const int serial = field_int(c, static_cast<std::size_t>(9 + 5 * j), 5) * sign;
                    const int slot = serial < 0 ? -serial : serial;
                    // The range test must come first because it guards the index. A data code of 0
                    // covers both slots never filled and lines cut short.
                    if (slot < 1 || slot > kMaxSerial ||
                        lines_[static_cast<std::size_t>(slot)].data_code == 0) {
                        report(path_text_ + t.bad_area);
                        drop();
                        return;  // its remaining component lines pass as ignored lines
                    }
                    serials_.push_back(serial);
                }
                got += take;
                // With nothing wanted, the component still uses up one line and is stored with a
                // count of 0.
                if (got >= wanted) break;
            }
            component.count = static_cast<std::uint32_t>(got);
            components_.push_back(component);
        }
        area.component_count = static_cast<std::uint32_t>(components_.size() - area.first_component);
    }
    areas_.push_back(std::move(area));
}

}  // namespace grivlet
