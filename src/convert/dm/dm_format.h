// Public-survey digital mapping data (DM): the record layout as this converter
// reads it, the sheet and item tables, and the folder scan.
//
// A DM file is text, one record per line; a record's kind is its first
// character. Positions in this code count from 1, as the record layouts are
// usually written down.
//
//   "M " sheet record (L0), followed by the rest of the sheet header (L1, L2, ...)
//        up to the first group header
//   "H " group header: layer code and the element counts per data type
//   "E"  element record: position 2 the data type digit (1-9), then the
//        type-specific fields; coordinate or attribute lines follow
//   "I " index record
//
// All texts kept here are program text (CP932).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/common/field_number.h"
#include "platform/host.h"

namespace grivlet::dm {

// ---- fixed-position fields ------------------------------------------------------

// Positions from..to (1-based, inclusive) of line, clipped to the line.
inline std::string_view field(std::string_view line, int from, int to) {
    if (from < 1 || to < from) return {};
    const std::size_t b = static_cast<std::size_t>(from - 1);
    if (b >= line.size()) return {};
    return line.substr(b, static_cast<std::size_t>(to - from + 1));
}
// The character at position pos (1-based), or '\0' beyond the line.
inline char char_at(std::string_view line, int pos) {
    if (pos < 1 || static_cast<std::size_t>(pos) > line.size()) return '\0';
    return line[static_cast<std::size_t>(pos - 1)];
}
// A whole-number field, read by the common rule (field_number).
inline int to_int(std::string_view text) { return field_number(text); }
// Decimal number with an optional fraction, read the same way. Nothing readable: 0.
double to_double(std::string_view text);
// True when line is a record (begins with a letter: character code of "A" or
// above) rather than a coordinate or attribute line.
inline bool is_record(std::string_view line) {
    return !line.empty() && static_cast<unsigned char>(line[0]) >= 'A';
}

// 7-bit JIS X 0208 text to Shift_JIS, two bytes at a time. A pair that is not
// a JIS character (both bytes 0x21-0x7E), such as two blanks, is kept as it is.
std::string jis_to_sjis(std::string_view jis);
// Removes trailing single-byte blanks and ideographic spaces ("　").
std::string trim_trailing_blanks(std::string_view text);

// Value x 1000, 0.5 added away from zero, truncated, / 1000.
double round_thousandth(double value);

// One coordinate axis of a sheet: a field value in the sheet's unit divided by
// the scale, added to the corner, taken to the nearest thousandth.
class Axis {
public:
    Axis() = default;
    Axis(double scale, double origin);
    // round_thousandth(to_double(text) / scale + origin)
    double reference(std::string_view text) const {
        return round_thousandth(to_double(text) / scale_ + origin_);
    }
    // The same value. A field of blanks, an optional '-' and digits to its
    // end (the usual case) is computed in whole thousandths, which gives the
    // very same double without the divisions.
    double operator()(std::string_view text) const;
    // That shortcut for a field already read as the whole number v: false when
    // it does not apply (the value then comes from operator()).
    bool of_whole(std::int32_t v, double& value) const {
        if (!exact_) return false;
        const std::int64_t k = v * factor_ + origin_k_;
        if (k == 0) return false;  // the reference gives the sign of a zero
        value = static_cast<double>(k) / 1000.0;
        return true;
    }

private:
    double scale_ = 1;
    double origin_ = 0;
    bool exact_ = false;           // origin is a whole number of thousandths
    std::int64_t factor_ = 1000;   // thousandths per field unit
    std::int64_t origin_k_ = 0;    // origin in thousandths
};

// The shortcut of Axis: defined here so that the readers inline it. Fields of
// another form (a fraction, a sign after blanks and digits ...) are rare and
// take the reference.
inline double Axis::operator()(std::string_view text) const {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    if (i == text.size() || text.size() - i > 9) return reference(text);  // no digits, or too many
    std::int32_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return reference(text);
        v = v * 10 + (text[i] - '0');
    }
    double value;
    return of_whole(negative ? -v : v, value) ? value : reference(text);
}

