// Polygon records of the XML editions: rings closed, and put into shapefile order
// (outer rings clockwise, holes counter-clockwise, by containment) whatever
// direction the file stores them in, the set's extent widened, the record
// written with the field values already set.
#pragma once

#include <algorithm>
#include <vector>

#include "convert/common/shape_batch.h"
#include "writers/shape_writer.h"

namespace grivlet {

// Closes the ring that starts at points[start] (its last point repeats the
// first) where the file left it open.
inline void close_ring(std::vector<ShapePoint>& points, std::size_t start) {
    if (points.size() <= start) return;
    const ShapePoint first = points[start];
    if (points.back().x != first.x || points.back().y != first.y) points.push_back(first);
}

inline void write_polygon_record(ShapeBatch& set, std::vector<ShapePoint>& points,
                                 const std::vector<int>& starts) {
    ShapeHeader h = header_for(points.data(), static_cast<int>(points.size()), kShapePolygon);
    h.part_count = static_cast<int>(starts.size());
    ShapeWriter::orient_rings(h, h.part_count, starts.data(), points.data());
    set.extent[0] = std::min(set.extent[0], h.xmin);
    set.extent[1] = std::min(set.extent[1], h.ymin);
    set.extent[2] = std::max(set.extent[2], h.xmax);
    set.extent[3] = std::max(set.extent[3], h.ymax);
    set.write_polygon(h, h.part_count, starts.data(), points.data());
}

}  // namespace grivlet
