/*
 * Turns one polygon's signed arc references into closed rings of points, the largest ring first.
 * assemble() works in passes: it gives each reference a ring, groups the references by ring,
 * chains their arcs into points, and copies the finished rings out. A failure returns at once, so
 * the results are meaningful after kClosed alone. The member vectors are working storage that the
 * next call overwrites.
 */
#include "convert/dm2500/polygon_rings.h"

#include <cmath>

namespace grivlet {

// Sums the trapezoids of the edges. The closing edge runs from p[m - 2] to p[0], so the last point
// is never read. For (0,0) (0,2) (2,2) (2,0) (0,0) the second edge gives (2 + 2) * 2 * 0.5 = 4 and
// the others 0. fabs drops the sign, which depends on the direction of travel.
double ring_area(const ShapePoint* p, int m) {
    if (m < 2) return 0;
    double s = 0;
    for (int k = 0; k + 2 < m; ++k) s += (p[k].y + p[k + 1].y) * (p[k + 1].x - p[k].x) * 0.5;
    s += (p[m - 2].y + p[0].y) * (p[0].x - p[m - 2].x) * 0.5;
    return std::fabs(s);
}

namespace {

bool is_connector(const ArcRecord& a) { return a.tag == 6 && a.count == 2; }

bool same(const ShapePoint& a, const ShapePoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

PolygonRings::Result PolygonRings::assemble(const int* refs, int count, const Dm2500ArcTable& tables) {
    const std::vector<ArcRecord>& arcs = tables.arcs;
    const std::vector<ShapePoint>& pool = tables.points;
    rings_.assign(1, Ring{});
    owner_.assign(static_cast<std::size_t>(count), -1);

    // Split the references into rings.
    int current = 0;
    // With 99 a connector, the references 10 20 99 30 -99 40 give arcs 10, 20 and 40 to ring 0 and
    // arc 30 to ring 1.
    for (int i = 0; i < count; ++i) {
        const int id = refs[i] < 0 ? -refs[i] : refs[i];
        const int at = tables.position(id);
        if (at < 0) return Result::kUnclosed;
        if (is_connector(arcs[static_cast<std::size_t>(at)])) {
            const Ring& r = rings_[static_cast<std::size_t>(current)];
            // The connector's sign does not matter for closing. Ring 0 has no parent to return to,
            // so it is excluded.
            if (current != 0 && std::abs(r.opener) == id) {
                current = r.parent;
            } else {
                Ring opened;
                opened.opener = refs[i];
                opened.parent = current;
                rings_.push_back(opened);
                current = static_cast<int>(rings_.size()) - 1;
            }
        } else {
            owner_[static_cast<std::size_t>(i)] = current;
        }
    }

    // The references of each ring, in order (a counting sort by ring).
    const std::size_t n_rings = rings_.size();
    // In the example the counts 3 and 1 become the offsets 0, 3, 4 and the order 10 20 40 30, so
    // arc 40 must continue where arc 20 ended.
    ref_offset_.assign(n_rings + 1, 0);
    for (int o : owner_)
        if (o >= 0) ++ref_offset_[static_cast<std::size_t>(o) + 1];
    for (std::size_t r = 0; r < n_rings; ++r) ref_offset_[r + 1] += ref_offset_[r];
    ordered_refs_.assign(static_cast<std::size_t>(ref_offset_[n_rings]), 0);
    {
        std::vector<int>& fill = starts_;  // scratch: next free slot per ring
        fill.assign(ref_offset_.begin(), ref_offset_.end() - 1);
        for (int i = 0; i < count; ++i)
            if (const int o = owner_[static_cast<std::size_t>(i)]; o >= 0)
                ordered_refs_[static_cast<std::size_t>(fill[static_cast<std::size_t>(o)]++)] = refs[i];
    }

    // Chain each ring.
    chain_.clear();
    for (std::size_t r = 0; r < n_rings; ++r) {
        Ring& ring = rings_[r];
        ring.first = static_cast<int>(chain_.size());
        for (int k = ref_offset_[r]; k < ref_offset_[r + 1]; ++k) {
            const int ref = ordered_refs_[static_cast<std::size_t>(k)];
            const ArcRecord& a = arcs[static_cast<std::size_t>(tables.position(ref < 0 ? -ref : ref))];
            // An empty arc has no end points to compare, and p[a.count - 1] would lie before its
            // data.
            if (a.count == 0) continue;
            // The limit covers all rings together and counts the arc in full, with the joint that
            // may be skipped below: 29990 points and an arc of 11 are refused.
            if (chain_.size() + static_cast<std::size_t>(a.count) > kMaxPoints) return Result::kTooManyPoints;
            const ShapePoint* p = pool.data() + a.first;
            const bool forward = ref > 0;
            const ShapePoint& begin = forward ? p[0] : p[a.count - 1];
            int skip = 0;
            if (static_cast<int>(chain_.size()) > ring.first) {
                if (!same(chain_.back(), begin)) return Result::kUnclosed;
                skip = 1;
            }
            for (int j = skip; j < a.count; ++j) chain_.push_back(forward ? p[j] : p[a.count - 1 - j]);
        }
        // The size test below has to come first: without any points chain_ may be empty, and
        // back() needs an element.
        ring.count = static_cast<int>(chain_.size()) - ring.first;
        // A ring of fewer than four points encloses nothing.
        if (ring.count < 4 || !same(chain_[static_cast<std::size_t>(ring.first)], chain_.back()))
            return Result::kUnclosed;
    }

    // Order: the largest ring first, the others as opened.
    std::size_t largest = 0;
    if (n_rings > 1) {
        for (Ring& ring : rings_) ring.area = ring_area(chain_.data() + ring.first, ring.count);
        for (std::size_t r = 1; r < n_rings; ++r)
            if (rings_[r].area > rings_[largest].area) largest = r;
    }
    out_.clear();
    // starts_ was scratch for the sort above; from here it holds the part starts, as positions in
    // out_.
    starts_.clear();
    auto put = [&](const Ring& ring) {
        starts_.push_back(static_cast<int>(out_.size()));
        out_.insert(out_.end(), chain_.begin() + ring.first, chain_.begin() + ring.first + ring.count);
    };
    put(rings_[largest]);
    for (std::size_t r = 0; r < n_rings; ++r)
        if (r != largest) put(rings_[r]);
    return Result::kClosed;
}

ShapeHeader PolygonRings::header() const {
    ShapeHeader h = header_for(out_.data(), static_cast<int>(out_.size()), kShapePolygon);
    h.part_count = static_cast<int>(starts_.size());
    return h;
}

}  // namespace grivlet
