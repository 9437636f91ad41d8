/*
 * Turns the fixed-column text of DM files into sheets and items. scan_folder spreads the files of
 * a folder over threads; each call of scan_file finds the sheet header, walks the groups to
 * collect the items, and lets parse_header read the name, rectangle and datum. The partial results
 * are merged in file order, so the outcome does not depend on which thread finishes first. The
 * number and text helpers at the top serve the parsing, and Axis prepares exact integer arithmetic
 * for coordinates.
 */
#include "convert/dm/dm_format.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "convert/dm/dm_lines.h"
#include "platform/cp932.h"
#include "platform/file_lookup.h"
#include "platform/threads.h"
#include "writers/output_options.h"

namespace grivlet::dm {

// ---- fixed-position fields ------------------------------------------------------

namespace {

// Skips leading blanks and reads an optional sign; returns the position of the
// first digit (or of whatever follows).
std::size_t number_start(std::string_view t, bool& negative) {
    // For "  -12" the result is 3 with negative set; for blanks alone it is the length of the
    // text.
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    return i;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Reading stops at the first character that does not belong to the number, and exponents are not
// read. " -12.345" gives the mantissa 12345 with 3 fraction digits, then 12345 / 1000 = 12.345,
// and the sign is applied last.
double to_double(std::string_view text) {
    bool negative = false;
    const std::size_t start = number_start(text, negative);
    std::size_t i = start;
    // Digits and fraction digits as one integer: with at most 15 digits and a
    // power of ten up to 1e22 both are exact doubles, and one division gives
    // the correctly rounded value, as a full decimal conversion would.
    std::uint64_t mantissa = 0;
    // Leading zeros count as well, so a long field can take the slower path despite a small value.
    // Beyond 19 digits the mantissa may wrap around, but it is used only up to 15 digits.
    int digits = 0;
    int fraction = 0;
    while (i < text.size() && is_digit(text[i])) {
        mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
        ++digits;
        ++i;
    }
    const std::size_t int_end = i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
            ++digits;
            ++fraction;
            ++i;
        }
    }
    // ".5" passes this test because i has moved two places; a lone sign or a sign with "." gives
    // plain 0.
    if (i == start || (int_end == start && i == start + 1)) return 0;  // nothing or "."
    double v;
    if (digits <= 15) {
        static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        v = static_cast<double>(mantissa);
        // The fraction digits are part of digits, so the index is at most 15, the last entry of
        // the table.
        if (fraction > 0) v /= kPow10[fraction];
    } else {
        v = 0;
        // from_chars accepts no plus sign, so it starts behind the sign. If the value is out of
        // range, v keeps its 0.
        std::from_chars(text.data() + start, text.data() + i, v, std::chars_format::fixed);
    }
    return negative ? -v : v;
}

// Converts in steps of two bytes. 0x30 0x21 gives the lead (0x31 >> 1) + 0x70 = 0x88 and, the
// first byte being even, the trail 0x21 + 0x7E = 0x9F. An odd byte at the end is copied as it
// stands.
std::string jis_to_sjis(std::string_view jis) {
    std::string out;
    out.reserve(jis.size());
    std::size_t i = 0;
    for (; i + 1 < jis.size(); i += 2) {
        const unsigned c1 = static_cast<unsigned char>(jis[i]);
        const unsigned c2 = static_cast<unsigned char>(jis[i + 1]);
        // A pair with a byte outside the JIS range, such as two blanks, is copied unchanged, and
        // the pairing goes on from the next two bytes.
        if (c1 < 0x21 || c1 > 0x7E || c2 < 0x21 || c2 > 0x7E) {
            out += jis[i];
            out += jis[i + 1];
            continue;
        }
        // Two JIS rows share one lead byte. The larger offset from 0x5F on jumps over 0xA0 to
        // 0xDF, the range of the half-width katakana: 0x5E leads to 0x9F and 0x5F to 0xE0.
        const unsigned s1 = ((c1 + 1) >> 1) + (c1 <= 0x5E ? 0x70 : 0xB0);
        unsigned s2;
        if (c1 & 1) {
            s2 = c2 + 0x1F;
            // 0x7F is no trail byte, so the values from there on move up by one: 0x60 becomes
            // 0x80.
            if (s2 >= 0x7F) ++s2;
        } else {
            s2 = c2 + 0x7E;
        }
        out += static_cast<char>(s1);
        out += static_cast<char>(s2);
    }
    if (i < jis.size()) out += jis[i];
    return out;
}

std::string trim_trailing_blanks(std::string_view text) {
    // A lead byte starts a double-byte character only with a trail byte after
    // it; otherwise it is a byte of its own and a blank after it is a blank.
    const auto is_trail = [](unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; };
    // The text is walked from the front, since from the end a trail byte cannot be told from a
    // single byte. For the bytes 41 81 40 20 keep stays at 1, so both the ideographic space and
    // the blank go.
    std::size_t keep = 0;  // end of the last character that is not a blank
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (is_lead_byte(c) && i + 1 < text.size() && is_trail(static_cast<unsigned char>(text[i + 1]))) {
            const bool ideographic_space = c == 0x81 && static_cast<unsigned char>(text[i + 1]) == 0x40;
            i += 2;
            if (!ideographic_space) keep = i;
        } else {
            ++i;
            if (c != ' ') keep = i;
        }
    }
    return std::string(text.substr(0, keep));
}

