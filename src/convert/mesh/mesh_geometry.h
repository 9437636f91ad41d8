// Mesh arithmetic shared by the elevation and land-use mesh converters:
// regional mesh codes (JIS X 0410, Tokyo datum), cell centres in degrees and in
// plane-rectangular metres, sheet rectangles from mesh-file headers and from
// header files, the 10 m land-use sheet grid, the overall extent and the zone
// codes handed to the writers.
#pragma once

#include <cstdint>
#include <string_view>

#include "convert/common/field_number.h"
#include "writers/shape_writer.h"

namespace grivlet::mesh {

// ---- numbers in fixed positions ------------------------------------------------

// The number of text[pos, pos + len) by the common rule (field_number); a
// group beyond the end of text: 0. Never reads outside text.
int group_int(std::string_view text, std::size_t pos, std::size_t len);

// A record without the carriage return that ends it (the mesh lines keep it).
inline std::string_view without_line_end(std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}
// The value field text[pos, pos + len) (len at most 9); false when the field
// is not whole in text, its line end not counted: a value cut by the end of
// the record ("-9" of "-9999") is no value.
inline bool value_field(std::string_view text, std::size_t pos, std::size_t len, int& v) {
    text = without_line_end(text);
    if (pos > text.size() || text.size() - pos < len) return false;
    v = field_number(text.substr(pos, len));
    return true;
}
// Up to count values of five characters from text[pos] on, into out, each as
// value_field reads it; stops at the first field that is not whole. Returns
// how many were read.
int read_values5(std::string_view text, std::size_t pos, int count, std::int32_t* out);
double group_double(std::string_view text, std::size_t pos, std::size_t len);

// ---- regional mesh codes -----------------------------------------------------------

struct LatLon {
    double lat = 0;
    double lon = 0;
};

// South-west corners in decimal degrees. The code is read by character
// positions (pp uu q v r w); missing groups count 0.
LatLon first_order_corner(std::string_view code);   // pp / 1.5, uu + 100
LatLon second_order_corner(std::string_view code);  // + q * 5 / 60, + v * 7.5 / 60
// Third order, the groups read as doubles (the 1/10 subdivision records), the
// divisions made at run time as the formula reads.
LatLon third_order_corner(std::string_view code);

// ---- sheets -------------------------------------------------------------------------

struct Rect {
    double west = 0;
    double south = 0;
    double east = 0;
    double north = 0;
};

// Sheet size of the mesh files with a code header (degrees).
struct SheetSize {
    double w;
    double h;
};
inline constexpr SheetSize kFirstOrderSheet{1.0, 0.6666666666666666};     // 1 km, 250 m
inline constexpr SheetSize kSecondOrderSheet{0.125, 0.08333333333333333};  // 50 m

// The sheet rectangle from the first line of a 1 km / 250 m / 50 m mesh file:
// a = chars 1-2, b = chars 3-4, q = char 5, v = char 6;
// south = a / 1.5 + q * H, west = b + 100 + v * W.
Rect sheet_from_header(std::string_view header_line, SheetSize size);

// The first-order mesh of a code's first four characters (1/10 subdivision
// sheets): west = uu + 100, south = pp / 1.5, 1 degree by 40 minutes.
Rect first_order_rect(std::string_view code);

// Cells of the latitude/longitude mesh files.
struct CellGrid {
    int n;      // cells per sheet side
    double dx;  // degrees of longitude
    double dy;  // degrees of latitude
};
inline constexpr CellGrid kCells1km{80, 0.0125, 0.008333333333333333};
inline constexpr CellGrid kCells250m{320, 0.003125, 0.0020833333333333333};
inline constexpr CellGrid kCells50m{200, 0.000625, 0.0004166666666666667};
inline constexpr CellGrid kCells110{10, 0.00125, 0.0008333333333333334};

// Centre of column col (0 = west) and row j (0 = south) of a sheet whose
// south-west corner is (lat0, lon0); x = longitude, y = latitude.
inline ShapePoint cell_centre_deg(LatLon corner, double dx, double dy, int col, int j) {
    return {(col + 0.5) * dx + corner.lon, dy * (j + 0.5) + corner.lat};
}

// Centre of column col in the record numbered n (1 = northernmost) of a sheet
// with R rows of spacing d metres.
inline ShapePoint cell_centre_plane(double west, double south, double d, int rows, int col,
                                    int n) {
    return {(col + 0.5) * d + west, ((rows - (n - 1)) - 0.5) * d + south};
}

// ---- 10 m land-use sheets -------------------------------------------------------

// Sheets of 4 km x 3 km on a grid per area; the origin in kilometres.
struct LanduseArea {
    char letter;
    double x0;
    double y0;
    int zone;
};
// Area S, K or C (upper or lower case); nullptr for any other letter.
const LanduseArea* landuse_area(char letter);
// Rectangle of sheet number n (column n % 100, row n / 100).
Rect landuse_sheet_rect(const LanduseArea& area, int number);
// The sheet number at a block whose west edge is x and north edge y (metres,
// whole numbers; divisions truncate toward zero).
long long landuse_sheet_number(const LanduseArea& area, long long x, long long y);
// y of the k-th line (k = 0 first) of a 10 m land-use sheet.
inline double landuse_row_y(double south, int k) { return ((300 - k) - 0.5) * 10.0 + south; }

// ---- extent ----------------------------------------------------------------------------

// The overall extent of the sheets a driver could open.
struct Extent {
    static constexpr double kStartMin = 99999999.0;
    static constexpr double kStartMax = -99999999.0;
    double xmin = kStartMin;
    double ymin = kStartMin;
    double xmax = kStartMax;
    double ymax = kStartMax;

    void widen(const Rect& r) {
        if (r.west < xmin) xmin = r.west;
        if (r.south < ymin) ymin = r.south;
        if (r.east > xmax) xmax = r.east;
        if (r.north > ymax) ymax = r.north;
    }
    // Still the start values: no sheet was added.
    bool untouched() const {
        return xmin == kStartMin && ymin == kStartMin && xmax == kStartMax && ymax == kStartMax;
    }
    void copy_to(double (&e)[4]) const {
        e[0] = xmin;
        e[1] = ymin;
        e[2] = xmax;
        e[3] = ymax;
    }
};

// The integer part of a coordinate (truncated toward zero), kept inside
// +-4e15 so that a garbled header can never make the conversion undefined;
// NaN gives 0.
long long int_part(double v);

// ---- zone codes ------------------------------------------------------------------

inline constexpr int kZoneTokyoGeographic = 0;  // 1 km, 250 m, 50 m, 1/10 subdivision
inline int zone_5m(int zone) { return 2000 + zone; }
inline int zone_volcano(int zone, bool h19_or_later) { return h19_or_later ? zone + 2000 : zone; }
inline int zone_landuse(const LanduseArea& area, bool jgd2000) {
    return jgd2000 ? area.zone + 2000 : area.zone;
}

}  // namespace grivlet::mesh
