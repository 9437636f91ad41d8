// GeoTIFF output of a grid through GDAL's GTiff driver, in place of the ASCII
// grid when the run's format is OutputFormat::gtiff. AsciiGridWriter routes
// its calls here, so the drivers do not know which format they write.
//
// The image is tiled (256 x 256) and DEFLATE-compressed, georeferenced by the
// grid's header (lower-left corner, cell size) and the EPSG code of the zone
// passed at close, with the header's no-data value. Cells hold the values the
// ASCII grid shows: elevations (put_tenths) as Float32 of v / 10 computed in
// single precision, classes (put_int) as Int32. The sample type is chosen by
// the first cell that is not a no-data run; no-data runs before it are only
// counted. Rows are written as they end and each finished row of tiles is
// flushed, so no more than one row of tiles is held.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "writers/staged_output.h"

namespace grivlet {

struct AsciiGridHeader;

class GeoTiffGrid {
public:
    GeoTiffGrid() = default;
    ~GeoTiffGrid();
    GeoTiffGrid(const GeoTiffGrid&) = delete;
    GeoTiffGrid& operator=(const GeoTiffGrid&) = delete;

    // The image for final_path, made in a private folder.
    bool create(const std::filesystem::path& final_path);
    bool is_open() const { return stage_.pending(); }
    void header(const AsciiGridHeader& h);
    void put_tenths(std::int32_t v, std::int32_t nodata);
    void put_tenths_row(const std::int32_t* v, std::int64_t n, std::int32_t nodata);
    void put_int(std::int32_t v);
    void put_int_run(std::int32_t v, std::int64_t n);
    void end_row();
    // Finishes the image with the CRS of zone (< 0: none) and renames it into
    // place; false (nothing left) when a write failed.
    bool close(int zone);

private:
    enum class Kind { unknown, tenths, classes };
    bool start(Kind kind);  // makes the dataset once the sample type is known
    void write_row();
    void flush_pending_rows();

    StagedOutput stage_;
    void* ds_ = nullptr;  // GDALDatasetH
    Kind kind_ = Kind::unknown;
    std::int64_t cols_ = 0, rows_ = 0;
    double xll_ = 0, yll_ = 0, cell_ = 0;
    std::int32_t nodata_ = 0;
    bool have_header_ = false;
    bool failed_ = false;
    std::int64_t col_ = 0;   // cells put into the current row
    std::int64_t row_ = 0;   // rows written
    // No-data rows ended, and cells of the row after them, put before the
    // sample type was known.
    std::int64_t pending_rows_ = 0;
    std::int64_t pending_cells_ = 0;
    std::int32_t pending_value_ = 0;
    std::vector<float> tenths_;
    std::vector<std::int32_t> classes_;
};

}  // namespace grivlet
