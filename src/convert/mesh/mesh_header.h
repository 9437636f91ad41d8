// Header files (CSV) of the 5 m/2 m/1 m and 10 m volcano elevation meshes:
// one key and its value per line. A line is stripped of trailing white space,
// then of trailing commas; its key is recognised by the exact bytes at its
// start and the value begins one byte after the key (after the comma).
// Reading stops at the first line starting with "レコード".
#pragma once

#include <filesystem>
#include <string_view>

#include "convert/mesh/mesh_datasets.h"

namespace grivlet::mesh {

// Sheets of the 5 m/2 m/1 m data set, metres.
inline constexpr int kSheetWidth5m = 2000;
inline constexpr int kSheetHeight5m = 1500;
// Spacing of the volcano data set, metres.
inline constexpr int kVolcanoSpacing = 10;
// Plane-rectangular coordinates lie within this many metres of their zone's
// origin (Japan's zones span a few hundred kilometres).
inline constexpr double kMaxPlaneMetres = 1000000.0;

// Applies one header line to the entry. False when the line ends the header.
// A key whose number cannot be read leaves the entry's value as it was and is
// kept in header_fault (the first such key).
bool apply_header_line(std::string_view line, bool five_m, MeshSheet& e);

// Reads a header file into the entry (name, rectangle with the X/Y exchange,
// zone, point counts and, for 5 m/2 m/1 m, the spacing). False when the file
// cannot be opened (the entry keeps what it had).
bool read_header_file(const std::filesystem::path& p, bool five_m, MeshSheet& e);

// The check of a header's numbers before they size anything: each read, finite
// and in range (edges within kMaxPlaneMetres, zone 1 to 19, point counts and
// spacing positive; 5 m/2 m/1 m: a sheet of 2000 m x 1500 m, so the counts are
// 2000 / spacing and 1500 / spacing), and the rectangle as large as the points
// times the spacing (within less than a cell). Returns the log line of the first
// problem, naming the header file, or an empty string for a sound header.
std::string header_problem(const MeshSheet& e, bool five_m);

}  // namespace grivlet::mesh
