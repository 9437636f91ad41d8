/*
 * Each feature becomes a record in the .shp buffer, an 8-byte entry in the .shx and a row in the
 * .dbf, all three kept in step by record_count_. Word counters run along with the records, because
 * the headers written at create are placeholders that close overwrites once the lengths and the
 * extent are known. The .qix comes last, since it is built from the finished .shp. When gpkg_ is
 * set, the same public calls hand geometry and values to that layer and leave the three buffers
 * alone. The ring functions are static and touch no writer state; a caller runs orient_rings
 * before write_polygon, which keeps the order it is given.
 */
#include "writers/shape_writer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp932.h"
#include "writers/geopackage.h"
#include "writers/number_text.h"
#include "writers/output_options.h"
#include "writers/projection.h"

namespace grivlet {
namespace {

// Takes 64 bits so that the word counters can be passed as they are; the low 32 bits are stored.
// The shifts give the same bytes on any host. Shapefiles mix both byte orders: record headers,
// index entries and file lengths use this one, the content uses put_le32.
void put_be32(unsigned char* p, std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<unsigned char>(u >> 24);
    p[1] = static_cast<unsigned char>(u >> 16);
    p[2] = static_cast<unsigned char>(u >> 8);
    p[3] = static_cast<unsigned char>(u);
}

void put_le32(unsigned char* p, std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}

// Low byte first: a row length of 300 (0x012C) is stored as 2C 01.
void put_le16(unsigned char* p, int v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Copies through memcpy because p often has no 8-byte alignment, as at offset 12 of a record.
void put_double(unsigned char* p, double d) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &d, 8);
    } else {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
    }
}

// The 100-byte header of a main or index file.
void shape_header(unsigned char* h, int shape_type, std::int64_t length_words, const double box[4]) {
    // Clearing first matters: only bytes 0-3 and 24-67 are set below, and the rest, up to byte 99,
    // has to be zero.
    std::memset(h, 0, 100);
    put_be32(h, 9994);
    // The length counts 16-bit words and includes this header, so a file without records has 50.
    put_be32(h + 24, length_words);
    put_le32(h + 28, 1000);
    put_le32(h + 32, shape_type);
    for (int i = 0; i < 4; ++i) put_double(h + 36 + 8 * i, box[i]);
}

// Appends rather than replaces, so a base name with a dot in it stays whole: "roads.v2" gives
// "roads.v2.shp".
std::filesystem::path with_ext(const std::filesystem::path& base, const char* ext) {
    std::filesystem::path p = base;
    p += ext;
    return p;
}

// Writes the code page file that tells readers the table is CP932 (pending).
bool write_cpg(OutputFile& file, const std::filesystem::path& base) {
    return write_pending(file, with_ext(base, ".cpg"), "932");
}

