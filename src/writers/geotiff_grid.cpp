/*
 * Builds the raster one row at a time: cells gather in a row buffer of the chosen sample type,
 * write_row() hands it to GDAL, and close() completes the image and commits the staged file. The
 * calls must come in the order create(), header(), cells with end_row(), close(), because start()
 * refuses to make the dataset without a pending stage and a header. Nearly all work hangs on
 * start(), which the first typed cell triggers and which replays the runs counted until then.
 * Errors are not reported by the put calls; they set failed_, which is never cleared and makes
 * close() discard the file.
 */
#include "writers/geotiff_grid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "writers/ascii_grid.h"
#include "writers/gdal_support.h"
#include "writers/projection.h"

namespace grivlet {
namespace {

// Must equal the BLOCKXSIZE and BLOCKYSIZE texts in start(), since write_row() flushes at
// multiples of it.
constexpr int kTile = 256;
// Largest side accepted from a header: what a GeoTIFF's 32-bit sizes hold.
constexpr double kMaxSide = 2147483647.0;

// The class keeps the dataset as void* so that its header needs no GDAL include.
GDALDatasetH handle(void* p) { return static_cast<GDALDatasetH>(p); }

}  // namespace

// Only a grid that was never closed still has a dataset here, as close() nulls ds_. The body runs
// before stage_ is destroyed, so GDAL has released the file by then.
GeoTiffGrid::~GeoTiffGrid() {
    if (ds_) gdal().GDALClose(handle(ds_));
}

bool GeoTiffGrid::create(const std::filesystem::path& final_path) { return stage_.create(final_path); }

void GeoTiffGrid::header(const AsciiGridHeader& h) {
    // The header's numbers as the text shows them ("%.0lf"), checked before
    // they size anything.
    const double cols = std::nearbyint(h.ncols), rows = std::nearbyint(h.nrows);
    // Written as a negated range so that a NaN size, for which every comparison is false, is
    // refused too.
    if (!(cols >= 1 && cols <= kMaxSide && rows >= 1 && rows <= kMaxSide) || h.cellsize <= 0) {
        failed_ = true;
        return;
    }
    cols_ = static_cast<std::int64_t>(cols);
    rows_ = static_cast<std::int64_t>(rows);
    xll_ = std::nearbyint(h.xllcorner);
    yll_ = std::nearbyint(h.yllcorner);
    // Unlike the corners, the cell size is kept unrounded.
    cell_ = h.cellsize;
    nodata_ = h.nodata;
    have_header_ = true;
}

bool GeoTiffGrid::start(Kind kind) {
    // The first call settles the type for good. After a failed creation kind_ is set but ds_ is
    // null, so later calls return false without trying again.
    if (kind_ != Kind::unknown) return kind_ == kind && ds_;
    if (failed_ || !have_header_ || !stage_.pending()) {
        failed_ = true;
        return false;
    }
    kind_ = kind;
    GDALDriverH driver = gdal_api() ? gdal().GDALGetDriverByName("GTiff") : nullptr;
    const char* options[] = {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "COMPRESS=DEFLATE", "BIGTIFF=IF_SAFER",
                             nullptr};
    const GDALDataType type = kind == Kind::tenths ? GDT_Float32 : GDT_Int32;
    if (driver)
        ds_ = gdal().GDALCreate(driver, stage_.path().c_str(), static_cast<int>(cols_), static_cast<int>(rows_), 1, type,
                         const_cast<char**>(options));
    if (!ds_) {
        failed_ = true;
        return false;
    }
    // GDAL counts rows from the top, so the origin is the upper-left corner and the row step is
    // negative: yll 1000 with 50 rows of cell 2 gives a top of 1100 and a step of -2.
    double transform[6] = {xll_, cell_, 0, yll_ + static_cast<double>(rows_) * cell_, 0, -cell_};
    gdal().GDALSetGeoTransform(handle(ds_), transform);
    gdal().GDALSetRasterNoDataValue(gdal().GDALGetRasterBand(handle(ds_), 1), nodata_);
    if (kind == Kind::tenths)
        tenths_.assign(static_cast<std::size_t>(cols_), static_cast<float>(nodata_));
    else
        classes_.assign(static_cast<std::size_t>(cols_), nodata_);
    // Needs kind_, ds_ and the row buffer set up above; it leaves col_ where the caller's cell
    // belongs.
    flush_pending_rows();
    return true;
}

// The no-data rows and cells counted before the sample type was known, now
// written.
void GeoTiffGrid::flush_pending_rows() {
    const std::int32_t v = pending_value_;
    const auto fill = [&](std::int64_t n) {
        if (kind_ == Kind::tenths)
            std::fill_n(tenths_.begin() + col_, n, static_cast<float>(v));
        else
            std::fill_n(classes_.begin() + col_, n, v);
        col_ += n;
    };
    for (std::int64_t r = 0; r < pending_rows_ && !failed_; ++r) {
        fill(cols_);
        write_row();
    }
    // The unfinished row stays in the buffer: with 3 pending cells, col_ becomes 3 and the next
    // cell goes to index 3.
    fill(pending_cells_);
    pending_rows_ = 0;
    pending_cells_ = 0;
}

void GeoTiffGrid::put_tenths(std::int32_t v, std::int32_t nodata) { put_tenths_row(&v, 1, nodata); }

void GeoTiffGrid::put_tenths_row(const std::int32_t* v, std::int64_t n, std::int32_t nodata) {
    if (!start(Kind::tenths)) return;
    for (std::int64_t i = 0; i < n; ++i) {
        if (col_ >= cols_) {
            failed_ = true;  // more cells than the header's columns
            return;
        }
        // 1234 is stored as 123.4, while a marker of -9999 stays -9999 so that it still matches
        // the band's no-data value.
        tenths_[static_cast<std::size_t>(col_++)] =
            v[i] == nodata ? static_cast<float>(v[i]) : static_cast<float>(v[i]) / 10.0f;
    }
}

void GeoTiffGrid::put_int(std::int32_t v) {
    if (!start(Kind::classes)) return;
    if (col_ >= cols_) {
        failed_ = true;
        return;
    }
    classes_[static_cast<std::size_t>(col_++)] = v;
}

void GeoTiffGrid::put_int_run(std::int32_t v, std::int64_t n) {
    if (n <= 0 || failed_) return;
    // Before the type is known col_ is still 0 and the count sits in pending_cells_: with 10
    // columns and 6 pending, a run of 5 makes 11 and fails.
    if (col_ + (kind_ == Kind::unknown ? pending_cells_ : 0) + n > cols_) {
        failed_ = true;  // more cells than the header's columns
        return;
    }
    if (kind_ == Kind::unknown) {
        // Only counted while it is the same value all along (no data);
        // another value settles the type.
        if ((pending_rows_ == 0 && pending_cells_ == 0) || v == pending_value_) {
            pending_value_ = v;
            pending_cells_ += n;
            return;
        }
        // Writes out the pending runs first, so col_ already stands after them when this run is
        // filled in below.
        if (!start(Kind::classes)) return;
    }
    if (kind_ == Kind::tenths)
        std::fill_n(tenths_.begin() + col_, n, static_cast<float>(v));
    else
        std::fill_n(classes_.begin() + col_, n, v);
    col_ += n;
}

void GeoTiffGrid::end_row() {
    if (kind_ == Kind::unknown) {
        if (pending_rows_ + 1 > rows_) {
            failed_ = true;
            return;
        }
        ++pending_rows_;  // padded with no data when written
        pending_cells_ = 0;
        return;
    }
    write_row();
}

void GeoTiffGrid::write_row() {
    if (failed_ || !ds_) return;
    if (row_ >= rows_) {
        failed_ = true;  // more rows than the header's
        return;
    }
    GDALRasterBandH band = gdal().GDALGetRasterBand(handle(ds_), 1);
    // A short row is filled with no data.
    if (kind_ == Kind::tenths) {
        // The buffer is reused, so the cells from col_ on still hold the previous row's values
        // until overwritten here.
        std::fill(tenths_.begin() + col_, tenths_.end(), static_cast<float>(nodata_));
        if (gdal().GDALRasterIO(band, GF_Write, 0, static_cast<int>(row_), static_cast<int>(cols_), 1, tenths_.data(),
                         static_cast<int>(cols_), 1, GDT_Float32, 0, 0) != CE_None)
            failed_ = true;
    } else {
        std::fill(classes_.begin() + col_, classes_.end(), nodata_);
        if (gdal().GDALRasterIO(band, GF_Write, 0, static_cast<int>(row_), static_cast<int>(cols_), 1, classes_.data(),
                         static_cast<int>(cols_), 1, GDT_Int32, 0, 0) != CE_None)
            failed_ = true;
    }
    col_ = 0;
    ++row_;
    // A finished row of tiles goes to the file and leaves the cache.
    if (row_ % kTile == 0) gdal().GDALFlushCache(handle(ds_));
}

bool GeoTiffGrid::close(int zone) {
    if (!stage_.pending()) return !failed_;
    if (kind_ == Kind::unknown && !failed_) start(Kind::classes);  // nothing but no data
    // Must come before the missing rows are added, or the cells already in the buffer would be
    // lost among them.
    if (kind_ != Kind::unknown && col_ > 0) write_row();  // a last row without its end
    bool ok = !failed_ && ds_ != nullptr;
    if (ok) {
        while (row_ < rows_ && ok) write_row(), ok = !failed_;  // missing rows: no data
        if (const int code = epsg_code(zone); ok && code > 0) {
            const std::string wkt = epsg_wkt(code);
            ok = !wkt.empty() && gdal().GDALSetProjection(handle(ds_), wkt.c_str()) == CE_None;
        }
    }
    if (ds_) {
        // GDALClose may still write cached tiles, so a failure can first show up here. The error
        // state is cleared beforehand so that what is read afterwards belongs to the close.
        gdal().CPLErrorReset();
        gdal().GDALClose(handle(ds_));
        ds_ = nullptr;
        ok = ok && gdal().CPLGetLastErrorType() != CE_Failure && gdal().CPLGetLastErrorType() != CE_Fatal;
    }
    if (!ok) {
        stage_.discard();
        return false;
    }
    return stage_.commit();
}

}  // namespace grivlet
