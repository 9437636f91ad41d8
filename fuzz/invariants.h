// What every fuzz entry point checks beyond "no crash": the files a conversion
// left in its output folder are read back here, by code that shares nothing
// with the writers, and a broken invariant aborts the process (so that the
// replay in ./test fails and libFuzzer keeps the input):
//   - a shapefile set's record counts agree: the .shx entries, the records
//     found walking the .shp, the .dbf header's count and the rows the .dbf
//     holds; every header length matches its file;
//   - every polygon ring is closed (its last point repeats the first) and its
//     parts lie inside the record's points;
//   - no text field of a .dbf ends in half a double-byte CP932 character;
//   - an ASCII grid holds the rows and columns its header declares.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/cp932.h"

namespace grivlet::fuzz {

namespace inv {

namespace fs = std::filesystem;

[[noreturn]] inline void violated(const fs::path& file, const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s: %s\n", file.c_str(), what);
    std::abort();
}

inline void expect(bool ok, const fs::path& file, const char* what) {
    if (!ok) violated(file, what);
}

inline std::vector<unsigned char> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), {});
}

inline std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
inline std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
inline std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[1] << 8 | p[0]); }
inline double le_double(const unsigned char* p) {
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = u << 8 | p[i];
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// A CP932 trail byte: 0x40-0x7E, 0x80-0xFC.
inline bool is_trail_byte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

}  // namespace inv

// Aborts with what broke unless ok: for checks of what a reader hands out.
inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// True when text does not end in half a double-byte CP932 character: its last
// character before any trailing blanks is not a lead byte without its trail.
inline bool ends_on_whole_character(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool half = false;
    for (std::size_t i = 0; i < text.size();) {
        const bool lead = is_lead_byte(static_cast<unsigned char>(text[i]));
        if (lead && i + 1 < text.size() && inv::is_trail_byte(static_cast<unsigned char>(text[i + 1]))) {
            i += 2;
            half = false;
        } else {
            i += 1;
            half = lead;
        }
    }
    return !half;
}

// The .shp and .shx of base agree with each other; returns the record count.
inline std::int64_t check_shapes(const std::filesystem::path& base) {
    using namespace inv;
    fs::path shp_path = base, shx_path = base;
    shp_path += ".shp";
    shx_path += ".shx";
    const auto shp = slurp(shp_path);
    const auto shx = slurp(shx_path);
    expect(shp.size() >= 100 && be32(shp.data()) == 9994, shp_path, "no shapefile header");
    expect(shx.size() >= 100 && be32(shx.data()) == 9994, shx_path, "no index header");
    expect(std::uint64_t(be32(shp.data() + 24)) * 2 == shp.size(), shp_path, "header length is not the file's");
    expect(std::uint64_t(be32(shx.data() + 24)) * 2 == shx.size(), shx_path, "header length is not the file's");
    expect((shx.size() - 100) % 8 == 0, shx_path, "index entries are not 8 bytes each");
    const std::uint32_t set_type = le32(shp.data() + 32);
    expect(le32(shx.data() + 32) == set_type, shx_path, "shape type differs from the .shp");

    const std::size_t entries = (shx.size() - 100) / 8;
    std::size_t pos = 100;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t offset = std::size_t(be32(shx.data() + 100 + 8 * i)) * 2;
        const std::size_t length = std::size_t(be32(shx.data() + 104 + 8 * i)) * 2;
        expect(offset == pos, shx_path, "index offset is not where the record starts");
        expect(pos + 8 + length <= shp.size(), shp_path, "record runs past the end of the file");
        expect(be32(shp.data() + pos) == i + 1, shp_path, "record numbers are not 1, 2, 3, ...");
        expect(std::size_t(be32(shp.data() + pos + 4)) * 2 == length, shp_path, "record length differs from the index");
        const unsigned char* r = shp.data() + pos + 8;
        expect(length >= 4, shp_path, "record without a shape type");
        const std::uint32_t type = le32(r);
        expect(type == set_type || type == 0, shp_path, "record of another shape type");
        if (type == 1) {
            expect(length == 20, shp_path, "point record of the wrong length");
        } else if (type == 3 || type == 5) {
            expect(length >= 44, shp_path, "line or polygon record too short");
            const std::int64_t parts = static_cast<std::int32_t>(le32(r + 36));
            const std::int64_t points = static_cast<std::int32_t>(le32(r + 40));
            expect(parts >= 1 && points >= 1, shp_path, "record without parts or points");
            expect(std::uint64_t(44 + 4 * parts + 16 * points) == length, shp_path,
                   "record length differs from its part and point counts");
            const unsigned char* starts = r + 44;
            const unsigned char* xy = starts + 4 * parts;
            for (std::int64_t k = 0; k < parts; ++k) {
                const std::int64_t s = static_cast<std::int32_t>(le32(starts + 4 * k));
                const std::int64_t e = k + 1 < parts ? static_cast<std::int32_t>(le32(starts + 4 * k + 4)) : points;
                expect(k > 0 || s == 0, shp_path, "first part does not start at point 0");
                expect(s >= 0 && s < e && e <= points, shp_path, "part outside the record's points");
                if (type != 5) continue;
                const unsigned char* first = xy + 16 * s;
                const unsigned char* last = xy + 16 * (e - 1);
                const bool same = std::memcmp(first, last, 16) == 0 ||
                                  (le_double(first) == le_double(last) && le_double(first + 8) == le_double(last + 8));
                expect(same, shp_path, "polygon ring not closed");
            }
        }
        pos += 8 + length;
    }
    expect(pos == shp.size(), shp_path, "records after the last index entry");
    return static_cast<std::int64_t>(entries);
}

