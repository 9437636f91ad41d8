// The records of one output set made away from its writer (a sheet read on a
// worker thread) and written into it later, in the same order, with the same
// field values: what the ShapeWriter would have been given, kept.
//
// A ShapeBatch has the writer's record interface (fields[i].value, extent,
// write_point / write_line / write_polygon, and write_attributes for a
// table-only set), so code that makes records can be
// written once for both (a template over the target). The values of a record
// are those of its first field_count() fields at the time of its write call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "writers/shape_writer.h"

namespace grivlet {

// Widens the extent of a writer or a batch by a record's box.
template <class Out>
void widen_extent(Out& w, const ShapeHeader& h) {
    w.extent[0] = std::min(w.extent[0], h.xmin);
    w.extent[1] = std::min(w.extent[1], h.ymin);
    w.extent[2] = std::max(w.extent[2], h.xmax);
    w.extent[3] = std::max(w.extent[3], h.ymax);
}

class ShapeBatch {
public:
    // field_count: the fields of the set the batch will be written into.
    explicit ShapeBatch(int field_count = 0);

    // Widened by the record maker as for a writer; starts empty (min > max).
    double extent[4] = {1e300, 1e300, -1e300, -1e300};
    // The values of the record being made: field_count() of them (a batch
    // is made for each set of each sheet, most of them holding a few fields).
    std::vector<ShapeField> fields;

    void write_point(double x, double y);
    void write_line(const ShapeHeader& header, const ShapePoint* points);
    void write_polygon(const ShapeHeader& header, int part_count, const int* part_starts,
                       const ShapePoint* points);
    void write_attributes();

    int field_count() const { return field_count_; }
    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    // Writes every record into w in order (the values into w.fields) and
    // widens w.extent by the batch's extent when it has records.
    void write_into(ShapeWriter& w) const;

private:
    enum class Kind : std::uint8_t { point, line, polygon, table };
    struct Record {
        Kind kind;
        ShapeHeader header;
        double x, y;              // point
        std::size_t first_point;  // in points_
        std::size_t first_part;   // in parts_
        std::size_t first_value;  // in value_ends_
    };
    void keep_values();

    int field_count_;
    std::vector<Record> records_;
    std::vector<ShapePoint> points_;
    std::vector<int> parts_;
    std::string values_;                    // every value, one after another
    std::vector<std::size_t> value_ends_;   // end of each value in values_
};

}  // namespace grivlet