// Bytes of the longest run of whole CP932 characters of text within width.
std::size_t cut_length(std::string_view text, std::size_t width) {
    std::size_t i = 0;
    while (i < text.size()) {
        // A lead byte at the very end of the text has no partner and counts as a single byte,
        // which keeps the loop from stepping past the end.
        const std::size_t n = (is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
        // With width 2 and a text of one single-byte and one double-byte character, the second
        // would end at 3, so the result is 1 and no half character is written.
        if (i + n > width) break;
        i += n;
    }
    return i;
}

// A ring as a range of the polygon's point array, with its box. The box is filled in separately
// from header_for and must be there before ring_inside compares two spans.
struct RingSpan {
    int start = 0;
    int count = 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// Twice-halved signed sum of a closed ring (last point repeats the first):
// >= 0 for a clockwise ring with y pointing up.
double ring_sum(const ShapePoint* p, int n) {
    // Needs n >= 2; the callers pass rings of at least 3 points. The clockwise unit square (0,0)
    // (0,1) (1,1) (1,0) (0,0) gives 0 + 1 + 0 + 0 = 1, and the same ring reversed gives -1.
    double s = 0;
    for (int k = 0; k + 1 <= n - 2; ++k) s += (p[k + 1].x - p[k].x) * (p[k + 1].y + p[k].y) * 0.5;
    s += (p[0].x - p[n - 2].x) * (p[n - 2].y + p[0].y) * 0.5;
    return s;
}

// The boundary is an answer of its own because rings of one polygon may touch: a shared vertex
// says nothing about which ring lies inside.
enum class Where { inside, outside, boundary };

// Casts a ray from q towards larger x and flips the state at each edge it crosses; an odd number
// of crossings means inside. The edge from the last point back to the first is included, which for
// a closed ring is a single point and does no harm.
Where locate(const ShapePoint& q, const ShapePoint* p, int n) {
    bool in = false;
    for (int k = 0; k < n; ++k) {
        const ShapePoint& a = p[k];
        const ShapePoint& b = p[k + 1 < n ? k + 1 : 0];
        // On the edge a-b?
        const double cross = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
        if (cross == 0 && q.x >= std::min(a.x, b.x) && q.x <= std::max(a.x, b.x) &&
            q.y >= std::min(a.y, b.y) && q.y <= std::max(a.y, b.y))
            return Where::boundary;
        // One end counts as above only when strictly higher, so a vertex exactly at q's height is
        // not counted twice. Horizontal edges never pass this test, which also keeps the division
        // below from having a zero divisor.
        if ((a.y > q.y) != (b.y > q.y)) {
            const double x = a.x + (b.x - a.x) * (q.y - a.y) / (b.y - a.y);
            if (q.x < x) in = !in;
        }
    }
    return in ? Where::inside : Where::outside;
}

// True when ring a lies inside ring b: decided by the first vertex of a that is
// not on the boundary of b.
bool ring_inside(const ShapePoint* pts, const RingSpan& a, const RingSpan& b) {
    // A cheap rejection before the edge-by-edge test: a ring that sticks out of the other's box
    // cannot lie inside it.
    if (a.xmin < b.xmin || a.xmax > b.xmax || a.ymin < b.ymin || a.ymax > b.ymax) return false;
    for (int k = 0; k < a.count; ++k) {
        const Where w = locate(pts[a.start + k], pts + b.start, b.count);
        if (w != Where::boundary) return w == Where::inside;
    }
    return false;  // every vertex on the other ring's boundary: the same ring
}

}  // namespace

ShapeHeader header_for(const ShapePoint* points, int count, int shape_type) {
    ShapeHeader h;
    h.shape_type = shape_type;
    h.part_count = 1;
    h.point_count = count > 0 ? count : 0;
    // Without points the box stays at zero, and callers still get a header with a point count of
    // 0.
    if (!points || count <= 0) return h;
#if defined(__SSE2__)
    // x and y side by side. In each lane minpd(p, low) is p < low ? p : low,
    // which is std::min(low, p), and maxpd(p, high) is std::max(high, p): the
    // same comparisons in the same order as one coordinate at a time.
    static_assert(sizeof(ShapePoint) == 16 && offsetof(ShapePoint, y) == 8);
    // Unaligned loads, as a ShapePoint array is only guaranteed the alignment of a double. The
    // operand order below matters for NaN too: the instruction then returns its second operand, so
    // a NaN in a later point leaves the box as it was.
    __m128d low = _mm_loadu_pd(&points[0].x);
    __m128d high = low;
    for (int i = 1; i < count; ++i) {
        const __m128d p = _mm_loadu_pd(&points[i].x);
        low = _mm_min_pd(p, low);
        high = _mm_max_pd(p, high);
    }
    double l[2], u[2];
    _mm_storeu_pd(l, low);
    _mm_storeu_pd(u, high);
    h.xmin = l[0];
    h.ymin = l[1];
    h.xmax = u[0];
    h.ymax = u[1];
#else
    h.xmin = h.xmax = points[0].x;
    h.ymin = h.ymax = points[0].y;
    for (int i = 1; i < count; ++i) {
        h.xmin = std::min(h.xmin, points[i].x);
        h.xmax = std::max(h.xmax, points[i].x);
        h.ymin = std::min(h.ymin, points[i].y);
        h.ymax = std::max(h.ymax, points[i].y);
    }
#endif
    return h;
}

// ----------------------------------------------------------------- ShapeWriter

ShapeWriter::ShapeWriter() = default;

// A set never closed is not complete: its files are removed.
ShapeWriter::~ShapeWriter() { discard_files(); }

void ShapeWriter::clear_fields(int n) {
    // The clamp keeps later loops over declared_ inside the fields array. A field declared but
    // never defined keeps width 0: it gets a descriptor in the table header but no bytes in a row.
    declared_ = std::clamp(n, 0, kMaxFields);
    defined_ = 0;
    for (int i = 0; i < declared_; ++i) fields[i] = ShapeField{};
}

void ShapeWriter::define_field(const std::string& name, char type, int width, int decimals) {
    if (defined_ >= declared_) return;  // more fields than declared: left out
    ShapeField& f = fields[defined_++];
    // Ten bytes is what the field descriptor has room for before its closing zero byte.
    f.name = name.substr(0, 10);
    f.type = type;
    // Width and decimals are each stored in one byte of the descriptor, hence the limit of 255.
    f.width = std::clamp(width, 0, 255);
    f.decimals = std::clamp(decimals, 0, 255);
    f.value.clear();
}

bool ShapeWriter::create(const std::filesystem::path& base_path, int shape_type) {
    // A set or table still open is finished first, without a .prj, because base_, the counters and
    // the buffers are about to be reused. The fields must already be defined here: the table
    // header is written from them.
    if (set_open_) close(-1);
    if (table_open_) close_table_only();
    base_ = base_path;
    if (output_options().format == OutputFormat::gpkg) return create_layer(shape_type);
    if (!shx_.create(with_ext(base_, ".shx"))) return false;
    if (!shp_.create(with_ext(base_, ".shp")) || !dbf_.create(with_ext(base_, ".dbf"))) {
        discard_files();
        return false;
    }
    shape_type_ = shape_type;
    main_words_ = 50;
    index_words_ = 50;
    record_count_ = 0;
    table_row_count_ = 0;
    reset_overflows();
    index_ = output_options().spatial_index;
    // An inverted box: the first record's minimum is below 1e300 and its maximum above -1e300, so
    // keep_box takes both over without a special case.
    records_box_ = ShapeBox{1e300, 1e300, -1e300, -1e300};
    unsigned char h[100];
    const double zero[4] = {0, 0, 0, 0};
    shape_header(h, shape_type_, 50, zero);
    // Placeholders that hold the place of the real headers, so that records start at byte 100;
    // close overwrites them.
    shx_.write(h, 100);
    shp_.write(h, 100);
    write_table_header();
    set_open_ = true;
    return true;
}

void ShapeWriter::write_table_header() {
    // One byte for the deletion flag, then the widths: fields of 10 and 8 give 19.
    // write_attributes reserves this length but advances by the current widths, so widths must not
    // change until the table is closed.
    record_length_ = 1;
    for (int i = 0; i < declared_; ++i) record_length_ += fields[i].width;

    unsigned char h[32] = {};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    h[0] = 0x03;
    // tm_year counts from 1900, so 2025 is stored as 125.
    h[1] = static_cast<unsigned char>(tm.tm_year);
    h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    h[3] = static_cast<unsigned char>(tm.tm_mday);
    // The row count is not known yet; finish_table patches it at this offset.
    put_le32(h + 4, 0);
    // The header's own length: 32 bytes, 32 per field and the terminator. Three fields give 129,
    // which is where the first row starts.
    put_le16(h + 8, 32 * declared_ + 33);
    put_le16(h + 10, record_length_);
    h[29] = 0x13;  // language driver: Japanese, code page 932
    dbf_.write(h, 32);

    for (int i = 0; i < declared_; ++i) {
        unsigned char d[32] = {};
        const ShapeField& f = fields[i];
        // The descriptor was zeroed, so a shorter name is padded with zeros and byte 10 always
        // ends it.
        std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
        d[11] = static_cast<unsigned char>(f.type);
        d[16] = static_cast<unsigned char>(f.width);
        d[17] = static_cast<unsigned char>(f.decimals);
        dbf_.write(d, 32);
    }
    const unsigned char terminator = 0x0D;
    dbf_.write(&terminator, 1);
}

// Counts the record, appends its index entry and advances both file lengths.
void ShapeWriter::write_index_entry(int content_words) {
    // The callers put record_count_ + 1 into the record header as its number, so this has to run
    // after that header is filled in.
    ++record_count_;
    unsigned char* x = shx_.reserve(8);
    // The offset is the main file's length before this record. For points the first entry is 50
    // with content 10; main_words_ then grows by 14, the extra 4 words being the 8-byte record
    // header, and the second entry is 64.
    put_be32(x, main_words_);
    put_be32(x + 4, content_words);
    shx_.commit(8);
    index_words_ += 4;
    main_words_ += content_words + 4;
}

namespace {
void write_points(BufferedFile& f, const ShapePoint* points, int n) {
    if (n <= 0) return;
    // The array can go out in one write only where its memory is already the file's layout: two
    // little-endian doubles and no padding.
    if constexpr (std::endian::native == std::endian::little && sizeof(ShapePoint) == 16) {
        f.write(points, static_cast<std::size_t>(n) * 16);
    } else {
        unsigned char b[16];
        for (int i = 0; i < n; ++i) {
            put_double(b, points[i].x);
            put_double(b + 8, points[i].y);
            f.write(b, 16);
        }
    }
}

void put_box(unsigned char* b, const ShapeHeader& h) {
    put_double(b, h.xmin);
    put_double(b + 8, h.ymin);
    put_double(b + 16, h.xmax);
    put_double(b + 24, h.ymax);
}
}  // namespace

void ShapeWriter::write_point(double x, double y) {
    if (!set_open_) return;
    if (gpkg_) {
        // The geometry is handed over first; write_attributes then makes the call that writes it
        // with its values.
        gpkg_->set_point(x, y);
        ++record_count_;
        write_attributes();
        return;
    }
    // Record header and content straight into the buffer.
    unsigned char* r = shp_.reserve(28);
    put_be32(r, record_count_ + 1);
    // The content is 20 bytes, the type and two doubles, hence 10 words; with the 8-byte record
    // header that makes the 28 reserved.
    put_be32(r + 4, 10);
    put_le32(r + 8, kShapePoint);
    put_double(r + 12, x);
    put_double(r + 20, y);
    shp_.commit(28);
    write_index_entry(10);
    keep_box(ShapeBox{x, y, x, y});
    write_attributes();
}

void ShapeWriter::write_line(const ShapeHeader& header, const ShapePoint* points) {
    if (!set_open_) return;
    if (gpkg_) {
        gpkg_->set_line(header, points);
        ++record_count_;
        write_attributes();
        return;
    }
    // A null array counts as no points, so the count in the record and the points that follow it
    // agree.
    const int n = points ? std::max(header.point_count, 0) : 0;
    // Type, box, two counts and one part start are 48 bytes, or 24 words, and each point adds 8: a
    // line of 2 points has 40.
    const int words = 24 + 8 * n;
    // Record header, shape type, box, part and point counts and the one part
    // start in one piece.
    unsigned char r[56];
    put_be32(r, record_count_ + 1);
    put_be32(r + 4, words);
    put_le32(r + 8, kShapePolyline);
    put_box(r + 12, header);
    put_le32(r + 44, 1);
    put_le32(r + 48, n);
    put_le32(r + 52, 0);
    write_index_entry(words);
    keep_box(ShapeBox{header.xmin, header.ymin, header.xmax, header.ymax});
    shp_.write(r, sizeof r);
    write_points(shp_, points, n);
    write_attributes();
}

void ShapeWriter::write_polygon(const ShapeHeader& header, int part_count, const int* part_starts,
                                const ShapePoint* points) {
    if (!set_open_) return;
    if (gpkg_) {
        gpkg_->set_polygon(header, part_count, part_starts, points);
        ++record_count_;
        write_attributes();
        return;
    }
    const int n = points ? std::max(header.point_count, 0) : 0;
    const int k = part_starts ? std::max(part_count, 0) : 0;
    // Type, box and counts take 44 bytes, or 22 words; each part start adds 2 and each point 8.
    // Two rings with 10 points together give 22 + 4 + 80 = 106.
    const int words = 22 + 2 * k + 8 * n;
    unsigned char r[52];
    put_be32(r, record_count_ + 1);
    put_be32(r + 4, words);
    put_le32(r + 8, kShapePolygon);
    put_box(r + 12, header);
    put_le32(r + 44, k);
    put_le32(r + 48, n);
    write_index_entry(words);
    keep_box(ShapeBox{header.xmin, header.ymin, header.xmax, header.ymax});
    shp_.write(r, sizeof r);
    // Part starts are little-endian 32-bit integers in the file, so the caller's array is written
    // directly where int has that form.
    if constexpr (std::endian::native == std::endian::little && sizeof(int) == 4) {
        if (k > 0) shp_.write(part_starts, static_cast<std::size_t>(k) * 4);
    } else {
        unsigned char c[4];
        for (int i = 0; i < k; ++i) {
            put_le32(c, part_starts[i]);
            shp_.write(c, 4);
        }
    }
    write_points(shp_, points, n);
    write_attributes();
}

void ShapeWriter::orient_rings(const ShapeHeader& header, int part_count, const int* part_starts,
                               ShapePoint* points) {
    // Works in three passes: collect the valid rings, count for each how many others enclose it,
    // then reverse those whose direction does not match. Point ranges and part starts stay the
    // same, since a ring is reversed within its own range.
    if (!points || !part_starts || part_count <= 0 || header.point_count <= 0) return;
    // Most polygons have a few rings: their spans stay on the stack.
    constexpr int kLocal = 16;
    RingSpan local[kLocal];
    unsigned char local_hole[kLocal];
    std::vector<RingSpan> many;
    std::vector<unsigned char> many_hole;
    RingSpan* rings = local;
    unsigned char* hole = local_hole;
    if (part_count > kLocal) {
        many.resize(static_cast<std::size_t>(part_count));
        many_hole.resize(static_cast<std::size_t>(part_count));
        rings = many.data();
        hole = many_hole.data();
    }
    int count = 0;
    for (int i = 0; i < part_count; ++i) {
        const int start = part_starts[i];
        // A part ends where the next one starts, and the last one at the polygon's point count.
        const int end = i + 1 < part_count ? part_starts[i + 1] : header.point_count;
        if (start < 0 || end > header.point_count || end - start < 3) continue;  // no ring
        RingSpan& r = rings[count++];
        r.start = start;
        r.count = end - start;
    }
    // A ring inside an odd number of other rings is a hole; a lone ring is not.
    if (count > 1) {
        for (int i = 0; i < count; ++i) {
            RingSpan& r = rings[i];
            const ShapeHeader box = header_for(points + r.start, r.count, 0);
            r.xmin = box.xmin, r.ymin = box.ymin, r.xmax = box.xmax, r.ymax = box.ymax;
        }
    }
    for (int i = 0; i < count; ++i) {
        int depth = 0;
        for (int j = 0; j < count; ++j)
            if (j != i && ring_inside(points, rings[i], rings[j])) ++depth;
        // For A around B around C the depths are 0, 1 and 2: B is a hole, and C an outer ring
        // again, an island in the hole.
        hole[i] = depth % 2 == 1;
    }
    for (int i = 0; i < count; ++i) {
        ShapePoint* p = points + rings[i].start;
        const double s = ring_sum(p, rings[i].count);
        // Reversing keeps the ring closed, as first and last point are equal. A ring with sum 0
        // has no direction and is left alone.
        if (hole[i] ? s > 0 : s < 0) std::reverse(p, p + rings[i].count);
    }
}

void ShapeWriter::ring_parents(const ShapeHeader& header, int part_count, const int* part_starts,
                               const ShapePoint* points, int* parent) {
    // On this return parent is not written at all; otherwise it must have room for part_count
    // values.
    if (!points || !part_starts || part_count <= 0) return;
    std::vector<RingSpan> rings(static_cast<std::size_t>(part_count));
    std::vector<int> depth(static_cast<std::size_t>(part_count), 0);
    for (int i = 0; i < part_count; ++i) {
        const int start = part_starts[i];
        const int end = i + 1 < part_count ? part_starts[i + 1] : header.point_count;
        parent[i] = -1;
        // A part whose range leaves the point array is marked -2 as well, and such parts are left
        // out of the tests below.
        if (start < 0 || end > header.point_count || end - start < 3) {
            parent[i] = -2;
            continue;
        }
        // Spans keep the index of their part here, unlike the packed list in orient_rings, because
        // the result names parents by part index.
        RingSpan& r = rings[static_cast<std::size_t>(i)];
        r.start = start;
        r.count = end - start;
        const ShapeHeader box = header_for(points + r.start, r.count, 0);
        r.xmin = box.xmin, r.ymin = box.ymin, r.xmax = box.xmax, r.ymax = box.ymax;
    }
    if (part_count == 1) return;
    // inside[i * n + j]: ring i lies inside ring j.
    const auto n = static_cast<std::size_t>(part_count);
    std::vector<unsigned char> inside(n * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (parent[i] == -2) continue;
        for (std::size_t j = 0; j < n; ++j)
            if (j != i && parent[j] != -2 && ring_inside(points, rings[i], rings[j])) {
                inside[i * n + j] = 1;
                ++depth[i];
            }
    }
    // A ring inside an odd number of rings is a hole of the one around it
    // that is one level out.
    for (std::size_t i = 0; i < n; ++i) {
        if (parent[i] == -2 || depth[i] % 2 == 0) continue;
        for (std::size_t j = 0; j < n; ++j)
            if (inside[i * n + j] && depth[j] == depth[i] - 1) {
                parent[i] = static_cast<int>(j);
                break;
            }
    }
}

int ShapeWriter::write_attributes() {
    // The geometry calls end by calling this, so with a set open a separate call would add a row
    // that belongs to no record.
    if (!set_open_ && !table_open_) return 0;
    if (gpkg_) {
        const int n = gpkg_->write(fields, declared_, field_overflows_);
        ++table_row_count_;
        overflow_total_ += n;
        return n;
    }
    // The row is the deletion flag and every field at its full width, blank
    // until the values are put in, made in the file's buffer.
    const auto total = static_cast<std::size_t>(record_length_);
    char* row = reinterpret_cast<char*>(dbf_.reserve(total));
    if (!row) return 0;
    std::memset(row, ' ', total);
    char* out = row + 1;
    int overflows = 0;
    char buf[kNumberTextCapacity];
    for (int i = 0; i < declared_; ++i) {
        const ShapeField& f = fields[i];
        const std::size_t width = static_cast<std::size_t>(f.width);
        if (f.type == 'N') {
            const char* text = buf;
            std::size_t len = 0;
            const bool fits = number_field_text(f.value, f.decimals, buf, text, len);
            // The length test also protects the copy below, where width - len would wrap around. A
            // width of 3 and the text "1000" give "***".
            if (!fits || len > width) {
                // Does not fit: the dBASE overflow mark instead of a wrong number.
                std::memset(out, '*', width);
                ++overflows;
                ++field_overflows_[i];
            } else {
                // Width 5 and the text "12" leave three blanks in front.
                std::memcpy(out + (width - len), text, len);  // right-aligned
            }
        } else {
            // Text up to a NUL, cut to whole characters, padded with blanks.
            const void* nul = std::memchr(f.value.data(), '\0', f.value.size());
            std::string_view v(f.value.data(),
                               nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - f.value.data())
                                   : f.value.size());
            if (v.size() > width) v = v.substr(0, cut_length(v, width));
            std::memcpy(out, v.data(), v.size());
        }
        out += width;
    }
    dbf_.commit(total);
    ++table_row_count_;
    overflow_total_ += overflows;
    return overflows;
}

