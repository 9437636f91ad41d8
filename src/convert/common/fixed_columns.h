// Quick reading of the kinds of fixed-column number fields that make up most
// of the map files: five columns of a whole number (the sheet coordinates of
// the boundary and JMC files), seven columns of a decimal number (the
// coordinates of the 1:10,000 files) and seven columns of a signed whole
// number (the DM coordinates).
//
// Each takes the field in the form nearly every field has, blanks followed by
// the number, all columns at once, and answers false for any other form; the
// caller then reads the field with the general reader, which gives the same
// value for the forms taken here. The field must lie wholly inside the line.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace grivlet::fixed_columns {

// Per byte of x (the low n bytes): 0x80 where the byte equals c, else 0.
template <int n>
constexpr std::uint64_t bytes_equal(std::uint64_t x, unsigned char c) {
    constexpr std::uint64_t ones = (~std::uint64_t{0} >> (64 - 8 * n)) / 0xFF;
    const std::uint64_t v = x ^ (ones * c);
    return ~(((v & (ones * 0x7F)) + ones * 0x7F) | v) & (ones * 0x80);
}

// Per byte of x (the low n bytes): 0x80 where the byte is a digit 0-9.
template <int n>
constexpr std::uint64_t digit_bytes(std::uint64_t x) {
    constexpr std::uint64_t ones = (~std::uint64_t{0} >> (64 - 8 * n)) / 0xFF;
    const std::uint64_t v = x ^ (ones * '0');  // a digit becomes 0 to 9
    return ~(((v & (ones * 0x7F)) + ones * (0x80 - 10)) | v) & (ones * 0x80);
}

// The number of eight decimal digits, one per byte (the low nibble), the
// first byte the most significant.
constexpr std::uint32_t eight_digits(std::uint64_t v) {
    v = (v & 0x0F0F0F0F0F0F0F0FULL) * 2561 >> 8;
    v = (v & 0x00FF00FF00FF00FFULL) * 6553601 >> 16;
    return static_cast<std::uint32_t>((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL >> 32);
}

// Loads of n bytes into the low bytes of a register, put together from two
// loads of four (a copy of n bytes through memory would be read back before the
// pieces reach it).
inline std::uint64_t load5(const char* p) {
    std::uint32_t a;
    std::memcpy(&a, p, 4);
    return a | static_cast<std::uint64_t>(static_cast<unsigned char>(p[4])) << 32;
}

inline std::uint64_t load7(const char* p) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + 3, 4);  // the fourth byte comes twice, the same
    return a | static_cast<std::uint64_t>(b) << 24;
}

// Five columns: blanks and then digits, or blanks only (0).
inline bool whole5(const char* p, int& value) {
    if constexpr (std::endian::native != std::endian::little) return false;
    const std::uint64_t x = load5(p);
    const std::uint64_t blank = bytes_equal<5>(x, ' ');
    const std::uint64_t digit = digit_bytes<5>(x);
    if ((blank | digit) != 0x8080808080ULL) return false;
    if ((digit << 8) & blank) return false;  // a blank after a digit
    value = static_cast<int>(eight_digits(x << 24));  // blanks read as leading zeros
    return true;
}

// Seven columns: blanks, an optional '-' and then digits to the last column.
inline bool signed_whole7(const char* p, std::int32_t& value) {
    if constexpr (std::endian::native != std::endian::little) return false;
    const std::uint64_t x = load7(p);
    const std::uint64_t blank = bytes_equal<7>(x, ' ');
    const std::uint64_t minus = bytes_equal<7>(x, '-');
    const std::uint64_t digit = digit_bytes<7>(x);
    if ((blank | minus | digit) != 0x80808080808080ULL) return false;
    if (!(digit >> 48)) return false;  // the last column is not a digit
    // Nothing but digits after a digit, a digit after the '-' (so at most one).
    if (((digit | minus) << 8) & (blank | minus)) return false;
    const std::uint64_t u = x & ((digit >> 7) * 0x0F);  // digit values, 0 elsewhere
    const auto v = static_cast<std::int32_t>(eight_digits(u << 8));
    value = minus ? -v : v;
    return true;
}

