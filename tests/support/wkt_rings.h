// Rings of a polygon as ogrinfo prints it (WKT), for checks of closure and
// orientation.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace grivlet::test {

using Ring = std::vector<std::pair<double, double>>;

// The rings of a "POLYGON ((…),(…))" text, in order (a failed expectation when
// the text is not a polygon).
std::vector<Ring> rings_of(const std::string& wkt);
// Twice the signed area of a closed ring: negative for clockwise.
double area2(const Ring& ring);

}  // namespace grivlet::test