// The .dbf of base: its header's row count is the rows it holds, every text
// field ends on a whole character; returns the row count.
inline std::int64_t check_table(const std::filesystem::path& base) {
    using namespace inv;
    fs::path dbf_path = base;
    dbf_path += ".dbf";
    const auto dbf = slurp(dbf_path);
    expect(dbf.size() >= 33, dbf_path, "no table header");
    const std::uint32_t rows = le32(dbf.data() + 4);
    const std::size_t header = le16(dbf.data() + 8);
    const std::size_t width = le16(dbf.data() + 10);
    expect(header >= 33 && header <= dbf.size() && width >= 1, dbf_path, "table header out of range");
    expect(dbf.size() == header + std::size_t(rows) * width + 1 && dbf.back() == 0x1A, dbf_path,
           "header's row count is not the rows the table holds");
    struct Field {
        char type;
        std::size_t offset, width;
    };
    std::vector<Field> fields;
    std::size_t offset = 1;  // after the deletion flag
    for (std::size_t p = 32; p + 32 <= header && dbf[p] != 0x0D; p += 32) {
        fields.push_back({static_cast<char>(dbf[p + 11]), offset, dbf[p + 16]});
        offset += dbf[p + 16];
    }
    expect(offset == width, dbf_path, "field widths do not add up to the row width");
    for (std::uint32_t i = 0; i < rows; ++i) {
        const unsigned char* row = dbf.data() + header + std::size_t(i) * width;
        for (const Field& f : fields) {
            if (f.type != 'C') continue;
            const std::string_view text(reinterpret_cast<const char*>(row + f.offset), f.width);
            expect(ends_on_whole_character(text), dbf_path, "text field ends in half a double-byte character");
        }
    }
    return rows;
}

// An ASCII grid holds nrows lines of ncols values after its six header lines.
inline void check_grid(const std::filesystem::path& path) {
    using namespace inv;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    long long ncols = -1, nrows = -1;
    for (int i = 0; i < 6 && std::getline(in, line); ++i) {
        long long v = 0;
        if (std::sscanf(line.c_str(), "ncols %lld", &v) == 1) ncols = v;
        if (std::sscanf(line.c_str(), "nrows %lld", &v) == 1) nrows = v;
    }
    expect(ncols >= 1 && nrows >= 1, path, "grid header without ncols and nrows");
    long long rows = 0;
    while (std::getline(in, line)) {
        long long values = 0;
        bool in_value = false;
        for (char c : line) {
            const bool blank = c == ' ' || c == '\r' || c == '\t';
            if (!blank && !in_value) ++values;
            in_value = !blank;
        }
        if (values == 0 && in.peek() == EOF) break;  // a final empty line
        expect(values == ncols, path, "grid row does not hold ncols values");
        ++rows;
    }
    expect(rows == nrows, path, "grid does not hold nrows rows");
}

// Every output of folder (and its subfolders) read back: shapefile sets,
// table-only .dbf files and ASCII grids.
inline void check_outputs(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path& p = it->path();
        fs::path base = p;
        base.replace_extension();
        const std::string ext = p.extension().string();
        if (ext == ".shp") {
            const std::int64_t records = check_shapes(base);
            inv::expect(check_table(base) == records, p, "the .dbf's rows are not the .shp's records");
        } else if (ext == ".dbf") {
            fs::path shp = base;
            shp += ".shp";
            if (!fs::exists(shp, ec)) check_table(base);
        } else if (ext == ".asc") {
            check_grid(p);
        }
    }
}

// Empties folder (the outputs of the input before), leaving the folder itself.
inline void clear_folder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        fs::remove_all(it->path(), ec);
}

}  // namespace grivlet::fuzz