// The end mark goes after the last row, then the count replaces the zero at byte 4 of the header.
// A set passes its record count, a table its row count.
void ShapeWriter::finish_table(int rows) {
    const unsigned char eof = 0x1A;
    dbf_.write(&eof, 1);
    unsigned char n[4];
    put_le32(n, rows);
    dbf_.write_at(4, n, 4);
}

void ShapeWriter::discard_files() {
    gpkg_.reset();  // a layer never closed is removed
    shx_.finish();
    shp_.finish();
    dbf_.finish();
    shx_.output().discard();
    shp_.output().discard();
    dbf_.output().discard();
    set_open_ = false;
    table_open_ = false;
}

// An empty set replaces the set of an earlier run under its name by nothing.
void ShapeWriter::remove_earlier_set(bool with_shapes) {
    std::error_code ec;
    if (with_shapes) {
        std::filesystem::remove(with_ext(base_, ".shx"), ec);
        std::filesystem::remove(with_ext(base_, ".shp"), ec);
        std::filesystem::remove(with_ext(base_, ".qix"), ec);
    }
    std::filesystem::remove(with_ext(base_, ".dbf"), ec);
    std::filesystem::remove(with_ext(base_, ".cpg"), ec);
}

void ShapeWriter::reset_overflows() {
    overflow_total_ = 0;
    // Counts are kept through close so that they can still be read afterwards; the next create
    // clears them.
    std::fill(std::begin(field_overflows_), std::end(field_overflows_), 0);
}

