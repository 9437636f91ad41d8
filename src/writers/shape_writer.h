// ShapeWriter: one shapefile set (.shp .shx .dbf, optional .prj, a .cpg
// naming code page 932, and a .qix spatial index unless the run's options
// leave it out), or a table-only .dbf.
//
// Calling order for a layer: clear_fields(n), n x define_field, create, then per
// feature: widen `extent`, set fields[i].value, write_point / write_line /
// write_polygon; finally close(zone). A table-only layer: clear_fields,
// define_field x n, create_table_only, per row: set values, write_attributes;
// close_table_only. A set or table without records leaves no files behind.
// The files are written under temporary names and renamed into place
// together at close when every write succeeded; a set that fails, or that is
// never closed, leaves no file under a final name.
//
// With OutputFormat::gpkg in the run's options the same calls write a layer
// of the run's GeoPackage instead (see geopackage.h).
//
// Text values are program text (CP932). Output is buffered; the bytes on disk
// are those of the record-by-record layout of the formats.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "writers/buffered_file.h"
#include "writers/quadtree_index.h"

namespace grivlet {

struct ShapePoint {
    double x = 0;
    double y = 0;
};

// Geometry description of a line or polygon.
struct ShapeHeader {
    int shape_type = 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    int part_count = 0;
    int point_count = 0;
};

// The box of n points (fills xmin..ymax and point_count of a ShapeHeader).
ShapeHeader header_for(const ShapePoint* points, int count, int shape_type);

struct ShapeField {
    std::string name;   // at most 10 bytes
    char type = 0;      // 'C' or 'N'
    int width = 0;      // 1..255
    int decimals = 0;   // for 'N'
    std::string value;  // value text of the record being written (CP932)
};

class GeoPackageLayer;

enum ShapeType : int { kShapePoint = 1, kShapePolyline = 3, kShapePolygon = 5 };

class ShapeWriter {
public:
    static constexpr int kMaxFields = 32;

    ShapeWriter();
    ~ShapeWriter();
    ShapeWriter(const ShapeWriter&) = delete;
    ShapeWriter& operator=(const ShapeWriter&) = delete;

    // xmin, ymin, xmax, ymax of the whole set. Owned by the caller: set before the
    // first record and widened for every record; written into the headers at close.
    double extent[4] = {0, 0, 0, 0};
    ShapeField fields[kMaxFields];

    void clear_fields(int n);
    void define_field(const std::string& name, char type, int width, int decimals);

    bool create(const std::filesystem::path& base_path, int shape_type);
    void write_point(double x, double y);
    // A single-part polyline; header's box and point_count are used.
    void write_line(const ShapeHeader& header, const ShapePoint* points);
    // A polygon of part_count rings, written in the order and orientation given.
    void write_polygon(const ShapeHeader& header, int part_count, const int* part_starts,
                       const ShapePoint* points);
    // Puts rings into shapefile order in place: a ring inside another ring of the
    // polygon is a hole (counter-clockwise), every other ring an outer ring
    // (clockwise). Rings are closed (last point repeats the first).
    static void orient_rings(const ShapeHeader& header, int part_count, const int* part_starts,
                             ShapePoint* points);

    // For each of part_count rings of a polygon: -1 for an outer ring, the
    // index of the ring it is a hole of (the innermost ring around it), or -2
    // for a part of fewer than 3 points.
    static void ring_parents(const ShapeHeader& header, int part_count, const int* part_starts,
                             const ShapePoint* points, int* parent);

    // Formats the current values into one row. Returns how many number values did
    // not fit their field (written as the overflow mark "*" x width); they are
    // also counted per field and logged when the set is closed (close_set,
    // close_table), so a driver may leave the result alone. A failed write
    // shows at close().
    int write_attributes();

    // Finishes the set: headers patched, .prj for zone >= 0; no record: the set
    // is deleted. Returns false when a file could not be written completely.
    bool close(int zone);
    // The threads the .qix may be built on at close (0, the default: the
    // run's jobs; sets closed together share them out).
    void set_index_threads(int threads) { index_threads_ = threads; }

    bool create_table_only(const std::filesystem::path& base_path);
    bool close_table_only();

    bool set_open() const { return set_open_; }
    bool table_open() const { return table_open_; }
    int record_count() const { return record_count_; }
    int table_row_count() const { return table_row_count_; }
    int declared_field_count() const { return declared_; }
    // Values that overflowed their field since create / create_table_only:
    // in all fields, and in field i.
    int overflow_count() const { return overflow_total_; }
    int overflow_count(int field) const {
        return field >= 0 && field < kMaxFields ? field_overflows_[field] : 0;
    }
    const std::filesystem::path& base_path() const { return base_; }

private:
    void write_table_header();
    void write_index_entry(int content_words);
    void finish_table(int rows);
    void discard_files();
    void remove_earlier_set(bool with_shapes);
    void reset_overflows();
    void keep_box(const ShapeBox& box) {
        records_box_.xmin = std::min(records_box_.xmin, box.xmin);
        records_box_.ymin = std::min(records_box_.ymin, box.ymin);
        records_box_.xmax = std::max(records_box_.xmax, box.xmax);
        records_box_.ymax = std::max(records_box_.ymax, box.ymax);
    }
    bool write_qix(BufferedFile& qix);
    // The set as a layer of the run's GeoPackage (OutputFormat::gpkg).
    bool create_layer(int shape_type);
    bool close_layer(int zone);

    int declared_ = 0;
    int defined_ = 0;
    int table_row_count_ = 0;
    int record_count_ = 0;
    int record_length_ = 0;
    int shape_type_ = 0;
    std::int64_t main_words_ = 50;
    std::int64_t index_words_ = 50;
    int overflow_total_ = 0;
    int field_overflows_[kMaxFields] = {};
    BufferedFile shp_, shx_, dbf_;
    // Whether the set gets a .qix; it is made at close from the records'
    // boxes read back from the .shp, under a root holding them all.
    bool index_ = false;
    int index_threads_ = 0;
    ShapeBox records_box_;
    std::filesystem::path base_;
    bool set_open_ = false;
    bool table_open_ = false;
    std::unique_ptr<GeoPackageLayer> gpkg_;
};

}  // namespace grivlet
