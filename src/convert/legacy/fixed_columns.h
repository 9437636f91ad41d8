// Quick reading of the two kinds of fixed-column number fields that make up
// most of the legacy map files: five columns of a whole number (the sheet
// coordinates of the boundary and JMC files) and seven columns of a decimal
// number (the coordinates of the 1:10,000 files).
//
// Each takes the field in the form nearly every field has, blanks followed by
// the number, all columns at once, and answers false for any other form; the
// caller then reads the field with the general reader, which gives the same
// value for the forms taken here. The field must lie wholly inside the line.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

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

// Seven columns: blanks and then digits with at most one decimal point, at
// least one digit. The value is mantissa / 10^decimals (decimals: the digits
// after the point), which is how the general reader computes it for up to 15
// digits; kPow10 holds the divisors.
inline constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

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

inline bool decimal7(const char* p, double& value) {
    std::uint32_t mantissa;
    int decimals;
    if (!decimal7(p, mantissa, decimals)) return false;
    value = static_cast<double>(mantissa) / kPow10[decimals];
    return true;
}

}  // namespace grivlet::fixed_columns
