#include "convert/mesh/mesh_geometry.h"

#include <cmath>
#include <cstring>

#include "convert/common/fixed_columns.h"

namespace grivlet::mesh {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The digits of text[pos, pos + len) as an integer, saturating far beyond
// anything a mesh file holds.
long long group_value(std::string_view text, std::size_t pos, std::size_t len) {
    if (pos >= text.size()) return 0;
    std::string_view g = text.substr(pos, len);
    std::size_t i = 0;
    while (i < g.size() && is_blank(g[i])) ++i;
    bool negative = false;
    if (i < g.size() && (g[i] == '-' || g[i] == '+')) {
        negative = g[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < g.size() && g[i] >= '0' && g[i] <= '9'; ++i) {
        if (v < 100000000000LL) v = v * 10 + (g[i] - '0');
    }
    return negative ? -v : v;
}

}  // namespace

int group_int(std::string_view text, std::size_t pos, std::size_t len) {
    long long v = group_value(text, pos, len);
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL) return -2147483647;
    return static_cast<int>(v);
}

namespace {
// One five-character field inside the text: the usual forms first, then the
// no-data value of the elevation files, then anything else.
inline std::int32_t value5(const char* p) {
    int v;
    if (fixed_columns::whole5(p, v)) return v;
    if (std::memcmp(p, "-9999", 5) == 0) return -9999;
    return field_int(p, 5);
}
}  // namespace

int read_values5(std::string_view text, std::size_t pos, int count, std::int32_t* out) {
    text = without_line_end(text);
    int c = 0;
    if (pos < text.size()) {
        const char* p = text.data() + pos;
        const char* end = text.data() + text.size();
#if defined(__SSE2__)
        // Two fields at a time while 16 bytes stay inside the text.
        for (; c + 1 < count && end - p >= 16; c += 2, p += 10) {
            __m128i v;
            if (fixed_columns::whole5_pair(p, v)) {
                out[c] = _mm_cvtsi128_si32(v);
                out[c + 1] = _mm_cvtsi128_si32(_mm_srli_si128(v, 4));
            } else {
                out[c] = value5(p);
                out[c + 1] = value5(p + 5);
            }
        }
#endif
        for (; c < count && end - p >= 5; ++c, p += 5) out[c] = value5(p);
    }
    return c;
}

double group_double(std::string_view text, std::size_t pos, std::size_t len) {
    return static_cast<double>(group_value(text, pos, len));
}

LatLon first_order_corner(std::string_view code) {
    return {group_int(code, 0, 2) / 1.5, group_int(code, 2, 2) + 100.0};
}

LatLon second_order_corner(std::string_view code) {
    LatLon c = first_order_corner(code);
    c.lat += group_int(code, 4, 1) * 5.0 / 60.0;
    c.lon += group_int(code, 5, 1) * 7.5 / 60.0;
    return c;
}

LatLon third_order_corner(std::string_view code) {
    const double pp = group_double(code, 0, 2);
    const double uu = group_double(code, 2, 2);
    const double q = group_double(code, 4, 1);
    const double v = group_double(code, 5, 1);
    const double r = group_double(code, 6, 1);
    const double w = group_double(code, 7, 1);
    LatLon c;
    c.lat = pp / 1.5 + q * 5.0 / 60.0 + r * 30.0 / 3600.0;
    c.lon = uu + 100.0 + v * 7.5 / 60.0 + w * 45.0 / 3600.0;
    return c;
}

Rect sheet_from_header(std::string_view header_line, SheetSize size) {
    const int a = group_int(header_line, 0, 2);
    const int b = group_int(header_line, 2, 2);
    const int q = group_int(header_line, 4, 1);
    const int v = group_int(header_line, 5, 1);
    const double lat0 = a / 1.5 + q * size.h;
    const double lon0 = b + 100 + v * size.w;
    return {lon0, lat0, lon0 + size.w, lat0 + size.h};
}

Rect first_order_rect(std::string_view code) {
    const double west = group_int(code, 2, 2) + 100;
    const double south = group_int(code, 0, 2) / 1.5;
    return {west, south, west + 1.0, south + 0.6666666666666666};
}

const LanduseArea* landuse_area(char letter) {
    static constexpr LanduseArea kAreas[] = {
        {'S', -80, -30, 9},
        {'K', -120, 90, 6},
        {'C', -80, 60, 7},
    };
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    for (const auto& a : kAreas)
        if (a.letter == letter) return &a;
    return nullptr;
}

Rect landuse_sheet_rect(const LanduseArea& area, int number) {
    const int column = number % 100;
    const int row = number / 100;
    Rect r;
    r.west = (column * 4.0 + area.x0) * 1000.0;
    r.east = (column * 4.0 + area.x0 + 4.0) * 1000.0;
    r.north = -(row * 3.0 + area.y0) * 1000.0;
    r.south = (-(row * 3.0 + area.y0) - 3.0) * 1000.0;
    return r;
}

long long landuse_sheet_number(const LanduseArea& area, long long x, long long y) {
    const long long x0 = static_cast<long long>(area.x0);
    const long long y0 = static_cast<long long>(area.y0);
    return ((x / 1000 - x0) / 4) - 100 * ((y0 + y / 1000) / 3);
}

long long int_part(double v) {
    if (std::isnan(v)) return 0;
    if (v > 4e15) return 4000000000000000LL;
    if (v < -4e15) return -4000000000000000LL;
    return static_cast<long long>(v);
}

}  // namespace grivlet::mesh
