// Small checks of written sets: the record count of a .dbf header, the rings
// of a POLYGON WKT as ogrinfo prints it and their orientation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace grivlet::test {

// The record count of the table's header (0 when the file is shorter).
std::uint32_t dbf_record_count(const std::filesystem::path& dbf);

using Ring = std::vector<std::pair<double, double>>;
// The rings of a POLYGON WKT; a text that is not one fails the test.
std::vector<Ring> rings_of(const std::string& wkt);
// Twice the signed area of a closed ring: negative for clockwise.
double signed_area2(const Ring& r);

}  // namespace grivlet::test