// Halves are rounded away from zero: 0.0625 becomes 62.5, then 63, then 0.063, and -0.0625 becomes
// -0.063.
double round_thousandth(double value) {
    const double scaled = value * 1000.0;
    const double half = scaled >= 0 ? scaled + 0.5 : scaled - 0.5;
    // Truncation through a 64-bit integer where it is exact; trunc() beyond.
    const double whole = std::fabs(half) < 9.0e15 ? static_cast<double>(static_cast<std::int64_t>(half))
                                                  : std::trunc(half);
    return whole / 1000.0;
}

// Prepares coordinates as whole thousandths. factor_ is the number of thousandths in one file
// unit: 1 for scale 1000, 10 for 100 and 1000 for 1, the three values DmHeader::scale can return.
// An origin of 1234.5 is kept as 1234500. With another scale or a very large origin, exact_ is not
// set here.
Axis::Axis(double scale, double origin) : scale_(scale), origin_(origin) {
    const double k = origin * 1000.0;
    if (scale == 1000.0 || scale == 100.0 || scale == 1.0) {
        factor_ = static_cast<std::int64_t>(1000.0 / scale);
        if (std::fabs(k) < 1.0e12) {
            origin_k_ = static_cast<std::int64_t>(std::llround(k));
            // Far from half a thousandth: every value of the field lands on an
            // exact number of thousandths, as the rounding of the reference does.
            exact_ = std::fabs(k - static_cast<double>(origin_k_)) < 1.0e-3;
        }
    }
}

// ---- data types and classification names -----------------------------------------

std::string type_name(int type) {
    static const char* const kNames[kTypeCount] = {"面", "線", "円", "円弧", "点",
                                                   "方向", "注記", "属性", "グリッド"};
    if (type < 1 || type > kTypeCount) return {};
    return J(kNames[type - 1]);
}

bool is_converted_type(int type) {
    // Must agree with create_layer and LayerSink::begin_group in the driver: a type added here
    // alone would be given the annotation fields and receive no elements.
    return type == 1 || type == 2 || type == 5 || type == 6 || type == 7;
}