// Seven columns: blanks and then digits with at most one decimal point, at
// least one digit. The value is mantissa / 10^decimals (decimals: the digits
// after the point), which is how the general reader computes it for up to 15
// digits; kPow10 holds the divisors.
inline constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

// Any of the forms above (kept out of line: the usual form is taken first).
[[gnu::noinline]] inline bool decimal7_any(std::uint64_t x, std::uint32_t& mantissa, int& decimals) {
    const std::uint64_t blank = bytes_equal<7>(x, ' ');
    const std::uint64_t point = bytes_equal<7>(x, '.');
    const std::uint64_t digit = digit_bytes<7>(x);
    if ((blank | point | digit) != 0x80808080808080ULL || digit == 0) return false;
    if (((digit | point) << 8) & blank) return false;  // a blank after the number began
    if (point & (point - 1)) return false;             // a second point
    std::uint64_t v = x & 0x0F0F0F0F0F0F0FULL;
    decimals = 0;
    if (point) {
        const int at = std::countr_zero(point) / 8;  // column of the point
        decimals = 6 - at;
        const std::uint64_t before = (std::uint64_t{1} << (8 * at)) - 1;
        // The point taken out: the columns before it move up by one.
        v = ((v & before) << 8) | (v & ~(before | (std::uint64_t{0xFF} << (8 * at))));
    }
    mantissa = eight_digits(v << 8);
    return true;
}

inline bool decimal7(const char* p, std::uint32_t& mantissa, int& decimals) {
    if constexpr (std::endian::native != std::endian::little) return false;
    const std::uint64_t x = load7(p);
    // The usual form first: one decimal, "dddd.d" with blanks in front.
    if (((x >> 40) & 0xFF) == '.' && ((x >> 48) & 0xFF) - '0' < 10) {
        const std::uint64_t head = x & 0xFFFFFFFFFFULL;
        const std::uint64_t blank = bytes_equal<5>(head, ' ');
        const std::uint64_t digit = digit_bytes<5>(head);
        if ((blank | digit) == 0x8080808080ULL && !((digit << 8) & blank)) {
            mantissa = eight_digits(head << 24) * 10 + static_cast<std::uint32_t>(((x >> 48) & 0xFF) - '0');
            decimals = 1;
            return true;
        }
    }
    return decimal7_any(x, mantissa, decimals);
}

inline bool decimal7(const char* p, double& value) {
    std::uint32_t mantissa;
    int decimals;
    if (!decimal7(p, mantissa, decimals)) return false;
    value = static_cast<double>(mantissa) / kPow10[decimals];
    return true;
}

#if defined(__SSE2__)
// The 16 bytes at p sorted into columns for the pair readers below.
struct Columns16 {
    __m128i bytes;
    __m128i values;   // the digit columns' values, 0 in every other column
    unsigned digits;  // bit k set: column k is a digit
    // Bit k set: column k holds c.
    unsigned where(char c) const {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
    }
};

