#include "writers/number_text.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace grivlet {
namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return static_cast<unsigned>(c - '0') <= 9; }

// A whole-number value of an optional '-' and 1 to 18 digits, nothing else:
// the text it is written as (leading zeros dropped, no sign on 0) without
// converting it, in v itself or in buf. False for any other value.
bool integer_text(std::string_view v, char* buf, const char*& text, std::size_t& len) {
    const std::size_t n = v.size();
    const char* p = v.data();
    const bool negative = n > 0 && p[0] == '-';
    std::size_t i = negative ? 1 : 0;
    if (i == n || n - i > 18) return false;
    for (std::size_t k = i; k < n; ++k)
        if (!is_digit(p[k])) return false;
    while (i + 1 < n && p[i] == '0') ++i;  // the last digit stays
    if (p[i] == '0') {
        text = "0";
        len = 1;
    } else if (!negative || i == 1) {
        text = negative ? p : p + i;
        len = negative ? n : n - i;
    } else {
        buf[0] = '-';
        std::memcpy(buf + 1, p + i, n - i);
        text = buf;
        len = n - i + 1;
    }
    return true;
}

// Decimal digits of v; returns the length.
std::size_t format_integer(char* out, long long v) {
    char tmp[24];
    std::size_t n = 0;
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        tmp[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    std::size_t len = 0;
    if (negative) out[len++] = '-';
    while (n > 0) out[len++] = tmp[--n];
    return len;
}

// A value text already in its printed form: blanks, an optional '-', digits,
// '.', exactly `decimals` digits, nothing after. With at most 15 digits in all
// the nearest double lies within a fifth of the last place of the text, so it
// prints back as the very same digits: the field text is the text itself,
// blanks and leading zeros dropped (a '-' on zero stays, as printf keeps it).
bool printed_decimal(std::string_view v, int decimals, char* buf, const char*& text, std::size_t& len) {
    const std::size_t n = v.size();
    const char* p = v.data();
    std::size_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    const bool negative = i < n && p[i] == '-';
    if (negative) ++i;
    std::size_t first = i;
    while (i < n && is_digit(p[i])) ++i;
    const std::size_t point = i;
    if (point == first || point >= n || p[point] != '.') return false;
    if (n - point - 1 != static_cast<std::size_t>(decimals)) return false;
    for (std::size_t k = point + 1; k < n; ++k)
        if (!is_digit(p[k])) return false;
    while (first + 1 < point && p[first] == '0') ++first;  // the last digit stays
    if (point - first + static_cast<std::size_t>(decimals) > 15) return false;
    if (!negative) {
        text = p + first;
        len = n - first;
    } else if (p[first - 1] == '-') {
        text = p + first - 1;
        len = n - first + 1;
    } else {
        buf[0] = '-';
        std::memcpy(buf + 1, p + first, n - first);
        text = buf;
        len = n - first + 1;
    }
    return true;
}

#if defined(__SIZEOF_INT128__)
// fixed_text for |d| below 2^43 and at most six places, in whole numbers: d is
// m / 2^s exactly (m of 53 bits, s >= 10), so d * 10^p = m * 10^p / 2^s,
// rounded to the nearest with ties to even as printf rounds; m * 10^p stays
// below 2^73 and the quotient below 2^64.
bool small_fixed_text(double d, int decimals, char* out, std::size_t& len) {
    if (decimals > 6 || !(std::fabs(d) < 8796093022208.0)) return false;
    // |d| = m / 2^shift from the bits: a normal number has the hidden bit.
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent != 0) m |= std::uint64_t{1} << 52;
    const int shift = 1075 - (exponent != 0 ? exponent : 1);
    static constexpr std::uint32_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const unsigned __int128 n = static_cast<unsigned __int128>(m) * kPow10[decimals];
    std::uint64_t q;
    if (shift >= 120) {
        q = 0;  // below 2^-47: far under half of the last place
    } else {
        const unsigned __int128 one = 1;
        const unsigned __int128 rest = n & ((one << shift) - 1);
        const unsigned __int128 half = one << (shift - 1);
        q = static_cast<std::uint64_t>(n >> shift);
        if (rest > half || (rest == half && (q & 1))) ++q;
    }
    char digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + q % 10);
        q /= 10;
    } while (q != 0 || k <= decimals);  // at least one digit before the point
    std::size_t i = 0;
    if (std::signbit(d)) out[i++] = '-';
    while (k > decimals) out[i++] = digits[--k];
    if (decimals > 0) {
        out[i++] = '.';
        while (k > 0) out[i++] = digits[--k];
    }
    len = i;
    return true;
}
#else
bool small_fixed_text(double, int, char*, std::size_t&) { return false; }
#endif

}  // namespace

bool fixed_text(double d, int decimals, char* out, std::size_t& len) {
    if (!std::isfinite(d)) return false;
    if (small_fixed_text(d, decimals, out, len)) return true;
    const auto r = std::to_chars(out, out + kNumberTextCapacity, d, std::chars_format::fixed, decimals);
    if (r.ec != std::errc{}) return false;
    len = static_cast<std::size_t>(r.ptr - out);
    return true;
}

long long text_to_integer(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && is_blank(v[i])) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    long long r = 0;
    for (; i < v.size() && is_digit(v[i]); ++i) {
        const int d = v[i] - '0';
        if (r > (LLONG_MAX - d) / 10) {  // saturate instead of overflowing
            r = LLONG_MAX;
            continue;
        }
        r = r * 10 + d;
    }
    return negative ? -r : r;
}

double text_to_double(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && is_blank(v[i])) ++i;
    const std::size_t start = i;
    const auto digits = [&] {
        std::size_t n = 0;
        while (i < v.size() && is_digit(v[i])) ++i, ++n;
        return n;
    };
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t n = digits();
    if (i < v.size() && v[i] == '.') {
        ++i;
        n += digits();
    }
    if (n == 0) return 0.0;
    std::size_t end = i;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
        if (digits() > 0) end = i;
    }
    // from_chars gives the correctly rounded value, as strtod does, without
    // the locale's decimal point; it takes no '+', and values out of range
    // (and anything else it does not read to the end) are left to strtod.
    const char* b = v.data() + start;
    const char* e = v.data() + end;
    if (*b == '+') ++b;
    double d = 0;
    const auto r = std::from_chars(b, e, d);
    if (r.ec == std::errc() && r.ptr == e) return d;
    const std::string number(v.substr(start, end - start));
    return std::strtod(number.c_str(), nullptr);
}

bool fixed_text_by_conversion(std::string_view v, int decimals, char* buf, std::size_t& len) {
    return fixed_text(text_to_double(v), decimals, buf, len);
}

bool number_field_text(std::string_view v, int decimals, char* buf, const char*& text, std::size_t& len) {
    if (decimals > 0) {
        if (printed_decimal(v, decimals, buf, text, len)) return true;
        text = buf;
        return fixed_text_by_conversion(v, decimals, buf, len);
    }
    if (integer_text(v, buf, text, len)) return true;
    text = buf;
    len = format_integer(buf, text_to_integer(v));
    return true;
}

}  // namespace grivlet
