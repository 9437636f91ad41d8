// ASCII grid (ESRI "AAIGrid") output: six header lines, then one text row per
// grid row from north to south, every value followed by one blank. The file is
// written as text of the program's home platform: every line ends in CR LF.
// With OutputFormat::gtiff in the run's options the same calls write a
// GeoTIFF (the path's extension becomes ".tif") instead; see geotiff_grid.h.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "writers/buffered_file.h"
#include "writers/geotiff_grid.h"
#include "writers/output_file.h"

namespace grivlet {

struct AsciiGridHeader {
    double ncols = 0;      // written "%.0lf"
    double nrows = 0;      // written "%.0lf"
    double xllcorner = 0;  // written "%.0lf"
    double yllcorner = 0;  // written "%.0lf"
    int cellsize = 0;      // written "%d"
    int nodata = 0;        // written "%d"
};

// Formats v / 10 (computed in single precision) as "%.1f" into out; returns
// the length (at most 16). Exactly the text printf gives for the float value.
int format_tenths(std::int32_t v, char* out);

namespace ascii_grid_detail {
// For q in [0, 10000): the digits of q followed by '.' in the low bytes of
// the word (first character lowest), the number of digits in the top byte.
extern const std::array<std::uint64_t, 10000> kTenthsHead;
}  // namespace ascii_grid_detail

// format_tenths of |v| below 100000, the usual elevation, from a digit table:
// out must have room for 9 bytes (the text, at most 7 bytes, is stored with
// one 8-byte write; the bytes after it are undefined). Returns the length.
inline int format_tenths_small(std::int32_t v, char* out) {
    int n = 0;
    std::uint32_t u = static_cast<std::uint32_t>(v);
    if (v < 0) {
        *out++ = '-';
        n = 1;
        u = static_cast<std::uint32_t>(-v);
    }
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t head = ascii_grid_detail::kTenthsHead[u / 10];
        const unsigned digits = static_cast<unsigned>(head >> 56);
        const std::uint64_t word = (head & 0x00ffffffffffffffULL) |
                                   (static_cast<std::uint64_t>('0' + u % 10) << (8 * (digits + 1)));
        std::memcpy(out, &word, 8);
        return n + static_cast<int>(digits) + 2;
    } else {
        return format_tenths(v, out - n);
    }
}

// The extension of the grid files this run writes: ".asc", or ".tif" for
// OutputFormat::gtiff (for the names in log lines).
const char* grid_file_extension();

class AsciiGridWriter {
public:
    AsciiGridWriter() = default;
    ~AsciiGridWriter();
    AsciiGridWriter(const AsciiGridWriter&) = delete;
    AsciiGridWriter& operator=(const AsciiGridWriter&) = delete;

    // Creates the file under a temporary name (see OutputFile). False when it
    // cannot be created.
    bool create(const std::filesystem::path& p);
    bool is_open() const { return tiff_ ? tiff_->is_open() : out_.is_open(); }

    void write_header(const AsciiGridHeader& h);
    // One cell of an elevation grid: "%.1f " of v / 10 in single precision, or
    // "<nodata> " for v == nodata.
    void put_tenths(std::int32_t v, std::int32_t nodata) {
        if (tiff_) return tiff_->put_tenths(v, nodata);
        char* q = room(24);
        if (!q) return;
        std::size_t n;
        if (v == nodata) {
            if (v == -9999) {
                std::memcpy(q, "-9999", 5);
                n = 5;
            } else {
                n = int_text(v, q);
            }
        } else if (v > -100000 && v < 100000) {
            n = static_cast<std::size_t>(format_tenths_small(v, q));
        } else {
            n = static_cast<std::size_t>(format_tenths(v, q));
        }
        q[n++] = ' ';
        out_.commit(n);
    }
    // n cells of an elevation grid, as put_tenths of each.
    void put_tenths_row(const std::int32_t* v, std::int64_t n, std::int32_t nodata);
    // One cell of a class grid: "%d ".
    void put_int(std::int32_t v) {
        if (tiff_) return tiff_->put_int(v);
        char* q = room(24);
        if (!q) return;
        std::size_t n = int_text(v, q);
        q[n++] = ' ';
        out_.commit(n);
    }
    // n cells of the text "<v> " (a no-data run).
    void put_int_run(std::int32_t v, std::int64_t n);
    // End of a row: CR LF.
    void end_row() {
        if (tiff_) return tiff_->end_row();
        out_.write("\r\n", 2);
    }
    // Closes the file and, for zone >= 0, writes the projection file beside
    // it (the grid's path with ".prj" for its extension); both are renamed
    // into place together. False (nothing left) when a write failed.
    bool close(int zone = -1);

private:
    char* room(std::size_t n) { return reinterpret_cast<char*>(out_.reserve(n)); }
    // put_tenths of n cells into out (24 bytes a cell at most); returns the length.
    static std::size_t tenths_cells(const std::int32_t* v, std::int64_t n, std::int32_t nodata, char* out);
    static std::size_t int_text(std::int32_t v, char* out);  // "%d"; returns the length

    BufferedFile out_;
    std::unique_ptr<GeoTiffGrid> tiff_;
};

}  // namespace grivlet