// ---- data types and classification names -----------------------------------------

constexpr int kTypeCount = 9;
// "面", "線", "円", "円弧", "点", "方向", "注記", "属性", "グリッド" (program text);
// empty for a type outside 1-9.
std::string type_name(int type);
// Types the converter writes: 1 面, 2 線, 5 点, 6 方向, 7 注記.
bool is_converted_type(int type);
// "境界", "道路", ... for a layer code; empty for a code without a name.
std::string class_name(int layer);

// ---- sheet header ---------------------------------------------------------------

// What the sheet header (L0, L1, ...) says.
struct DmHeader {
    std::string number;  // L0 3-10
    std::string name;    // L0 11-30, from JIS when char_code < 1
    std::string title;   // L0 36-65, likewise
    int char_code = 0;   // L0 68: below 1 the texts are JIS X 0208
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // L1 corners (metres), fractions added
    int unit = 0;        // L1 45-47: 1 mm, 10 cm, else m
    int datum = -1;      // datum line 71: 0 Tokyo, >= 1 JGD2000, -1 none
    int datum_extra[2] = {0, 0};  // datum line 72 and 73 (kept, not used)
    // Divisor of element coordinates: 1000 for unit 1, 100 for 10, else 1.
    double scale() const;
};

// Index of the datum line among n header lines (the walk over L3's step
// digit), or -1 when the header has three lines or fewer.
int datum_line_index(const std::vector<std::string>& lines);
// Reads a sheet header; lines[0] is the "M " record. Fewer lines leave the
// fields of the missing lines at their defaults.
DmHeader parse_header(const std::vector<std::string>& lines);

// Zone of a sheet number beginning with two digits, two letters and a digit
// ("09LD35..." -> 9); -1 when the number does not look like that or the zone is
// not 1-19.
int zone_from_sheet_number(std::string_view number);
// Zone from an index record's positions 3 and 4: the two character codes
// combined as first x 100 + second, accepted between 1 and 19; else -1.
int zone_from_index_record(std::string_view line);

// ---- tables ---------------------------------------------------------------------

// One recognised file.
struct DmSheet {
    std::string number;  // 8 characters from L0
    std::filesystem::path path;
    double west = 0, south = 0, east = 0, north = 0;  // metres, fractions included
    std::string name;
    std::string title;
    int unit = 0;
    int zone = -1;
    int datum = -1;
    int datum_extra[2] = {0, 0};
    int char_code = 0;
};

// One (layer, data type) pair found in the folder.
struct DmItem {
    bool selected = true;  // "変換する"
    int layer = 0;
    int type = 0;
    bool has_height = false;
    std::string name;        // output base name; default "dmdt%02d%02d"
    bool has_attribute = false;
    std::string attribute;   // attribute field name ("ELEV" for layers 71 and 73)

    int code() const { return layer * 100 + type; }
};

// A fresh item with the default name and attribute.
DmItem make_item(int layer, int type);
// "%02d" of the item code, as the item list shows it.
std::string item_code_text(const DmItem& item);

// What a folder scan found.
struct PassedOver {
    std::filesystem::path file;
    const char* reason;
};
struct DmScan {
    std::vector<DmSheet> sheets;  // in file-name order
    std::vector<DmItem> items;    // in order of discovery
    std::vector<PassedOver> passed_over;  // files that gave no sheet, in file-name order
};

// Reads one file into scan: its sheet and the items of its groups. False when
// the file gives no sheet: no "M " record in its first 64 lines (another file
// of the folder), or noted in passed_over: it cannot be opened, or its sheet
// rectangle is empty. The items its groups announced are kept all the same, as
// the item list has always shown them.
bool scan_file(const std::filesystem::path& file, DmScan& scan);
// Scans every file of folder.
DmScan scan_folder(const std::filesystem::path& folder);

// The sheet-list row: number, name, title, "%.0lf , %.0lf  %.0lf , %.0lf" of
// west, south, east, north, and the table index "%06d".
std::vector<std::string> sheet_cells(const DmSheet& sheet, int index);

}  // namespace grivlet::dm
