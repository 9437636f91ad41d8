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

// Applies one header line to the entry. False when the line ends the header.
bool apply_header_line(std::string_view line, bool five_m, MeshSheet& e);

// Reads a header file into the entry (name, rectangle with the X/Y exchange,
// zone, point counts and, for 5 m/2 m/1 m, the spacing). False when the file
// cannot be opened (the entry keeps what it had).
bool read_header_file(const std::filesystem::path& p, bool five_m, MeshSheet& e);

}  // namespace grivlet::mesh