bool ShapeWriter::close(int zone) {
    if (!set_open_) return true;
    // Cleared before anything can fail, so a second close does nothing and returns true.
    set_open_ = false;
    if (gpkg_) return close_layer(zone);
    unsigned char h[100];
    // Both headers carry the same type and extent and differ only in length. Two points give 58
    // words for the index file (116 bytes) and 78 for the main file (156 bytes).
    shape_header(h, shape_type_, index_words_, extent);
    shx_.write_at(0, h, 100);
    shape_header(h, shape_type_, main_words_, extent);
    shp_.write_at(0, h, 100);
    finish_table(record_count_);
    bool ok = shx_.finish();
    // finish stands before ok in the condition, so each file is finished even when an earlier one
    // failed.
    ok = shp_.finish() && ok;
    ok = dbf_.finish() && ok;
    if (record_count_ == 0 || !ok) {
        discard_files();
        // The earlier set is removed only when this run succeeded with no records; after a failure
        // it stays.
        if (ok) remove_earlier_set(true);
        return ok;
    }
    OutputFile prj, cpg;
    // A negative zone, or one prj_text has no text for, means no .prj and is not a failure.
    if (const auto text = zone >= 0 ? prj_text(zone) : std::nullopt)
        ok = write_pending(prj, with_ext(base_, ".prj"), *text);
    ok = ok && write_cpg(cpg, base_);
    BufferedFile qix;
    // Must come after shp_ is finished, as the index is read back from that file, and before
    // commit_all, while it still has its temporary name.
    ok = ok && write_qix(qix);
    if (!ok) {
        discard_files();
        return false;
    }
    OutputFile* const set[] = {&shx_.output(), &shp_.output(), &dbf_.output(), &prj, &cpg, &qix.output()};
    return commit_all(set, std::size(set));
}