std::string class_name(int layer) {
    struct Entry {
        int code;
        const char* name;
    };
    static const Entry kNames[] = {
        {11, "境界"},   {21, "道路"},         {22, "道路施設"},       {23, "鉄道"},
        {24, "鉄道施設"}, {30, "建物"},       {34, "付属物"},         {35, "建物記号"},
        {41, "公共施設"}, {42, "その他の小物体"}, {51, "水部"},       {52, "水部に関する構造物"},
        {61, "法面・構囲"}, {62, "諸地・場地"}, {63, "植生"},         {71, "等高線"},
        {72, "変形地"},  {73, "基準点"},       {75, "数値地形モデル"}, {81, "注記"},
    };
    for (const Entry& e : kNames)
        if (e.code == layer) return J(e.name);
    // A layer code outside the table has an empty name.
    return {};
}

// ---- sheet header ---------------------------------------------------------------

double DmHeader::scale() const {
    // The divisor that turns file units into metres for units 1 and 10; any other unit leaves the
    // numbers as they are.
    if (unit == 1) return 1000.0;
    if (unit == 10) return 100.0;
    return 1.0;
}

// Steps through the header from L3 and returns the last position still inside it, or -1 when there
// is no L3. With 10 lines and a step digit of 1 it visits 3, 6 and 9 and returns 9; with a digit
// of 2 it visits 3 and 8 and returns 8.
int datum_line_index(const std::vector<std::string>& lines) {
    const int n = static_cast<int>(lines.size());
    if (n <= 3) return -1;
    // The step digit sits in L3 and is read from there every time.
    const int t = to_int(field(lines[3], 11, 11));
    int index = 3;
    int k = 3;
    do {
        k = index;
        if (t > 1) index += t;
        index += 3;
    } while (index < n);
    return k;
}

DmHeader parse_header(const std::vector<std::string>& lines) {
    DmHeader h;
    if (lines.empty()) return h;
    const std::string_view l0 = lines[0];
    h.number = std::string(field(l0, 3, 10));
    h.char_code = to_int(field(l0, 68, 68));
    // A character code below 1 marks JIS text, which is converted; otherwise the bytes are taken
    // over as they are.
    const bool jis = h.char_code < 1;
    h.name = jis ? jis_to_sjis(field(l0, 11, 30)) : std::string(field(l0, 11, 30));
    h.title = jis ? jis_to_sjis(field(l0, 36, 65)) : std::string(field(l0, 36, 65));
    if (lines.size() > 1) {
        const std::string_view l1 = lines[1];
        h.x0 = to_double(field(l1, 1, 7));
        h.y0 = to_double(field(l1, 8, 14));
        h.x1 = to_double(field(l1, 15, 21));
        h.y1 = to_double(field(l1, 22, 28));
        h.unit = to_int(field(l1, 45, 47));
    }
    const int k = datum_line_index(lines);
    if (k >= 0) {
        const std::string_view lk = lines[static_cast<std::size_t>(k)];
        h.datum = to_int(field(lk, 71, 71));
        h.datum_extra[0] = to_int(field(lk, 72, 72));
        h.datum_extra[1] = to_int(field(lk, 73, 73));
        // A datum of 1 or more adds corrections from the line after the datum line, if there is
        // one. They are in thousandths for unit 1 and hundredths otherwise: "0350" adds 0.35 or
        // 3.5.
        if (h.datum >= 1 && static_cast<std::size_t>(k) + 1 < lines.size()) {
            const std::string_view lf = lines[static_cast<std::size_t>(k) + 1];
            const double div = h.unit == 1 ? 1000.0 : 100.0;
            h.x0 += to_double(field(lf, 41, 44)) / div;
            h.y0 += to_double(field(lf, 45, 48)) / div;
            h.x1 += to_double(field(lf, 49, 52)) / div;
            h.y1 += to_double(field(lf, 53, 56)) / div;
        }
    }
    return h;
}

// Expects two digits, two letters and a digit at the front: "09LD3" gives zone 9. Another pattern
// or a zone outside 1 to 19 gives -1.
int zone_from_sheet_number(std::string_view number) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (number.size() < 5 || !is_digit(number[0]) || !is_digit(number[1]) || !letter(number[2]) ||
        !letter(number[3]) || !is_digit(number[4]))
        return -1;
    const int zone = (number[0] - '0') * 10 + (number[1] - '0');
    return zone >= 1 && zone <= 19 ? zone : -1;
}

