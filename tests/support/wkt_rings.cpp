/*
 * Splits the text of a polygon into rings of points and computes their signed area, so that a test
 * can check closure and orientation.
 */
#include "support/wkt_rings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace grivlet::test {

std::vector<Ring> rings_of(const std::string& wkt) {
    std::vector<Ring> rings;
    EXPECT_EQ(wkt.rfind("POLYGON ((", 0), 0u) << wkt;
    // After "POLYGON (" every "(" opens a ring and the next ")" closes it.
    for (std::size_t open = wkt.find('(', 9); open != std::string::npos; open = wkt.find('(', open + 1)) {
        const std::size_t close = wkt.find(')', open);
        std::istringstream ring(wkt.substr(open + 1, close - open - 1));
        Ring r;
        std::string pt;
        while (std::getline(ring, pt, ',')) {
            std::istringstream ps(pt);
            double x = 0, y = 0;
            ps >> x >> y;
            r.emplace_back(x, y);
        }
        rings.push_back(r);
    }
    return rings;
}

double area2(const Ring& r) {
    double s = 0;
    // Shoelace sum over neighbouring points; the closing point must be repeated. The square (0,0)
    // (1,0) (1,1) (0,1) (0,0) gives 0 + 1 + 1 + 0 = 2, positive for counter-clockwise. Fewer than
    // two points give 0.
    for (std::size_t k = 0; k + 1 < r.size(); ++k) s += r[k].first * r[k + 1].second - r[k + 1].first * r[k].second;
    return s;
}

}  // namespace grivlet::test
