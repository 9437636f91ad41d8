/*
 * Digests the referable elements of a file into flat vectors and answers lookups by identifier
 * from them. The calls run in order: reset, then add or add_empty per element, then finish, and
 * only then find and the readers. An entry number is an index into entries_, and an entry holds
 * begin/end ranges into the shared vectors, so nothing read later needs the XML nodes. References
 * stay as identifier text until a feature asks, which lets a curve come before the points it
 * names.
 */
#include "convert/xml/jpgis_referables.h"

#include <limits>

namespace grivlet::xml {
namespace {
// A generator or point reference element without `idref`.
constexpr std::uint32_t kNoIdref = std::numeric_limits<std::uint32_t>::max();
}  // namespace

// Makes entry numbers handed out earlier meaningless. GeometryPaths holds string views, so copying
// it does not copy the path text, which must outlive this object's use of it.
void Referables::reset(bool shared, const GeometryPaths& paths, RecordForm record_form) {
    shared_ = shared;
    paths_ = paths;
    record_form_ = record_form;
    for (auto& i : index_) i.clear();
    entries_.clear();
    columns_.clear();
    rings_.clear();
    generators_.clear();
    pairs_.clear();
    text_.clear();
}

// Returns an offset and length instead of a view because text_ may move as it grows. For the same
// reason a view from view() holds only until the next keep or reset.
Referables::Text Referables::keep(std::string_view s) {
    Text t{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(s.size())};
    text_.append(s);
    return t;
}

std::string_view Referables::view(Text t) const { return std::string_view(text_).substr(t.offset, t.length); }

void Referables::add(RefKind kind, std::string_view id, XmlNode element) {
    Entry e;
    digest(e, element);
    // The number is taken before the push_back, so it is the index the entry is about to get.
    index_[shared_ ? 0 : static_cast<int>(kind)].add(static_cast<std::int32_t>(entries_.size()), id);
    entries_.push_back(e);
}

// The identifier still resolves, but to an entry with no point, empty ranges and no exterior. A
// reference to it thus fails for lack of content and not as an unknown identifier.
void Referables::add_empty(RefKind kind, std::string_view id) {
    index_[shared_ ? 0 : static_cast<int>(kind)].add(static_cast<std::int32_t>(entries_.size()), id);
    entries_.push_back(Entry{});
}

void Referables::finish() {
    for (auto& i : index_) i.sort();
}

std::int32_t Referables::find(RefKind kind, std::string_view id) const {
    return index_[shared_ ? 0 : static_cast<int>(kind)].lookup(id);
}

// Each begin/end pair is half-open and taken around the appends for this element, so the ranges of
// one entry are contiguous. Parts the element lacks leave an empty range.
void Referables::digest(Entry& e, XmlNode element) {
    if (const XmlNode c = select_one(element, paths_.point_coordinate)) {
        e.has_point = true;
        e.point = parse_position(node_text_utf8(c));
    }

    e.columns_begin = static_cast<std::uint32_t>(columns_.size());
    scratch_.clear();
    select_all(element, paths_.curve_columns, scratch_);
    for (const XmlNode column : scratch_) {
        Column c;
        // The indirect form is tested first and wins if a column holds both.
        if (select_one(column, paths_.column_indirect)) {
            const auto idref = attribute_utf8(select_one(column, paths_.column_indirect_point), "idref");
            if (idref) {
                const Text t = keep(*idref);
                c.ref = static_cast<std::int32_t>(t.offset);
                c.ref_length = t.length;
            } else {
                // The column is kept, marked -2, so that take_position can report the absent
                // `idref`; -1 stays the mark of a direct position.
                c.ref = -2;
            }
        } else if (select_one(column, paths_.column_direct)) {
            const XmlNode coordinate = select_one(column, paths_.column_direct_coordinate);
            if (!coordinate) continue;  // no usable position
            const XmlPosition p = parse_position(node_text_utf8(coordinate));
            c.x = p.x;
            c.y = p.y;
        } else {
            continue;  // neither: no position
        }
        columns_.push_back(c);
    }
    e.columns_end = static_cast<std::uint32_t>(columns_.size());

    e.rings_begin = static_cast<std::uint32_t>(rings_.size());
    const auto add_ring = [&](XmlNode boundary, bool interior) {
        Ring r;
        r.interior = interior;
        r.generators_begin = static_cast<std::uint32_t>(generators_.size());
        std::vector<XmlNode> generators;
        select_all(boundary, paths_.ring_generators, generators);
        for (const XmlNode g : generators) {
            const auto idref = attribute_utf8(g, "idref");
            // The marker keeps the generator's place in the ring, and append_surface later rejects
            // the surface on it.
            generators_.push_back(idref ? keep(*idref) : Text{kNoIdref, 0});
        }
        r.generators_end = static_cast<std::uint32_t>(generators_.size());
        rings_.push_back(r);
    };
    // Interiors are read only under an exterior, so the first ring of a non-empty range is the
    // exterior.
    if (const XmlNode exterior = select_one(element, paths_.surface_exterior)) {
        e.has_exterior = true;
        add_ring(exterior, false);
        scratch_.clear();
        select_all(element, paths_.surface_interior, scratch_);
        const std::vector<XmlNode> interiors = scratch_;
        for (const XmlNode interior : interiors) add_ring(interior, true);
    }
    e.rings_end = static_cast<std::uint32_t>(rings_.size());

    e.pairs_begin = static_cast<std::uint32_t>(pairs_.size());
    const auto add_pair = [&](XmlNode entry) {
        const XmlNode name = first_child_element(entry);
        const XmlNode value = next_sibling_element(name);
        // Name and value are pushed together even when empty, since record_size and the accessors
        // count in twos.
        pairs_.push_back(keep(node_text_utf8(name)));
        pairs_.push_back(keep(node_text_utf8(value)));
    };
    if (record_form_ == RecordForm::kEntryPerAttributes) {
        scratch_.clear();
        select_all(element, "jps:Record.attributes", scratch_);
        for (const XmlNode a : scratch_) add_pair(a);
    } else if (const XmlNode attributes = select_one(element, "jps:Record.attributes")) {
        for (XmlNode c = first_child_element(attributes); c; c = next_sibling_element(c)) add_pair(c);
    }
    e.pairs_end = static_cast<std::uint32_t>(pairs_.size());
}

bool Referables::point(std::int32_t entry, XmlPosition& out) const {
    if (entry < 0 || static_cast<std::size_t>(entry) >= entries_.size()) return false;
    const Entry& e = entries_[static_cast<std::size_t>(entry)];
    if (!e.has_point) return false;
    out = e.point;
    return true;
}

// Fills p from the column itself or from the point it names. missing is written only on failure
// and never reset, so a caller sees the last reason noted.
bool Referables::take_position(const Column& c, XmlPosition& p, Missing& missing) const {
    if (c.ref == -1) {
        p.x = c.x;
        p.y = c.y;
        return true;
    }
    if (c.ref == -2) {
        missing = Missing::kIdref;
        return false;
    }
    const std::int32_t entry = find(RefKind::kPoint, std::string_view(text_).substr(c.ref, c.ref_length));
    if (entry < 0) {
        missing = Missing::kReference;
        return false;
    }
    return point(entry, p);  // a point without a coordinate gives no position
}

int Referables::append_curve(std::int32_t entry, bool reversed, bool drop_first, std::vector<ShapePoint>& points,
                             Missing& missing) const {
    if (entry < 0 || static_cast<std::size_t>(entry) >= entries_.size()) return 0;
    const Entry& e = entries_[static_cast<std::size_t>(entry)];
    const std::uint32_t n = e.columns_end - e.columns_begin;
    int appended = 0;
    bool first = true;
    for (std::uint32_t k = 0; k < n; ++k) {
        // Both directions index the half-open range: with columns 10 to 13, forward reads 10, 11,
        // 12 and reversed reads 12, 11, 10.
        const Column& c = columns_[reversed ? e.columns_end - 1 - k : e.columns_begin + k];
        XmlPosition p;
        if (!take_position(c, p, missing)) continue;
        // The drop applies to the first position that resolves, not to the first column, so an
        // unresolved leading column does not use it up.
        if (first && drop_first) {
            first = false;
            continue;
        }
        first = false;
        points.push_back({p.x, p.y});
        ++appended;
    }
    return appended;
}

// Rings already assembled stay in points and starts when a later one fails, so the caller must
// discard both on false.
bool Referables::append_surface(std::int32_t entry, std::vector<ShapePoint>& points, std::vector<int>& starts,
                                Missing& missing) const {
    if (entry < 0 || static_cast<std::size_t>(entry) >= entries_.size()) {
        missing = Missing::kReference;
        return false;
    }
    const Entry& e = entries_[static_cast<std::size_t>(entry)];
    if (!e.has_exterior) {
        missing = Missing::kExterior;
        return false;
    }
    for (std::uint32_t r = e.rings_begin; r < e.rings_end; ++r) {
        const Ring& ring = rings_[r];
        const std::size_t start = points.size();
        bool first_generator = true;
        // Walking the list backwards and reversing "c" curves turns the whole ring around. With
        // generators c1 = A,B,C and c2 = C,D,A, c2 gives A,D,C and c1 adds B,A after dropping the
        // shared C: A,D,C,B,A.
        for (std::uint32_t g = ring.generators_end; g > ring.generators_begin; --g) {
            const Text ref = generators_[g - 1];
            if (ref.offset == kNoIdref) {
                missing = Missing::kIdref;
                return false;
            }
            std::string_view id = view(ref);
            // The "c" belongs to the identifier and is kept for the lookup: "c7" finds c7
            // reversed, while "_c7" loses its first character and finds c7 forward.
            const bool reversed = !id.empty() && id.front() == 'c';
            if (!reversed && !id.empty()) id.remove_prefix(1);
            const std::int32_t curve = find(RefKind::kCurve, id);
            if (curve < 0) {
                missing = Missing::kReference;
                return false;
            }
            // Positions a curve cannot resolve do not fail the surface; the result is still true,
            // with missing telling that something was left out.
            append_curve(curve, reversed, !first_generator, points, missing);
            first_generator = false;
        }
        // A ring that gave no position is no ring; one whose curves do not
        // meet is closed, as the shapefile format demands.
        if (points.size() == start) continue;
        const ShapePoint first = points[start];
        if (first.x != points.back().x || first.y != points.back().y) points.push_back(first);
        // Recorded only once the ring has points, so starts holds no entry for an empty ring.
        starts.push_back(static_cast<int>(start));
    }
    return true;
}

std::size_t Referables::record_size(std::int32_t entry) const {
    if (entry < 0 || static_cast<std::size_t>(entry) >= entries_.size()) return 0;
    const Entry& e = entries_[static_cast<std::size_t>(entry)];
    return (e.pairs_end - e.pairs_begin) / 2;
}

// Unlike record_size, this and record_value check nothing: entry must be valid and k below
// record_size(entry). With pairs_begin 4, the name of pair 1 is at 6 and its value at 7.
std::string_view Referables::record_name(std::int32_t entry, std::size_t k) const {
    return view(pairs_[entries_[static_cast<std::size_t>(entry)].pairs_begin + 2 * k]);
}

std::string_view Referables::record_value(std::int32_t entry, std::size_t k) const {
    return view(pairs_[entries_[static_cast<std::size_t>(entry)].pairs_begin + 2 * k + 1]);
}

}  // namespace grivlet::xml
