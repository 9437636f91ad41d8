// Builders of fixed-column records of the boundary (.mby/.sby) and JMC (.dat)
// files, for small fixtures written inside the tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace grivlet::test::rec {

// Puts text at column offset of line, padding with blanks.
inline void put(std::string& line, std::size_t offset, const std::string& text) {
    if (line.size() < offset + text.size()) line.resize(offset + text.size(), ' ');
    line.replace(offset, text.size(), text);
}

// v right-aligned in width columns.
inline std::string num(long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*ld", width, v);
    return buf;
}

// Pads a header line beyond 70 characters (the readers skip shorter ones).
inline std::string padded(std::string line, std::size_t to = 72) {
    if (line.size() < to) line.resize(to, ' ');
    return line;
}

// Sheet header "M": the mesh code digits from column 2 (4 for 1:200,000 with
// "00" after them, 6 for 1:25,000 and JMC), the name at column 8.
inline std::string sheet(const std::string& code, const std::string& name = "NAME") {
    std::string l = "M ";
    put(l, 2, code);
    put(l, 8, name);
    put(l, 28, num(0, 3) + num(0, 5) + num(0, 5) + num(0, 5) + num(0, 5) + num(0, 5));
    return padded(l);
}

// Layer header "H": column 1 the kind digit, layer code (2, 2), count (24, 5).
inline std::string layer(int code, int count, char kind = '2') {
    std::string l = "H";
    l.push_back(kind);
    put(l, 2, num(code, 2));
    put(l, 4, num(0, 5) + num(0, 5) + num(0, 5) + num(0, 5));
    put(l, 24, num(count, 5));
    return padded(l);
}

struct Pt {
    int x, y;
};

// Coordinate lines: seven points a line, (10k, 5) x and (10k + 5, 5) y.
inline std::vector<std::string> coordinate_lines(const std::vector<Pt>& pts) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < pts.size(); i += 7) {
        std::string l;
        for (std::size_t k = i; k < pts.size() && k < i + 7; ++k)
            l += num(pts[k].x, 5) + num(pts[k].y, 5);
        out.push_back(l);
    }
    return out;
}

// Boundary line record "L" and its coordinate lines.
inline std::vector<std::string> bline(int data_code, int serial, int line_code, int left, int right,
                                      const std::vector<Pt>& pts, int count = -1) {
    std::string l = "L";
    put(l, 4, num(data_code, 2));
    put(l, 6, num(serial, 5));
    put(l, 11, num(line_code, 6));
    put(l, 29, num(left, 5));
    put(l, 39, num(right, 5));
    put(l, 49, num(count < 0 ? static_cast<long>(pts.size()) : count, 6));
    std::vector<std::string> out{l};
    for (auto& c : coordinate_lines(pts)) out.push_back(c);
    return out;
}

// Boundary area record "A". Layer 1 names at (32, 8), (40, 16), (56, 16);
// pass name2 = name3 = "" and a long name1 for layer 5's (32, 40).
inline std::string barea(int code, Pt rep, int components, const std::string& name1,
                         const std::string& name2 = "", const std::string& name3 = "",
                         bool layer5 = false) {
    std::string l = "A";
    put(l, 4, num(code, 5));
    put(l, 14, num(rep.x, 5));
    put(l, 19, num(rep.y, 5));
    put(l, 24, num(components, 4));
    put(l, 32, name1);
    if (!layer5) {
        put(l, 40, name2);
        put(l, 56, name3);
    }
    return l;
}

// Component lines of one component: (0, 5) number, (5, 4) line count, then up
// to twelve serials at (9 + 5j, 5).
inline std::vector<std::string> component(int number, const std::vector<int>& serials) {
    std::vector<std::string> out;
    std::size_t i = 0;
    do {
        std::string l = num(number, 5) + num(static_cast<long>(serials.size()), 4);
        for (std::size_t k = i; k < serials.size() && k < i + 12; ++k) l += num(serials[k], 5);
        out.push_back(l);
        i += 12;
    } while (i < serials.size());
    return out;
}

// JMC line record "L": (2, 2) layer, (4, 2) data code, (6, 5) serial, (11, 6)
// line code, (29, 5) left, (34, 5) right, (39, 6) point count.
inline std::vector<std::string> jline(int layer_code, int data_code, int serial, int line_code,
                                      int left, int right, const std::vector<Pt>& pts) {
    std::string l = "L";
    put(l, 2, num(layer_code, 2));
    put(l, 4, num(data_code, 2));
    put(l, 6, num(serial, 5));
    put(l, 11, num(line_code, 6));
    put(l, 29, num(left, 5));
    put(l, 34, num(right, 5));
    put(l, 39, num(static_cast<long>(pts.size()), 6));
    std::vector<std::string> out{l};
    for (auto& c : coordinate_lines(pts)) out.push_back(c);
    return out;
}

// JMC area record "A" and its entry lines (fourteen entries a line).
inline std::vector<std::string> jarea(int layer_code, int code, int number,
                                      const std::vector<int>& entries) {
    std::string l = "A";
    put(l, 2, num(layer_code, 2));
    put(l, 4, num(code, 5));
    put(l, 9, num(number, 5));
    put(l, 14, num(5000, 5));
    put(l, 19, num(5000, 5));
    put(l, 24, num(static_cast<long>(entries.size()), 4));
    std::vector<std::string> out{l};
    for (std::size_t i = 0; i < entries.size(); i += 14) {
        std::string e;
        for (std::size_t k = i; k < entries.size() && k < i + 14; ++k) e += num(entries[k], 5);
        out.push_back(e);
    }
    return out;
}

// JMC annotation "P" with its attribute line when style/name are given.
inline std::vector<std::string> jnote(int data_code, Pt at, bool with_attribute, int style = 0,
                                      const std::string& name = "") {
    std::string l = "P";
    put(l, 4, num(data_code, 2));
    put(l, 11, num(at.x, 5));
    put(l, 16, num(at.y, 5));
    put(l, 23, num(with_attribute ? 1 : 0, 2));
    std::vector<std::string> out{l};
    if (with_attribute) {
        std::string a = "    ";
        put(a, 28, num(style, 2));
        put(a, 32, name);
        out.push_back(a);
    }
    return out;
}

// Collects lines; body() gives a layer body with its count.
struct File {
    std::vector<std::string> lines;
    File& add(const std::string& l) {
        lines.push_back(l);
        return *this;
    }
    File& add(const std::vector<std::string>& ls) {
        for (auto& l : ls) lines.push_back(l);
        return *this;
    }
    // A layer header counting the lines of body, then the body.
    File& add_layer(int code, const std::vector<std::string>& body, char kind = '2') {
        add(layer(code, static_cast<int>(body.size()), kind));
        return add(body);
    }
    std::string text(const char* eol = "\r\n") const {
        std::string s;
        for (auto& l : lines) s += l + eol;
        return s;
    }
};

inline std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace grivlet::test::rec