inline Columns16 columns16(const char* p) {
    Columns16 c;
    c.bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i d = _mm_sub_epi8(c.bytes, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    c.values = _mm_and_si128(d, digit);
    c.digits = static_cast<unsigned>(_mm_movemask_epi8(digit));
    return c;
}

// The numbers of two fields whose second one starts at column kSecond: the
// second field is moved to bytes 8-15, so that each field's columns are the
// 16-bit lanes c0..c7 of one half; w1 weighs the pairs of lanes (madd), w2
// the pairs of those sums, w3 the pairs of these: two 32-bit results.
template <int kSecond>
inline __m128i two_fields(__m128i values, __m128i w1, __m128i w2, __m128i w3) {
    const __m128i u = _mm_unpacklo_epi64(values, _mm_srli_si128(values, kSecond));
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_madd_epi16(_mm_unpacklo_epi8(u, zero), w1);
    const __m128i b = _mm_madd_epi16(_mm_unpackhi_epi8(u, zero), w1);
    const __m128i c = _mm_madd_epi16(_mm_packs_epi32(a, b), w2);
    return _mm_madd_epi16(_mm_packs_epi32(c, c), w3);
}

// Two neighbouring five-column fields, both blanks and then digits (or blanks
// only), read together from the 16 bytes at p (the two fields and six more
// bytes, which must be readable). values: the two numbers in the low two 32-bit
// lanes, as whole5 gives them; false when either field has another form.
inline bool whole5_pair(const char* p, __m128i& values) {
    const Columns16 c = columns16(p);
    const unsigned D = c.digits & 0x3FF;
    const unsigned B = c.where(' ') & 0x3FF;
    // Every column a blank or a digit, no blank after a digit within a field
    // (column 5 starts the second field).
    if ((B | D) != 0x3FF || ((D << 1) & B & 0x3DF)) return false;
    // Per field (10 c0 + c1, 10 c2 + c3, c4, 0), then (100 x + y, z), then 10 x + z.
    values = two_fields<5>(c.values, _mm_setr_epi16(10, 1, 10, 1, 1, 0, 0, 0),
                           _mm_setr_epi16(100, 1, 1, 0, 100, 1, 1, 0), _mm_setr_epi16(10, 1, 10, 1, 0, 0, 0, 0));
    return true;
}

// Two neighbouring seven-column fields, both of the signed_whole7 form, read
// together from the 16 bytes at p (the two fields and two more bytes, which
// must be readable); false when either field has another form.
inline bool signed_whole7_pair(const char* p, std::int32_t& first, std::int32_t& second) {
    const Columns16 c = columns16(p);
    const unsigned D = c.digits & 0x3FFF;
    const unsigned B = c.where(' ') & 0x3FFF;
    const unsigned M = c.where('-') & 0x3FFF;
    // Every column a blank, '-' or digit, each field ending in a digit, and
    // within a field nothing but a digit after a digit or a '-' (column 7
    // starts the second field).
    if ((B | D | M) != 0x3FFF || (D & 0x2040) != 0x2040 || (((D | M) << 1) & (B | M) & 0x3F7E)) return false;
    // Per field (10 c0 + c1, 10 c2 + c3, 10 c4 + c5, c6) (c7 is the other
    // field's), then the first four and the last three digits, then 1000 x + y.
    const __m128i n = two_fields<7>(c.values, _mm_setr_epi16(10, 1, 10, 1, 10, 1, 1, 0),
                                    _mm_setr_epi16(100, 1, 10, 1, 100, 1, 10, 1),
                                    _mm_setr_epi16(1000, 1, 1000, 1, 0, 0, 0, 0));
    const std::int32_t x = _mm_cvtsi128_si32(n);
    const std::int32_t y = _mm_cvtsi128_si32(_mm_srli_si128(n, 4));
    first = (M & 0x7F) ? -x : x;
    second = (M & 0x3F80) ? -y : y;
    return true;
}

// Two neighbouring seven-column fields, both of the one-decimal form ("dddd.d"
// with blanks in front), read together from the 16 bytes at p (the two fields
// and two more bytes, which must be readable). values = (first, second), each
// mantissa / 10 as decimal7 gives it; false when either field has another form.
inline bool one_decimal_pair(const char* p, __m128d& values) {
    const Columns16 c = columns16(p);
    const unsigned D = c.digits & 0x3FFF;
    const unsigned B = c.where(' ') & 0x3FFF;
    const unsigned P = c.where('.') & 0x3FFF;
    // Points in columns 5 and 12, digits after them, every other column a
    // blank or a digit, and no blank after a digit within a field (column 7
    // starts the second field).
    if (P != 0x1020 || (D & 0x2040) != 0x2040 || (B | D | P) != 0x3FFF || ((D << 1) & B & 0x3F7F)) return false;
    // Per field (10 c0 + c1, 10 c2 + c3, 10 c4, c6) (c5 is the point, c7 the
    // other field's), then (100 x + y, z + w), then 100 x + y: the mantissas.
    const __m128i m = two_fields<7>(c.values, _mm_setr_epi16(10, 1, 10, 1, 10, 0, 1, 0),
                                    _mm_setr_epi16(100, 1, 1, 1, 100, 1, 1, 1),
                                    _mm_setr_epi16(100, 1, 100, 1, 0, 0, 0, 0));
    values = _mm_div_pd(_mm_cvtepi32_pd(m), _mm_set1_pd(kPow10[1]));
    return true;
}
#endif

}  // namespace grivlet::fixed_columns
