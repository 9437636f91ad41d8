// Texts of the numeric ('N') table fields. A converter puts a value text into a
// field; the table holds the number that text stands for, printed as printf's
// "%d" (no decimals) or "%.*f" (decimals) prints it.
#pragma once

#include <cstddef>
#include <string_view>

namespace grivlet {

// Leading blanks skipped, an optional sign, digits up to the first character
// that does not continue the number; nothing readable gives 0. Saturates at the
// 64-bit limits.
long long text_to_integer(std::string_view v);

// Decimal number: blanks, sign, digits, point, digits, exponent, read as strtod
// reads it in the "C" locale. No hex, inf or nan; nothing readable gives 0.
double text_to_double(std::string_view v);

// printf's "%.*f" of d (decimals 0 to 1000) into out (at least
// kNumberTextCapacity bytes): the exact value rounded to the nearest, ties to
// even, a '-' whenever the sign bit is set. False when d is not finite or the
// text does not fit.
bool fixed_text(double d, int decimals, char* out, std::size_t& len);

// The field text of value text v for a field of `decimals` places, in buf
// (at least kNumberTextCapacity bytes) or in v itself: text and len are set.
// False when the number has no text (not finite, or longer than the buffer).
constexpr std::size_t kNumberTextCapacity = 1100;
bool number_field_text(std::string_view v, int decimals, char* buf, const char*& text,
                       std::size_t& len);

// The same for decimals > 0, always by converting v to a double and back: the
// general way, which number_field_text leaves for texts already in their
// printed form.
bool fixed_text_by_conversion(std::string_view v, int decimals, char* buf, std::size_t& len);

}  // namespace grivlet
