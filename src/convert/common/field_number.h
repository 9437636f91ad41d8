// The one reading of a whole-number field in the fixed-column map files (the
// DM, 1:10,000, boundary, JMC and mesh records), the way C's atoi reads one:
//   - leading white space is skipped (blank, tab, CR, LF, VT, FF);
//   - one optional sign, '+' or '-';
//   - then decimal digits up to the first other character or the field's end;
//   - a field without digits (blank, empty, garbage) reads 0;
//   - a value beyond the range of int saturates at +-2,147,483,647.
#pragma once

#include <string_view>

namespace grivlet {

inline int field_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > 2147483647LL) {
            v = 2147483647LL;
            break;
        }
    }
    return static_cast<int>(negative ? -v : v);
}

}  // namespace grivlet
