/*
 * Turns sheet coordinates into degrees, for one point or a packed coordinate line.
 */
#include "convert/legacy/sheet_degrees.h"

#include "convert/legacy/boundary_text.h"

namespace grivlet {

ShapePoint SheetFrame::degrees(int x, int y) const {
    // With width 7.5 and lon 8377.5, x = 4000 gives 8380.5 minutes, or 139.675 degrees.
    return {(x * width / 10000.0 + lon) / 60.0, (y * height / 10000.0 + lat) / 60.0};
}

void SheetFrame::read_points(std::string_view line, int count, std::vector<ShapePoint>& out) const {
    for (int j = 0; j < count; ++j) {
        const auto col = static_cast<std::size_t>(10 * j);
        out.push_back(degrees(field_int(line, col, 5), field_int(line, col + 5, 5)));
    }
}

}  // namespace grivlet
