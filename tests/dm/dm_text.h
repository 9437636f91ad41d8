// Builds DM records for the tests: fixed 80-column records with fields put at
// their positions (from 1), numbers right-aligned in their field.
#pragma once

#include <cassert>
#include <string>
#include <vector>

namespace grivlet::dm::test {

// A record is built up by chaining: put and num write into one shared buffer and return the same
// object, so a later field overwrites an earlier one where they overlap.
class Rec {
public:
    explicit Rec(const std::string& first = {}) : s_(80, ' ') { put(1, first); }
    Rec& put(int pos, const std::string& text) {
        const std::size_t end = static_cast<std::size_t>(pos - 1) + text.size();
        // Text running past column 80 lengthens the record instead of being cut off.
        if (end > s_.size()) s_.resize(end, ' ');
        s_.replace(static_cast<std::size_t>(pos - 1), text.size(), text);
        return *this;
    }
    // The range includes both ends: num(8, 14, -500) has width 7, so three spaces precede the four
    // characters.
    Rec& num(int from, int to, long long value) {
        std::string t = std::to_string(value);
        const std::size_t w = static_cast<std::size_t>(to - from + 1);
        assert(t.size() <= w);
        return put(from, std::string(w - t.size(), ' ') + t);
    }
    // Implicit, so that a finished chain can be pushed into a vector of strings or returned as
    // one.
    operator std::string() const { return s_; }
    const std::string& str() const { return s_; }

private:
    std::string s_;
};

// Right-aligned numbers of 7 characters, concatenated: a coordinate line.
inline std::string coords(std::initializer_list<long long> values) {
    std::string out;
    for (long long v : values) {
        std::string t = std::to_string(v);
        out += std::string(7 - t.size(), ' ') + t;
    }
    return out;
}

// Sheet header. datum < 0: three lines only (no datum line).
inline std::vector<std::string> header(const std::string& number, const std::string& name,
                                       int char_code, long long x0, long long y0, long long x1,
                                       long long y1, int unit, int datum = -1,
                                       std::initializer_list<long long> fractions = {}) {
    std::vector<std::string> lines;
    lines.push_back(Rec("M ").put(3, number).put(11, name).put(36, "TITLE").put(68, std::to_string(char_code)));
    lines.push_back(Rec().num(1, 7, x0).num(8, 14, y0).num(15, 21, x1).num(22, 28, y1).num(45, 47, unit));
    lines.push_back(Rec("0000000001"));
    // Zero counts as a datum and gives five lines; without a datum the fractions are ignored.
    if (datum >= 0) {
        lines.push_back(Rec("0000000000").put(11, "0").put(71, std::to_string(datum)).put(72, "00"));
        Rec l4("0000000000");
        int i = 0;
        for (long long f : fractions) {
            // Four columns each: the first fraction fills 41-44, the second 45-48.
            l4.num(41 + 4 * i, 44 + 4 * i, f);
            ++i;
        }
        lines.push_back(l4);
    }
    return lines;
}

// Group header with the counts of types 1-9.
inline std::string group(int layer, std::initializer_list<std::pair<int, int>> counts) {
    Rec h("H ");
    h.num(3, 4, layer).put(5, "00");
    for (auto [type, count] : counts) {
        // Types 1-8 have five columns each, from 29-33 for type 1 to 64-68 for type 8. Type 9 has
        // column 69 alone, so a count above 9 fails the assert in num. Types not listed stay
        // blank.
        if (type < 9)
            h.num(29 + 5 * (type - 1), 33 + 5 * (type - 1), count);
        else
            h.num(69, 69, count);
    }
    return h;
}

// An element record head: type, layer, code, dimension flag.
inline Rec element(int type, int layer, int code, char dim = '2') {
    Rec e("E" + std::to_string(type));
    e.num(3, 4, layer).num(5, 6, code).put(21, std::string(1, dim));
    return e;
}

// The last line gets its CR LF too; an empty list gives an empty string.
inline std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace grivlet::dm::test
