#include "convert/legacy/sheet_degrees.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/fixed_columns.h"
#include "convert/legacy/boundary_text.h"

namespace grivlet {
namespace {

#if defined(__SSE2__)
// (x, y) in the low two 32-bit lanes to degrees, lane by lane: each lane the
// same operations in the same order as one axis at a time.
inline ShapePoint degrees_of(__m128i xy, const SheetFrame& f) {
    __m128d v = _mm_cvtepi32_pd(xy);
    v = _mm_div_pd(_mm_mul_pd(v, _mm_setr_pd(f.width, f.height)), _mm_set1_pd(10000.0));
    v = _mm_div_pd(_mm_add_pd(v, _mm_setr_pd(f.lon, f.lat)), _mm_set1_pd(60.0));
    ShapePoint p;
    _mm_storeu_pd(&p.x, v);
    return p;
}
#endif

}  // namespace

ShapePoint SheetFrame::degrees(int x, int y) const {
#if defined(__SSE2__)
    return degrees_of(_mm_setr_epi32(x, y, 0, 0), *this);
#else
    return {(x * width / 10000.0 + lon) / 60.0, (y * height / 10000.0 + lat) / 60.0};
#endif
}

void SheetFrame::read_points(std::string_view line, int count, std::vector<ShapePoint>& out) const {
    for (int j = 0; j < count; ++j) {
        const auto col = static_cast<std::size_t>(10 * j);
#if defined(__SSE2__)
        // Both fields of the usual form: read together (16 bytes inside the line).
        if (__m128i xy; col + 16 <= line.size() && fixed_columns::whole5_pair(line.data() + col, xy)) {
            out.push_back(degrees_of(xy, *this));
            continue;
        }
#endif
        int x, y;
        if (col + 10 > line.size() || !fixed_columns::whole5(line.data() + col, x) ||
            !fixed_columns::whole5(line.data() + col + 5, y)) {
            x = field_int(line, col, 5);
            y = field_int(line, col + 5, 5);
        }
        out.push_back(degrees(x, y));
    }
}

}  // namespace grivlet
