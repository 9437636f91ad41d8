/*
 * Keeps the data of all records in flat arrays (points, part starts, one string of values) and
 * plays it back into a ShapeWriter. Each write call stores a record with the arrays' current sizes
 * as its start positions and only then appends its own data, so that order must stay. write_into
 * goes through the records in call order and loads the writer's fields before each record's call.
 */
#include "convert/common/shape_batch.h"

#include <algorithm>

namespace grivlet {

// fields is declared before field_count_ and so is built first; the count is read back from it
// already clamped.
ShapeBatch::ShapeBatch(int field_count)
    : fields(static_cast<std::size_t>(std::clamp(field_count, 0, ShapeWriter::kMaxFields))),
      field_count_(static_cast<int>(fields.size())) {}

// The fields are not cleared here: a value the caller does not set again goes into the next record
// too.
void ShapeBatch::keep_values() {
    for (int i = 0; i < field_count_; ++i) {
        values_ += fields[i].value;
        value_ends_.push_back(values_.size());
    }
}

void ShapeBatch::write_point(double x, double y) {
    records_.push_back({Kind::point, {}, x, y, points_.size(), parts_.size(), value_ends_.size()});
    keep_values();
}

void ShapeBatch::write_line(const ShapeHeader& header, const ShapePoint* points) {
    records_.push_back({Kind::line, header, 0, 0, points_.size(), parts_.size(), value_ends_.size()});
    // Null points store a count of 0, so playback never announces points that were not kept.
    if (points && header.point_count > 0) points_.insert(points_.end(), points, points + header.point_count);
    else records_.back().header.point_count = 0;
    keep_values();
}

void ShapeBatch::write_polygon(const ShapeHeader& header, int part_count, const int* part_starts,
                               const ShapePoint* points) {
    records_.push_back({Kind::polygon, header, 0, 0, points_.size(), parts_.size(), value_ends_.size()});
    Record& r = records_.back();
    if (points && header.point_count > 0) points_.insert(points_.end(), points, points + header.point_count);
    else r.header.point_count = 0;
    if (part_starts && part_count > 0) parts_.insert(parts_.end(), part_starts, part_starts + part_count);
    else part_count = 0;
    // The part_count argument, not the header's own count, is what playback passes on.
    r.header.part_count = part_count;
    keep_values();
}

void ShapeBatch::write_attributes() {
    records_.push_back({Kind::table, {}, 0, 0, points_.size(), parts_.size(), value_ends_.size()});
    keep_values();
}

void ShapeBatch::write_into(ShapeWriter& w) const {
    if (records_.empty()) return;
    w.extent[0] = std::min(w.extent[0], extent[0]);
    w.extent[1] = std::min(w.extent[1], extent[1]);
    w.extent[2] = std::max(w.extent[2], extent[2]);
    w.extent[3] = std::max(w.extent[3], extent[3]);
    for (const Record& r : records_) {
        // A value starts where the one before it ended, even across records: with two fields, the
        // second record has first_value 2 and starts at value_ends_[1].
        std::size_t begin = r.first_value == 0 ? 0 : value_ends_[r.first_value - 1];
        for (int i = 0; i < field_count_; ++i) {
            const std::size_t end = value_ends_[r.first_value + static_cast<std::size_t>(i)];
            w.fields[i].value.assign(values_, begin, end - begin);
            begin = end;
        }
        switch (r.kind) {
        case Kind::point: w.write_point(r.x, r.y); break;
        case Kind::table: w.write_attributes(); break;
        case Kind::line: w.write_line(r.header, points_.data() + r.first_point); break;
        case Kind::polygon:
            w.write_polygon(r.header, r.header.part_count, parts_.data() + r.first_part,
                            points_.data() + r.first_point);
            break;
        }
    }
}

}  // namespace grivlet
