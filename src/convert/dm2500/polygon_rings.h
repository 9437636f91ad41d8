// Assembly of one Digital Map 2500 polygon from its signed arc references.
//
// A connector (an arc of tag 6 with exactly two points) opens an inner ring:
// the references after it belong to the new ring until the same connector
// comes again, which returns to the ring around it. Each ring's arcs are
// chained in order (a negative reference travels its arc backwards); every
// arc after the first must begin exactly where the ring so far ends, and the
// ring must end exactly where it began (a ring of fewer than four points
// encloses nothing and counts as unclosed). The ring of the largest area comes
// first (on equal areas the one opened first), the others follow in the order
// they were opened. The connectors' points belong to no ring.
#pragma once

#include <vector>

#include "convert/dm2500/dm2500_reader.h"
#include "writers/shape_writer.h"

namespace grivlet {

class PolygonRings {
public:
    // More points than this in one polygon are not assembled.
    static constexpr std::size_t kMaxPoints = 30000;

    enum class Result { kClosed, kUnclosed, kTooManyPoints };

    // references: the polygon's count signed arc IDs, looked up in tables.
    Result assemble(const int* references, int count, const Dm2500ArcTable& tables);

    // After kClosed: the rings in output order, their starts, the box.
    std::vector<ShapePoint>& points() { return out_; }
    const std::vector<int>& part_starts() const { return starts_; }
    ShapeHeader header() const;

private:
    struct Ring {
        int opener = 0;   // signed ID of the connector that opened it (0: ring 0)
        int parent = -1;
        int first = 0;    // in chain_
        int count = 0;
        double area = 0;
    };

    std::vector<Ring> rings_;
    std::vector<int> owner_;       // ring of each reference, -1 for connectors
    std::vector<int> ref_offset_;  // counting sort of the references by ring
    std::vector<int> ordered_refs_;
    std::vector<ShapePoint> chain_;
    std::vector<ShapePoint> out_;
    std::vector<int> starts_;
};

// |S| of a closed ring, S = sum of (y[k] + y[k+1]) * (x[k+1] - x[k]) / 2 over
// its edges (the last point repeats the first).
double ring_area(const ShapePoint* points, int count);

}  // namespace grivlet
