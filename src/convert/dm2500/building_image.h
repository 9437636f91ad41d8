// Building images of the 1:2,500 data set: "TATEMONO.IMG" is a 1000-byte
// header (not interpreted) and 6000 rows of 1000 bytes, northernmost first,
// each 8000 one-bit pixels of 0.25 m (most significant bit westernmost, 1
// black). It becomes a GeoTIFF (one bit, CCITT modified Huffman, 16 rows per
// strip, white is zero) placed on the sheet's plane rectangular zone, and a
// world file beside it.
//
// The image is read and coded one strip (16 rows) at a time; libtiff codes
// the rows and libgeotiff writes the keys. Both files are written under
// temporary names and renamed into place when complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "convert/dm2500/dm2500_reader.h"
#include "job/work_job.h"

namespace grivlet {

struct BuildingImageLayout {
    static constexpr int kWidth = 8000;
    static constexpr int kHeight = 6000;
    static constexpr int kRowBytes = kWidth / 8;
    static constexpr int kHeaderBytes = 1000;
    static constexpr int kRowsPerStrip = 16;
    static constexpr double kPixel = 0.25;
};

enum class ImageResult {
    kWritten,
    kShortInput,    // written; the rows the file lacks are white
    kCannotOpen,    // the image file could not be opened: nothing written
    kNoZone,        // the sheet's zone is not 1..19: nothing written
    kWriteFailed,   // the TIFF or the world file could not be written completely
};

// Converts image into tiff and tiff + "w". progress_item: the text of the ten
// progress steps (one step per 40 strips); progress may be null.
ImageResult convert_building_image(const Dm2500Sheet& sheet, const std::filesystem::path& image,
                                   const std::filesystem::path& tiff, Progress* progress,
                                   const std::string& progress_item);

// The six world-file lines of a sheet box ("%16.4lf" and CR LF each).
std::string world_file_text(const double box[4]);

}  // namespace grivlet
