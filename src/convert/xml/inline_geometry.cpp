/*
 * Turns geometry written inside a feature element into flat coordinate arrays. A point is read
 * straight from its position text, while lines and polygon rings go through one shared helper that
 * collects positions in document order. The rings of a polygon lie one after another in the same
 * array with their first indexes in starts, so points and starts are valid only as a pair.
 */
#include "convert/xml/inline_geometry.h"

#include <algorithm>
#include <string>

namespace grivlet::xml {
namespace {

// Appends the positions under the element holding them, in document order.
void append_positions(XmlNode holder, std::string_view position_path, std::vector<ShapePoint>& points) {
    std::vector<XmlNode> list;
    select_all(holder, position_path, list);
    for (const XmlNode n : list) {
        const XmlPosition p = parse_position(node_text_utf8(n));
        points.push_back({p.x, p.y});
    }
}

// Appends one ring (reversed), recording its start; false without a ring element.
bool append_ring(XmlNode boundary, const InlinePaths& paths, std::vector<ShapePoint>& points,
                 std::vector<int>& starts) {
    const XmlNode holder = select_one(boundary, paths.ring);
    if (!holder) return false;
    const std::size_t first = points.size();
    append_positions(holder, paths.line_position, points);
    // Only the part from first onward is turned, so earlier rings keep their order: with 5 points
    // present and 4 appended, just indexes 5 to 8 are reversed.
    std::reverse(points.begin() + static_cast<std::ptrdiff_t>(first), points.end());
    starts.push_back(static_cast<int>(first));
    return true;
}

}  // namespace

bool read_inline_point(XmlNode feature, const InlinePaths& paths, XmlPosition& position) {
    const XmlNode n = select_one(feature, paths.point);
    if (!n) return false;
    position = parse_position(node_text_utf8(n));
    return true;
}

bool read_inline_line(XmlNode feature, const InlinePaths& paths, std::vector<ShapePoint>& points) {
    points.clear();
    const XmlNode holder = select_one(feature, paths.line);
    if (!holder) return false;
    append_positions(holder, paths.line_position, points);
    return true;
}

bool read_inline_polygon(XmlNode feature, const InlinePaths& paths, std::vector<ShapePoint>& points,
                         std::vector<int>& starts) {
    points.clear();
    starts.clear();
    const XmlNode exterior = select_one(feature, paths.exterior);
    if (!exterior || !append_ring(exterior, paths, points, starts)) {
        points.clear();
        starts.clear();
        return false;
    }
    if (paths.interior.empty()) return true;
    // The result is ignored on purpose: a hole without a ring element adds neither points nor a
    // start, so both arrays stay in step.
    for (const XmlNode hole : select_all(feature, paths.interior)) append_ring(hole, paths, points, starts);
    return true;
}

}  // namespace grivlet::xml
