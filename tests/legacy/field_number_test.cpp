// The one whole-number field rule of the map files: white space, sign, digits,
// saturation.
#include <gtest/gtest.h>

#include "convert/common/field_number.h"

namespace grivlet {
namespace {

// White space may stand before the sign but not after it, so "- 5" gives 0, and reading stops at
// the first character that is no digit.
TEST(FieldNumber, BlanksSignsDigitsAndSaturation) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"  123", 123},       {"   -7", -7},          {"+42", 42},        {"\t\r\n\v\f 5", 5},
        {"12 34", 12},        {"1-2", 1},             {"- 5", 0},         {"+-5", 0},
        {"", 0},              {"     ", 0},           {"abc", 0},         {"-", 0},
        {"0000099", 99},      {"-0", 0},              {"2147483647", 2147483647},
        {"2147483648", 2147483647},                   {"99999999999999999999", 2147483647},
        {"-2147483648", -2147483647},                 {"-99999999999", -2147483647},
    };
    // Too large values stop at 2147483647 on both sides of zero: even "-2147483648", which an int
    // could hold, gives -2147483647.
    for (const auto& c : cases) EXPECT_EQ(field_number(c.text), c.value) << '[' << c.text << ']';
}

}  // namespace
}  // namespace grivlet
