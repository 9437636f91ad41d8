// Small sheet folders of the 1:2,500 data set for the tests: record files
// written from lists of body lines under a header of the sheet's origin.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet::dm2500test {

// Basic header: three texts, 0, count, datum, zone, then the lower-left
// (-36000, -8000) and upper-right (-34500, -6000) corners.
inline std::string header(int count, int datum = 1, int zone = 9, const char* corners = "-36000,-8000,-34500,-6000") {
    return "DM2500,SHEET,TEST,0," + std::to_string(count) + "," + std::to_string(datum) + "," +
           std::to_string(zone) + "," + corners;
}

// Writes folder/rel: the header of `count` records (-1: the number of
// top-level records is not counted, pass it) and body lines, CR LF ends.
// Lines are UTF-8 here and written as CP932.
inline void write_records(const std::filesystem::path& file, int count, const std::vector<std::string>& body,
                          int datum = 1) {
    std::filesystem::create_directories(file.parent_path());
    std::string s = header(count, datum) + "\r\n";
    for (const std::string& l : body) s += utf8_to_cp932(l) + "\r\n";
    test::write_file(file, s);
}

// "L" code "," tag "," id "," n and the points (north, east).
inline std::vector<std::string> arc(int code, int tag, int id, const std::vector<std::pair<double, double>>& pts) {
    std::vector<std::string> l = {"L" + std::to_string(code) + "," + std::to_string(tag) + "," + std::to_string(id) +
                                  "," + std::to_string(pts.size())};
    char buf[64];
    for (const auto& [n, e] : pts) {
        std::snprintf(buf, sizeof buf, "%.3f,%.3f", n, e);
        l.push_back(buf);
    }
    return l;
}

inline std::vector<std::string> polygon(int code, int id, const std::vector<int>& refs) {
    std::vector<std::string> l = {"A" + std::to_string(code) + "," + std::to_string(id) + "," +
                                  std::to_string(refs.size()) + ",1.000,1.000"};
    for (int r : refs) l.push_back(std::to_string(r));
    return l;
}

inline std::vector<std::string> cat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace grivlet::dm2500test
