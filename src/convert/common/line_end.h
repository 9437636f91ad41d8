// The next line feed in a run of bytes, for the line readers: text lines of the
// map files are short (mostly under 100 bytes), where a call to memchr costs
// more than the search.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace grivlet {

// The first '\n' of p[0, n), or null. Reads nothing beyond p + n.
inline const char* find_line_feed(const char* p, std::size_t n) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
        if (hits) return p + i + std::countr_zero(hits);
    }
    for (; i < n; ++i)
        if (p[i] == '\n') return p + i;
    return nullptr;
#else
    return static_cast<const char*>(std::memchr(p, '\n', n));
#endif
}

}  // namespace grivlet
