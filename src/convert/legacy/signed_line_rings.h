// The rings of an area of the legacy boundary formats (1:25,000 / 1:200,000
// administrative boundaries, JMC maps): each ring a list of line serial
// numbers, a negative one naming its line walked backwards; the lines' points
// lie in one pool.
#pragma once

#include <cstdint>
#include <vector>

#include "writers/shape_writer.h"

namespace grivlet {

// The points of `ring_count` rings (each with .first / .count into serials) of
// an area into out, one part each; a ring that takes no points is left out, a
// ring whose lines do not meet again is closed by its first point.
// line_of(serial) gives the line (with .first / .count into points) of a
// serial number > 0.
template <class Ring, class LineOf>
void signed_line_rings(const std::vector<ShapePoint>& points, const std::vector<int>& serials, const Ring* rings,
                       std::uint32_t ring_count, LineOf&& line_of, std::vector<ShapePoint>& out,
                       std::vector<int>& part_starts) {
    out.clear();
    part_starts.clear();
    for (std::uint32_t r = 0; r < ring_count; ++r) {
        const Ring& ring = rings[r];
        const auto start = static_cast<int>(out.size());
        for (std::uint32_t k = 0; k < ring.count; ++k) {
            const int serial = serials[ring.first + k];
            const auto& line = line_of(serial < 0 ? -serial : serial);
            const ShapePoint* p = points.data() + line.first;
            if (serial > 0)
                out.insert(out.end(), p, p + line.count);
            else
                for (std::uint32_t i = line.count; i-- > 0;) out.push_back(p[i]);
        }
        if (static_cast<int>(out.size()) == start) continue;
        const ShapePoint first = out[static_cast<std::size_t>(start)];
        if (out.back().x != first.x || out.back().y != first.y) out.push_back(first);
        part_starts.push_back(start);
    }
}

}  // namespace grivlet