int zone_from_index_record(std::string_view line) {
    if (line.size() < 4) return -1;
    const int zone = static_cast<unsigned char>(line[2]) * 100 + static_cast<unsigned char>(line[3]);
    return zone >= 1 && zone <= 19 ? zone : -1;
}

// ---- tables ---------------------------------------------------------------------

DmItem make_item(int layer, int type) {
    DmItem item;
    item.layer = layer;
    item.type = type;
    char name[48];
    // Layer 71 with type 2 is named "dmdt7102", which the driver uses as the file name of the set.
    std::snprintf(name, sizeof name, "dmdt%02d%02d", layer, type);
    item.name = name;
    if (layer == 71 || layer == 73) {
        item.has_attribute = true;
        item.attribute = "ELEV";
    }
    return item;
}

std::string item_code_text(const DmItem& item) {
    char text[24];
    std::snprintf(text, sizeof text, "%02d", item.code());
    return text;
}

namespace {

// Limits two searches separately: the lines looked through for the sheet record, and the lines
// kept as its header.
constexpr int kHeaderLines = 64;
constexpr std::size_t kScanLineWidth = 127;

bool starts_with(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// The pointer holds only until the next item is added, as push_back may move the vector; callers
// use it at once or turn it into an index.
DmItem* find_or_add(std::vector<DmItem>& items, int layer, int type) {
    for (DmItem& item : items)
        if (item.layer == layer && item.type == type) return &item;
    items.push_back(make_item(layer, type));
    return &items.back();
}

}  // namespace

bool scan_file(const std::filesystem::path& file, DmScan& scan) {
    LineReader in;
    if (!in.open(file)) {
        // Only a file that cannot be opened is listed here; a file that opens but has no sheet
        // record is left out without a note.
        scan.passed_over.push_back({file, "cannot be read"});
        return false;
    }

    std::string_view line;
    int index_zone = -1;
    bool found = false;
    for (int i = 0; i < kHeaderLines && in.next(line); ++i) {
        line = line.substr(0, kScanLineWidth);
        if (starts_with(line, "I ")) {
            const int z = zone_from_index_record(line);
            if (z > 0) index_zone = z;
        }
        if (starts_with(line, "M ")) {
            found = true;
            break;
        }
    }
    if (!found) return false;  // another file of the folder

    std::vector<std::string> header;
    header.emplace_back(line);
    // When set, line already holds the first group record, which belongs to no header; the loop
    // below handles it before reading on.
    bool at_group = false;
    while (header.size() < kHeaderLines && in.next(line)) {
        line = line.substr(0, kScanLineWidth);
        if (starts_with(line, "H ")) {
            at_group = true;
            break;
        }
        header.emplace_back(line);
    }

    if (at_group) {
        // Item index of each data type for the group being read (-1: none).
        std::array<int, kTypeCount + 1> group_item;
        // Indexes are kept instead of pointers because scan.items can move while it grows.
        group_item.fill(-1);
        bool more = true;
        while (more) {
            if (line[0] == 'H') {
                const int layer = to_int(field(line, 3, 4));
                for (int type = 1; type <= kTypeCount; ++type) {
                    // Types 1 to 8 have five columns each, 29-33 for type 1 up to 64-68 for type
                    // 8, while type 9 has the single column 69.
                    const int from = 29 + (type - 1) * 5;
                    const int count = type < kTypeCount ? to_int(field(line, from, from + 4))
                                                        : to_int(field(line, 69, 69));
                    // Cleared for every type of the new group, so an element record cannot mark an
                    // item of the group before it.
                    group_item[type] = -1;
                    if (count != 0) {
                        DmItem* item = find_or_add(scan.items, layer, type);
                        group_item[type] = static_cast<int>(item - scan.items.data());
                    }
                }
            } else if (line[0] == 'E' && char_at(line, 21) == '3') {
                // Such an element record marks its item as having heights, but only if the current
                // group record counted that type.
                const char t = char_at(line, 2);
                if (t >= '1' && t <= '9' && group_item[t - '0'] >= 0)
                    scan.items[static_cast<std::size_t>(group_item[t - '0'])].has_height = true;
            }
            // Empty lines are passed over so that line[0] can be read at the top of the loop.
            do {
                more = in.next(line);
            } while (more && line.empty());
        }
    }

    const DmHeader h = parse_header(header);
    DmSheet sheet;
    sheet.number = h.number;
    sheet.path = file;
    // The axes change places here: the header's x runs north and its y runs east, so y becomes
    // west and east and x becomes south and north.
    sheet.west = h.y0;
    sheet.south = h.x0;
    sheet.east = h.y1;
    sheet.north = h.x1;
    sheet.name = h.name;
    sheet.title = h.title;
    sheet.unit = h.unit;
    // A zone from an index record takes precedence over the one derived from the sheet number.
    sheet.zone = index_zone > 0 ? index_zone : zone_from_sheet_number(h.number);
    sheet.datum = h.datum;
    sheet.datum_extra[0] = h.datum_extra[0];
    sheet.datum_extra[1] = h.datum_extra[1];
    sheet.char_code = h.char_code;
    // Refuses a rectangle of no width or height and one whose corners are swapped; the file is
    // listed with the reason.
    if (!(sheet.east > sheet.west && sheet.north > sheet.south)) {
        scan.passed_over.push_back({file, "the sheet's rectangle in its header is empty"});
        return false;
    }
    scan.sheets.push_back(std::move(sheet));
    return true;
}

DmScan scan_folder(const std::filesystem::path& folder) {
    // Every file is read whole (for its groups), so the files are read several
    // at a time (as many as the run's jobs), each into a part of its own; the
    // parts are then put together in file order, which gives the sheets and
    // the item list in exactly the order of one file read after another.
    const std::vector<std::filesystem::path> files = list_files(folder);
    // Sized before the threads start and not resized while they run, so each thread can write its
    // own element without a lock.
    std::vector<DmScan> parts(files.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic counter gives every file to exactly one thread; a thread ends when it draws
        // an index past the last file.
        for (std::size_t i; (i = next++) < files.size();) scan_file(files[i], parts[i]);
    };
    const std::size_t threads =
        std::min<std::size_t>(files.size(), static_cast<std::size_t>(std::max(effective_jobs(output_options()), 1)));
    run_on_threads(threads, work);

    DmScan scan;
    for (DmScan& part : parts) {
        for (DmSheet& sheet : part.sheets) scan.sheets.push_back(std::move(sheet));
        for (PassedOver& p : part.passed_over) scan.passed_over.push_back(std::move(p));
        for (const DmItem& item : part.items) {
            DmItem* merged = find_or_add(scan.items, item.layer, item.type);
            // Only the height flag has to be carried over: the other properties follow from layer
            // and type through make_item. One file with heights is enough to set it for the merged
            // item.
            merged->has_height = merged->has_height || item.has_height;
        }
    }
    return scan;
}

std::vector<std::string> sheet_cells(const DmSheet& sheet, int index) {
    char coords[160];
    std::snprintf(coords, sizeof coords, "%.0lf , %.0lf  %.0lf , %.0lf", sheet.west, sheet.south,
                  sheet.east, sheet.north);
    char idx[16];
    // Padding with zeros makes the order of the texts equal to the order of the numbers up to
    // 999999: 12 becomes "000012".
    std::snprintf(idx, sizeof idx, "%06d", index);
    return {sheet.number, sheet.name, sheet.title, coords, idx};
}

}  // namespace grivlet::dm
