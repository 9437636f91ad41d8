// Geometry written inline in a feature element (no references): a point's
// position text, a line's control points, a polygon's rings. Paths are relative
// to the feature, child steps as written in the document.
#pragma once

#include <string_view>
#include <vector>

#include "platform/xml_access.h"
#include "writers/shape_writer.h"

namespace grivlet::xml {

struct InlinePaths {
    std::string_view point;          // the element whose text is the point's position
    std::string_view line;           // the element holding a line's positions
    std::string_view line_position;  // under it: one element per position, in order
    std::string_view exterior;       // the polygon's outer boundary ("" : no polygons)
    std::string_view interior;       // its holes, zero or more
    std::string_view ring;           // under a boundary: the element holding the ring's control points
};

// The point's position; false when the feature has no point element.
bool read_inline_point(XmlNode feature, const InlinePaths& paths, XmlPosition& position);

// Replaces points with the line's positions in document order; false when the
// feature has no line element (points then empty).
bool read_inline_line(XmlNode feature, const InlinePaths& paths, std::vector<ShapePoint>& points);

// Replaces points and starts with the polygon's rings: the exterior first, then
// each interior boundary that has a ring element; each ring's positions from the
// last to the first, as stored reversed. Directions are left to the caller
// (orient_rings). False when the feature has no exterior ring element.
bool read_inline_polygon(XmlNode feature, const InlinePaths& paths, std::vector<ShapePoint>& points,
                         std::vector<int>& starts);

}  // namespace grivlet::xml