// The .qix of the set, pending; without one, an index an earlier run left
// under the set's name is removed (it would describe other records).
bool ShapeWriter::write_qix(BufferedFile& qix) {
    const std::filesystem::path path = with_ext(base_, ".qix");
    if (!index_) {
        std::error_code ec;
        // Removing a file that does not exist sets no error, so false means an old index is really
        // still in the way.
        std::filesystem::remove(path, ec);
        return !ec;
    }
    // The root is the set's box; widened where a record's box sticks out of
    // the extent the caller kept, so that a query finds every record.
    const ShapeBox root{std::min(extent[0], records_box_.xmin), std::min(extent[1], records_box_.ymin),
                        std::max(extent[2], records_box_.xmax), std::max(extent[3], records_box_.ymax)};
    if (!qix.create(path)) return false;
    const int threads = index_threads_ > 0 ? index_threads_ : effective_jobs(output_options());
    const bool built = write_quadtree_index_of_shp(shp_.output().temp_path(), static_cast<std::size_t>(record_count_),
                                                   root, qix, threads);
    // finish is called whether or not the index was built, so the file is closed before it is
    // discarded.
    const bool ok = qix.finish() && built;
    if (!ok) qix.output().discard();
    return ok;
}

// Type 0 stands for a table without geometry, as create_table_only passes it; it decides which of
// the two open flags is set and so which close function applies.
bool ShapeWriter::create_layer(int shape_type) {
    shape_type_ = shape_type;
    record_count_ = 0;
    table_row_count_ = 0;
    reset_overflows();
    gpkg_ = GeoPackageLayer::create(base_, shape_type, fields, declared_);
    if (!gpkg_) return false;
    (shape_type == 0 ? table_open_ : set_open_) = true;
    return true;
}

