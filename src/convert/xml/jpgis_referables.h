// The referable geometry of one file, kept compactly by identifier: points as
// positions, curves as their columns (a position, or a reference to a point),
// surfaces as the generator references of their rings, records as name/value
// pairs. Filled in a first streaming pass over the file, before any feature is
// converted; features then resolve their references here, and no document
// tree is kept.
//
// Every referable element is digested with the same paths whatever its name,
// so that a reference resolves to what the element holds (a curve reference
// naming a point finds a curve without columns).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml_access.h"
#include "writers/shape_writer.h"

namespace grivlet::xml {

// The element paths of the JPGIS geometry encoding. The defaults are the
// class-qualified names; a data set with the short encoding sets its own.
struct GeometryPaths {
    std::string_view point_coordinate = "jps:GM_Point.position/jps:DirectPosition/DirectPosition.coordinate";
    std::string_view curve_columns =
        "jps:GM_Curve.segment/jps:GM_LineString/jps:GM_LineString.controlPoint/jps:GM_PointArray/"
        "GM_PointArray.column";
    std::string_view column_indirect = "jps:GM_Position.indirect";
    std::string_view column_indirect_point = "jps:GM_Position.indirect/GM_PointRef.point";
    std::string_view column_direct = "jps:GM_Position.direct";
    std::string_view column_direct_coordinate = "jps:GM_Position.direct/DirectPosition.coordinate";
    std::string_view surface_exterior =
        "jps:GM_Surface.patch/jps:GM_Polygon/jps:GM_Polygon.boundary/jps:GM_SurfaceBoundary/"
        "jps:GM_SurfaceBoundary.exterior";
    std::string_view surface_interior =
        "jps:GM_Surface.patch/jps:GM_Polygon/jps:GM_Polygon.boundary/jps:GM_SurfaceBoundary/"
        "jps:GM_SurfaceBoundary.interior";
    std::string_view ring_generators = "jps:GM_Ring/jps:GM_CompositeCurve.generator";
};

// How a record's attribute entries are laid out.
enum class RecordForm {
    // every "jps:Record.attributes" child of the record is one entry: name =
    // text of its first child element, value = text of its second
    kEntryPerAttributes,
    // the first "jps:Record.attributes" holds the entries as child elements,
    // each with the name as its first child element and the value as its second
    kEntriesInAttributes,
};

// Kinds a reference can ask for. With one shared index (all children of the
// dataset element) every kind finds every element.
enum class RefKind : int { kPoint = 0, kCurve = 1, kSurface = 2, kRecord = 3 };

// Why an assembled geometry lacks something (for the log line of a feature).
enum class Missing {
    kNone,
    kReference,  // a reference names no element
    kIdref,      // a reference element without `idref`
    kExterior,   // a surface without its exterior boundary
    kGeometry,   // the feature's geometry element is absent
};

class Referables {
public:
    // shared: one index for every kind (lookups ignore the kind).
    void reset(bool shared, const GeometryPaths& paths, RecordForm record_form);

    // Adds an element of kind (ignored when shared) under id, digesting what it
    // holds. An element known not to be geometry (a feature) can be added
    // without its content (add_empty).
    void add(RefKind kind, std::string_view id, XmlNode element);
    void add_empty(RefKind kind, std::string_view id);
    // Sorts the indexes; call once after the last add.
    void finish();

    std::size_t size() const { return entries_.size(); }
    // Entry number of the element of kind with this identifier, or -1.
    std::int32_t find(RefKind kind, std::string_view id) const;

    // The position of a point element; false when it holds none.
    bool point(std::int32_t entry, XmlPosition& out) const;
    // Appends the positions of a curve, first to last or last to first
    // (reversed); drop_first: the first position taken is left out. Columns
    // whose point reference finds nothing add no position and set missing.
    // Returns the number of positions appended.
    int append_curve(std::int32_t entry, bool reversed, bool drop_first, std::vector<ShapePoint>& points,
                     Missing& missing) const;
    // Appends the rings of a surface (exterior first, then each interior):
    // each ring assembled from its generators, visited last to first: a
    // reference beginning with "c" is taken reversed, any other has its first
    // character dropped and is taken forward; after the first generator each
    // one's first position is left out; a ring whose last position is not its
    // first is closed with it. Ring starts are appended to starts.
    // False (nothing meaningful appended) when the surface has no exterior or a
    // generator names no curve; missing says which.
    bool append_surface(std::int32_t entry, std::vector<ShapePoint>& points, std::vector<int>& starts,
                        Missing& missing) const;
    // The attribute entries of a record: name/value pairs (UTF-8), in order.
    std::size_t record_size(std::int32_t entry) const;
    std::string_view record_name(std::int32_t entry, std::size_t k) const;
    std::string_view record_value(std::int32_t entry, std::size_t k) const;

private:
    struct Column {
        double x = 0, y = 0;
        std::int32_t ref = -1;  // >= 0: offset of a point identifier in text_ (length in ref_length)
        std::uint32_t ref_length = 0;
    };
    struct Entry {
        bool has_point = false;
        XmlPosition point;
        std::uint32_t columns_begin = 0, columns_end = 0;  // into columns_
        std::uint32_t rings_begin = 0, rings_end = 0;      // into rings_
        bool has_exterior = false;
        std::uint32_t pairs_begin = 0, pairs_end = 0;      // into pairs_
    };
    struct Ring {
        std::uint32_t generators_begin = 0, generators_end = 0;  // into generators_
        bool interior = false;
    };
    struct Text {
        std::uint32_t offset = 0, length = 0;  // into text_
    };

    Text keep(std::string_view s);
    std::string_view view(Text t) const;
    void digest(Entry& e, XmlNode element);
    bool take_position(const Column& c, XmlPosition& p, Missing& missing) const;

    bool shared_ = true;
    GeometryPaths paths_;
    RecordForm record_form_ = RecordForm::kEntryPerAttributes;
    IdIndex index_[4];
    std::vector<Entry> entries_;
    std::vector<Column> columns_;
    std::vector<Ring> rings_;
    std::vector<Text> generators_;
    std::vector<Text> pairs_;  // name, value, name, value ...
    std::string text_;
    std::vector<XmlNode> scratch_;
};

}  // namespace grivlet::xml
