// Sheet coordinates of the boundary and JMC files to degrees (Tokyo datum). A
// point is two five-column fields x, y running 0 to 10000 across the sheet; per
// axis its degrees are (coordinate * sheet size / 10000 + origin) / 60, sheet
// size and origin (the south-west corner) in minutes.
#pragma once

#include <string_view>
#include <vector>

#include "writers/shape_writer.h"

namespace grivlet {

struct SheetFrame {
    double width = 0, height = 0;  // minutes of longitude, of latitude
    double lon = 0, lat = 0;       // south-west corner, minutes

    ShapePoint degrees(int x, int y) const;
    // The first count points of a coordinate line (ten columns each), appended to out.
    void read_points(std::string_view line, int count, std::vector<ShapePoint>& out) const;
};

}  // namespace grivlet