bool ShapeWriter::close_layer(int zone) {
    const bool ok = gpkg_->close(zone);
    // Released even when closing failed: a leftover gpkg_ would send the calls of the next set to
    // this layer.
    gpkg_.reset();
    return ok;
}

bool ShapeWriter::create_table_only(const std::filesystem::path& base_path) {
    if (set_open_) close(-1);
    if (table_open_) close_table_only();
    base_ = base_path;
    if (output_options().format == OutputFormat::gpkg) return create_layer(0);
    if (!dbf_.create(with_ext(base_, ".dbf"))) return false;
    table_row_count_ = 0;
    reset_overflows();
    write_table_header();
    table_open_ = true;
    return true;
}

bool ShapeWriter::close_table_only() {
    if (!table_open_) return true;
    table_open_ = false;
    if (gpkg_) return close_layer(-1);
    finish_table(table_row_count_);
    bool ok = dbf_.finish();
    // The same rule as in close: an empty table removes the earlier .dbf and .cpg, a failed one
    // leaves them.
    if (table_row_count_ == 0 || !ok) {
        discard_files();
        if (ok) remove_earlier_set(false);
        return ok;
    }
    OutputFile cpg;
    ok = write_cpg(cpg, base_);
    if (!ok) {
        discard_files();
        return false;
    }
    OutputFile* const set[] = {&dbf_.output(), &cpg};
    return commit_all(set, std::size(set));
}

}  // namespace grivlet
