/*
 * Turns the digits of mesh codes, header lines and land-use sheet numbers into corners, rectangles
 * and numbers. The code readers go through group_int, so a code that is too short yields zero
 * groups instead of an error. The land-use functions work both ways between a sheet number and its
 * place in metres, both using the area's origin in kilometres.
 */
#include "convert/mesh/mesh_geometry.h"

#include <cmath>
#include <cstring>


namespace grivlet::mesh {

int group_int(std::string_view text, std::size_t pos, std::size_t len) {
    // substr throws when pos lies beyond the end, so this test must come first.
    if (pos >= text.size()) return 0;
    return field_number(text.substr(pos, len));
}

// The loop assigns out[c] only after value_field accepted the field, so entries from the returned
// count on keep what the caller had there.
int read_values5(std::string_view text, std::size_t pos, int count, std::int32_t* out) {
    int c = 0;
    for (int v; c < count && value_field(text, pos, 5, v); ++c, pos += 5) out[c] = v;
    return c;
}

double group_double(std::string_view text, std::size_t pos, std::size_t len) {
    return static_cast<double>(group_int(text, pos, len));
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

// Example: "53394611" gives lat 53 / 1.5 + 4 * 5 / 60 + 1 * 30 / 3600 = 35.675 and lon 139 + 6 *
// 7.5 / 60 + 1 * 45 / 3600 = 139.7625.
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

// Rows count southward from the area's north edge. Example: area S, number 203 is column 3, row 2:
// west -68000, east -64000, north 24000, south 21000.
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

// The inverse of landuse_sheet_rect for a north-west corner: area S, x = -68000, y = 24000 gives
// 12 / 4 = 3 and -100 * (-6 / 3) = 200, so 203.
long long landuse_sheet_number(const LanduseArea& area, long long x, long long y) {
    const long long x0 = static_cast<long long>(area.x0);
    const long long y0 = static_cast<long long>(area.y0);
    return ((x / 1000 - x0) / 4) - 100 * ((y0 + y / 1000) / 3);
}

long long int_part(double v) {
    // NaN fails both comparisons below and would reach the cast.
    if (std::isnan(v)) return 0;
    if (v > 4e15) return 4000000000000000LL;
    if (v < -4e15) return -4000000000000000LL;
    return static_cast<long long>(v);
}

}  // namespace grivlet::mesh
