/*
 * Turns integer cell values, in tenths or whole numbers, into the text of an ASCII grid, using
 * printf only for header lines and very large tenths. create() picks the output from the run's
 * options: while tiff_ holds a GeoTIFF grid, the writing calls and close() go to it, otherwise
 * text goes through out_. Rows are formatted straight into buffer room obtained from out_ and
 * committed at their actual length. close() finishes the grid, adds the projection file when a
 * zone is given, and commits both as one set.
 */
#include "writers/ascii_grid.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "writers/output_options.h"
#include "writers/projection.h"

namespace grivlet {

namespace {

// The pair for u starts at offset 2 * u, so 42 is found at offset 84 and one division yields two
// digits.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Decimal digits of u; returns their count.
int write_uint(std::uint32_t u, char* out) {
    if (u < 10) {
        out[0] = static_cast<char>('0' + u);
        return 1;
    }
    if (u < 100) {
        std::memcpy(out, kDigitPairs + 2 * u, 2);
        return 2;
    }
    // Digits come out lowest first, so tmp is filled from its end: 12345 stores "45", "23" and
    // "1", and the last 5 bytes are copied. The longest value has ten digits.
    char tmp[12];
    int n = 12;
    while (u >= 100) {
        n -= 2;
        std::memcpy(tmp + n, kDigitPairs + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        n -= 2;
        std::memcpy(tmp + n, kDigitPairs + 2 * u, 2);
    } else {
        tmp[--n] = static_cast<char>('0' + u);
    }
    std::memcpy(out, tmp + n, static_cast<std::size_t>(12 - n));
    return 12 - n;
}

// For q = 123 the bytes 0 to 3 become "123." and byte 7 holds 3. The do loop runs once for q = 0,
// which keeps the zero in "0.5". With at most four digits, the tenth added later lands no higher
// than byte 5, clear of the count.
constexpr std::array<std::uint64_t, 10000> make_tenths_heads() {
    std::array<std::uint64_t, 10000> t{};
    for (std::uint32_t q = 0; q < 10000; ++q) {
        char d[4];
        unsigned n = 0;
        std::uint32_t x = q;
        do {
            d[n++] = static_cast<char>('0' + x % 10);
            x /= 10;
        } while (x > 0);
        std::uint64_t w = 0;
        for (unsigned i = 0; i < n; ++i)
            w |= static_cast<std::uint64_t>(static_cast<unsigned char>(d[n - 1 - i])) << (8 * i);
        w |= static_cast<std::uint64_t>('.') << (8 * n);
        w |= static_cast<std::uint64_t>(n) << 56;
        t[q] = w;
    }
    return t;
}

}  // namespace

namespace ascii_grid_detail {
constinit const std::array<std::uint64_t, 10000> kTenthsHead = make_tenths_heads();
}

int format_tenths(std::int32_t v, char* out) {
    // A tenth of a whole number below 2^23 / 10 in magnitude survives the
    // float division and "%.1f" rounding unchanged; only larger values go
    // through printf itself.
    if (v > 800000 || v < -800000) {
        // Single precision shows in the text: 16777217 becomes 16777216 as a float and prints as
        // 1677721.6.
        const float f = static_cast<float>(v) / 10.0f;
        return std::snprintf(out, 16, "%.1f", static_cast<double>(f));
    }
    int n = 0;
    std::uint32_t u;
    if (v < 0) {
        // The sign is written separately because the whole part can be zero: -5 gives u = 5 and
        // the text "-0.5".
        out[n++] = '-';
        u = static_cast<std::uint32_t>(-v);
    } else {
        u = static_cast<std::uint32_t>(v);
    }
    n += write_uint(u / 10, out + n);
    out[n++] = '.';
    out[n++] = static_cast<char>('0' + u % 10);
    return n;
}

// A grid never closed is not complete: the BufferedFile removes it.
AsciiGridWriter::~AsciiGridWriter() = default;

bool AsciiGridWriter::close(int zone) {
    if (tiff_) {
        const bool ok = tiff_->close(zone);
        tiff_.reset();
        return ok;
    }
    if (!out_.is_open()) return !out_.failed();
    bool ok = out_.finish();
    OutputFile prj;
    if (const auto text = zone >= 0 && ok ? prj_text(zone) : std::nullopt) {
        std::filesystem::path p = out_.output().final_path();
        p.replace_extension(".prj");
        ok = write_pending(prj, p, *text);
    }
    if (!ok) {
        // Neither file has been renamed yet, so a projection file that fails also takes the
        // pending grid with it.
        out_.output().discard();
        return false;
    }
    OutputFile* const set[] = {&out_.output(), &prj};
    return commit_all(set, std::size(set));
}

const char* grid_file_extension() { return output_options().format == OutputFormat::gtiff ? ".tif" : ".asc"; }

bool AsciiGridWriter::create(const std::filesystem::path& p) {
    // The other methods test tiff_ to choose the output, so one left from an earlier grid would
    // divert the text.
    tiff_.reset();
    if (output_options().format == OutputFormat::gtiff) {
        tiff_ = std::make_unique<GeoTiffGrid>();
        std::filesystem::path tif = p;
        tif.replace_extension(".tif");
        return tiff_->create(tif);
    }
    return out_.create(p);
}

void AsciiGridWriter::write_header(const AsciiGridHeader& h) {
    if (tiff_) return tiff_->header(h);
    char line[512];
    const auto put = [&](int n) {
        // snprintf returns the length the whole text needs, so the count is capped at what line
        // can hold without the terminating NUL.
        if (n > 0) out_.write(line, std::min(static_cast<std::size_t>(n), sizeof line - 1));
    };
    put(std::snprintf(line, sizeof line, "ncols %.0lf\r\n", h.ncols));
    put(std::snprintf(line, sizeof line, "nrows %.0lf\r\n", h.nrows));
    put(std::snprintf(line, sizeof line, "xllcorner %.0lf\r\n", h.xllcorner));
    put(std::snprintf(line, sizeof line, "yllcorner %.0lf\r\n", h.yllcorner));
    put(std::snprintf(line, sizeof line, "cellsize %d\r\n", h.cellsize));
    put(std::snprintf(line, sizeof line, "nodata_value %d\r\n", h.nodata));
}

std::size_t AsciiGridWriter::int_text(std::int32_t v, char* out) {
    if (v < 0) {
        out[0] = '-';
        // Negating in 64 bits keeps the lowest value valid: -2147483648 becomes 2147483648, which
        // fits the unsigned type.
        return 1 + static_cast<std::size_t>(
                       write_uint(static_cast<std::uint32_t>(-(static_cast<std::int64_t>(v))), out + 1));
    }
    return static_cast<std::size_t>(write_uint(static_cast<std::uint32_t>(v), out));
}

std::size_t AsciiGridWriter::tenths_cells(const std::int32_t* v, std::int64_t n, std::int32_t nodata, char* out) {
    char* q = out;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int32_t x = v[i];
        // Tested before any formatting, since no-data is written as a plain integer: -9999 must
        // not become "-999.9".
        if (x == nodata) {
            if (x == -9999) {
                std::memcpy(q, "-9999", 5);
                q += 5;
            } else {
                q += int_text(x, q);
            }
        } else if (x > -100000 && x < 100000) {
            // Eight bytes are stored even for a shorter text; the blank and the next cell
            // overwrite the surplus, so cells must be made from left to right.
            q += format_tenths_small(x, q);
        } else {
            q += format_tenths(x, q);
        }
        *q++ = ' ';
    }
    return static_cast<std::size_t>(q - out);
}

void AsciiGridWriter::put_tenths_row(const std::int32_t* v, std::int64_t n, std::int32_t nodata) {
    if (tiff_) return tiff_->put_tenths_row(v, n, nodata);
    constexpr std::int64_t kChunk = 4096;  // cells per piece of room; 24 bytes each at most
    for (std::int64_t start = 0; start < n; start += kChunk) {
        const std::int64_t count = std::min(n - start, kChunk);
        // A full piece asks for 4096 * 24 = 98304 bytes, which fits the normal buffer, so long
        // rows do not make it grow.
        char* const first = room(static_cast<std::size_t>(count) * 24);
        if (!first) return;
        out_.commit(tenths_cells(v + start, count, nodata, first));
    }
}

void AsciiGridWriter::put_int_run(std::int32_t v, std::int64_t n) {
    if (tiff_) return tiff_->put_int_run(v, n);
    char cell[16];
    std::size_t len = int_text(v, cell);
    cell[len++] = ' ';
    for (std::int64_t i = 0; i < n; ++i) out_.write(cell, len);
}

}  // namespace grivlet
