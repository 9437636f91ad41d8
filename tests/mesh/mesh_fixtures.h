// Builders of small mesh input files for the tests, written from the file
// layouts: elevation mesh files with a code header (1 km / 250 m / 50 m),
// header files and .LEM records (5 m/2 m/1 m, volcano), .tdu sheets (10 m
// land use) and .lus records (1/10 subdivision). Texts given in UTF-8 are
// written as CP932.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet::test::meshfx {

inline std::string fmt5(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%5d", v);
    return b;
}

// Header line of a 1 km / 250 m / 50 m mesh file: code in chars 1-6, the name
// (UTF-8, written as CP932) in chars 59-78, one flag per row from char 226.
inline std::string elev_header(const std::string& code, const std::string& name_utf8,
                               const std::string& flags) {
    std::string h(225, ' ');
    h.replace(0, code.size(), code);
    std::string name = utf8_to_cp932(name_utf8);
    name.resize(20, ' ');
    h.replace(58, 20, name);
    return h + flags;
}

// A data record: nine characters not interpreted, then the values.
inline std::string elev_record(const std::vector<int>& values) {
    std::string r = "ABCDEFGHI";
    for (int v : values) r += fmt5(v);
    return r;
}

// A whole mesh file with n x n cells: value(k, col) for listed row k (0 =
// north) and column col; rows whose flag is not '1' are not written.
inline std::string elev_file(const std::string& code, const std::string& name, int n,
                             const std::string& flags,
                             const std::function<int(int, int)>& value,
                             const std::string& eol = "\r\n") {
    std::string out = elev_header(code, name, flags) + eol;
    for (int k = 0; k < n; ++k) {
        if (k >= static_cast<int>(flags.size()) || flags[k] != '1') continue;
        std::vector<int> row;
        for (int c = 0; c < n; ++c) row.push_back(value(k, c));
        out += elev_record(row) + eol;
    }
    return out;
}

// Header file of the 5 m/2 m/1 m or volcano data set (CP932, CR LF). X is the
// northing, Y the easting, both in hundredths of a metre.
struct LemHeader {
    std::string name = "テスト";
    double west = 0, south = 0, east = 0, north = 0;  // metres
    int zone = 9;
    int cols = 0, rows = 0;
    int spacing = 5;
    bool half_width_keys = false;
    bool volcano = false;
};

// The header of a 5 m/2 m/1 m sheet of 2000 m x 1500 m whose north-west
// corner is (west, north), with the point counts of the spacing.
inline LemHeader sheet_5m(const std::string& title, double west, double north, int spacing = 5) {
    LemHeader h;
    h.name = title;
    h.west = west;
    h.east = west + 2000;
    h.north = north;
    h.south = north - 1500;
    h.cols = 2000 / spacing;
    h.rows = 1500 / spacing;
    h.spacing = spacing;
    return h;
}

inline std::string lem_header_text(const LemHeader& h) {
    auto num = [](double v) {
        char b[64];
        std::snprintf(b, sizeof b, "%.0f", v * 100);
        return std::string(b);
    };
    const std::string X = h.half_width_keys ? "X" : "Ｘ";
    const std::string Y = h.half_width_keys ? "Y" : "Ｙ";
    std::string t;
    t += "図名," + h.name + ",,\r\n";
    t += "区画左下" + X + "座標," + num(h.south) + "\r\n";
    t += "区画左下" + Y + "座標," + num(h.west) + "\r\n";
    t += "区画右上" + X + "座標," + num(h.north) + "\r\n";
    t += "区画右上" + Y + "座標," + num(h.east) + "\r\n";
    t += "平面直角座標系番号," + std::to_string(h.zone) + "\r\n";
    t += "東西方向の点数," + std::to_string(h.cols) + "\r\n";
    t += "南北方向の点数," + std::to_string(h.rows) + "\r\n";
    if (!h.volcano) t += "東西方向のデータ間隔," + std::to_string(h.spacing) + " \r\n";
    t += "レコード,以下データ\r\n";
    t += "図名,読まれない\r\n";
    return utf8_to_cp932(t);
}

// A .LEM record: six characters not interpreted, the row number in chars
// 7-10, then the values.
inline std::string lem_record(int row_number, const std::vector<int>& values) {
    char b[16];
    std::snprintf(b, sizeof b, "%4d", row_number);
    std::string r = "LEMREC";
    r += b;
    for (int v : values) r += fmt5(v);
    return r;
}

// A whole .LEM file of rows x cols values, value(n, col) for row number n (1 = north).
inline std::string lem_file(int rows, int cols, const std::function<int(int, int)>& value) {
    std::string out;
    out.reserve(static_cast<std::size_t>(rows) * (12 + 5 * cols));
    std::vector<int> row(static_cast<std::size_t>(cols));
    for (int n = 1; n <= rows; ++n) {
        for (int c = 0; c < cols; ++c) row[static_cast<std::size_t>(c)] = value(n, c);
        out += lem_record(n, row) + "\r\n";
    }
    return out;
}

// A .tdu sheet: 300 lines of seven characters not interpreted and 400
// two-character classes.
inline std::string tdu_file(const std::function<int(int, int)>& value, int lines = 300) {
    std::string out;
    char b[8];
    for (int k = 0; k < lines; ++k) {
        out += "TDU0000";
        for (int c = 0; c < 400; ++c) {
            std::snprintf(b, sizeof b, "%2d", value(k, c));
            out += b;
        }
        out += "\r\n";
    }
    return out;
}

// A .lus record: the third-order code, then ten rows (south first) of ten
// two-character classes.
inline std::string lus_record(const std::string& code8, const std::function<int(int, int)>& value) {
    std::string r = code8;
    char b[8];
    for (int row = 0; row < 10; ++row)
        for (int c = 0; c < 10; ++c) {
            std::snprintf(b, sizeof b, "%2d", value(row, c));
            r += b;
        }
    return r;
}

inline void put(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    write_file(p, bytes);
}

}  // namespace grivlet::test::meshfx
