// GeoPackage output: one GeoPackage file per run, one layer per output set,
// written through GDAL in place of the shapefile sets when the run's format
// is OutputFormat::gpkg. ShapeWriter routes to a GeoPackageLayer, so the
// drivers do not know which format they write.
//
// The file is named by OutputOptions::geopackage_name ("grivlet.gpkg" when
// empty) in the run's output folder. It is written in a private folder
// (StagedOutput) and renamed into place by finish_run_geopackage() when the run
// completes; a run with a failed write leaves no file under that name.
//
// A layer holds the set's fields under the same names (text in UTF-8):
// 'C' a string of the field's width, 'N' with decimals a real, without an
// integer, with the value a reader gets from the table (text without the
// blanks that pad it, a blank text null; a number that does not fit its
// field null, and counted as the table counts it). Geometry: points,
// linestrings, and multipolygons (every polygon of a set, so that each
// feature has the layer's type). CRS: the EPSG code of the zone passed at
// close; the layer is made with OutputOptions::crs_zone and corrected at close
// when the two differ. A table-only set is an attribute table. A set without
// records leaves no layer.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "writers/shape_writer.h"

namespace grivlet {

// Where the run's GeoPackage goes (called when the run starts; nothing is
// made until the first layer).
void begin_run_geopackage(const std::filesystem::path& output_folder);

struct GeoPackageOutcome {
    bool written = false;   // a GeoPackage was renamed into place
    bool ok = true;         // false: a write failed, nothing left under the final name
    std::string file_name;  // its file name (native)
};

// Ends the run's GeoPackage: committed, closed and renamed into place, or,
// after a failed write, removed. Every layer must be closed or destroyed first.
GeoPackageOutcome finish_run_geopackage();
// Drops a GeoPackage still open (a run ended without finish).
void discard_run_geopackage();

class GeoPackageLayer {
public:
    // Layer named by base_path's file name in the run's GeoPackage; shape_type
    // 0 for an attribute table. Null when it cannot be made.
    static std::unique_ptr<GeoPackageLayer> create(const std::filesystem::path& base_path, int shape_type,
                                                   const ShapeField* fields, int field_count);
    ~GeoPackageLayer();  // a layer never closed is removed
    GeoPackageLayer(const GeoPackageLayer&) = delete;
    GeoPackageLayer& operator=(const GeoPackageLayer&) = delete;

    // The geometry of the next feature.
    void set_point(double x, double y);
    void set_line(const ShapeHeader& header, const ShapePoint* points);
    void set_polygon(const ShapeHeader& header, int part_count, const int* part_starts, const ShapePoint* points);
    // Writes one feature: the geometry set last (none for a table) and the
    // values of fields. Returns how many numbers did not fit their field and
    // adds them to overflows[i].
    int write(const ShapeField* fields, int field_count, int* overflows);
    // Finishes the layer with the CRS of zone (< 0: none). No feature: the
    // layer is removed. False when a write failed.
    bool close(int zone);

private:
    struct State;
    explicit GeoPackageLayer(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

}  // namespace grivlet
