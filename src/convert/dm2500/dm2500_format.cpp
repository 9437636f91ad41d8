/*
 * Cuts the comma-separated lines of the data set into fields and turns them into numbers, header
 * boxes and coordinates. CommaFields and ValueList are cursors that hand out views into the line,
 * so the line's storage must outlive the fields. parse_dm2500_header reads through CommaFields,
 * while dm2500_split_values walks a list with ValueList. Unreadable reals become 0.0 instead of
 * raising an error.
 */
#include "convert/dm2500/dm2500_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "convert/common/field_number.h"
#include "platform/cp932.h"

namespace grivlet {

int dm2500_int(std::string_view text) { return field_number(text); }

double dm2500_real(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over first.
    if (i < text.size() && text[i] == '+') ++i;
    // Digits or a decimal point must follow (an optional minus first): "inf"
    // and "nan" are not numbers of these files.
    std::size_t d = i;
    if (d < text.size() && text[d] == '-') ++d;
    if (d >= text.size() || !((text[d] >= '0' && text[d] <= '9') || text[d] == '.')) return 0.0;
    double v = 0;
    // Parsing starts at i, so the minus that d only looked past is included. Text after the number
    // is ignored: "12.5abc" gives 12.5. A value out of range fails and becomes 0.0.
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
    return r.ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

double dm2500_coordinate(double origin, double relative) {
    // Rounds to whole millimetres, halves away from zero: 100 + 0.0126 gives 100012.6, then
    // 100013.1, cut to 100013, so 100.013.
    const double v = (origin + relative) * 1000.0;
    const double r = v < 0 ? v - 0.5 : v + 0.5;
    // Truncated to a 32-bit integer; values beyond its range (only in garbled
    // files) stop at its ends.
    if (!(r > -2147483648.0)) return -2147483648.0 / 1000.0;
    // Converting a double outside the range of int is undefined, so both limits are tested before
    // the cast. The negated form of the first test also catches NaN, which ends at the lower
    // limit.
    if (!(r < 2147483648.0)) return 2147483647.0 / 1000.0;
    return static_cast<double>(static_cast<int>(r)) / 1000.0;
}

namespace {

// The position of the first comma of text, or its size when there is none.
// Fields are a few bytes long: looked for here, not by a library call.
std::size_t comma_in(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] != ',') ++i;
    return i;
}

}  // namespace

std::string_view CommaFields::next() {
    // Reading past the last field yields empty views, so a line with too few fields needs no check
    // by the caller.
    if (done_) return {};
    const std::size_t comma = comma_in(rest_);
    const std::string_view f = rest_.substr(0, comma);
    if (comma == rest_.size()) {
        rest_ = {};
        done_ = true;
    } else {
        rest_.remove_prefix(comma + 1);
    }
    return f;
}

int CommaFields::next_int() { return dm2500_int(next()); }
double CommaFields::next_real() { return dm2500_real(next()); }

Dm2500Header parse_dm2500_header(std::string_view line) {
    Dm2500Header h;
    CommaFields f(line);
    for (auto& t : h.text) t = std::string(f.next());
    const std::string_view rest = f.rest();
    // The fields left after the texts decide the layout: 13 is five integers and four corners, 9
    // is five integers and two corners, and any other count is read as four integers and two
    // corners.
    const auto fields = static_cast<int>(std::count(rest.begin(), rest.end(), ',')) + 1;
    h.extended = fields == 13 || fields == 9;
    h.field4 = f.next_int();
    h.record_count = f.next_int();
    h.datum = f.next_int();
    h.zone = f.next_int();
    if (h.extended) f.next_int();
    // Coordinates the line lacks stay 0.0.
    double c[8] = {};
    const int corners = fields == 13 ? 4 : 2;
    for (int i = 0; i < corners * 2; ++i) c[i] = f.next_real();
    h.origin_north = c[0];
    h.origin_east = c[1];
    if (corners == 4) {
        // Corners come as north, east pairs in the order south-west, north-east, north-west,
        // south-east. The sides of the sheet may be slightly tilted, so the outermost value is
        // taken for each edge.
        h.box[0] = std::min(c[1], c[5]);
        h.box[1] = std::min(c[0], c[6]);
        h.box[2] = std::max(c[3], c[7]);
        h.box[3] = std::max(c[2], c[4]);
    } else {
        h.box[0] = c[1];
        h.box[1] = c[0];
        h.box[2] = c[3];
        h.box[3] = c[2];
    }
    return h;
}

std::string_view trim_right(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n' || text.back() == '\v' || text.back() == '\f'))
        text.remove_suffix(1);
    return text;
}

std::string_view dm2500_value_list(std::string_view line) {
    line = trim_right(line);
    for (int i = 0; i < 3; ++i) {
        const auto comma = line.find(',');
        // With fewer than three commas there is no value list. "a,1,2,5,6" leaves "5,6".
        if (comma == std::string_view::npos) return {};
        line.remove_prefix(comma + 1);
    }
    return line;
}

std::string_view ValueList::next() {
    if (exhausted_) return {};
    const std::size_t comma = comma_in(rest_);
    // The last value sets the flag as it is handed out. After a trailing comma one more, empty
    // value follows.
    if (comma == rest_.size()) {
        const std::string_view v = rest_;
        rest_ = {};
        exhausted_ = true;
        return v;
    }
    const std::string_view v = rest_.substr(0, comma);
    rest_.remove_prefix(comma + 1);
    return v;
}

void dm2500_split_values(std::string_view list, std::vector<std::string_view>& out) {
    // The values are added after whatever out already holds, and they point into list.
    ValueList values(list);
    while (!values.exhausted()) out.push_back(drop_half_character(values.next()));
}

}  // namespace grivlet
