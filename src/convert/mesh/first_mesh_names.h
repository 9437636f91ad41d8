// The names of the first-order meshes (JIS X 0410), used to label mesh sheets:
// 175 rows of (code, area name) in descending code order.
#pragma once

#include <string>

namespace grivlet {

struct FirstMeshName {
    int code;
    const char* name;  // UTF-8 in the table
};

// The rows, ended by a row with code 0 and an empty name.
const FirstMeshName* first_mesh_name_table();
// Number of rows before the terminating row (175).
int first_mesh_name_count();

// The area name of a first-order code as program text (CP932, at most 15
// bytes); empty for a code missing from the table.
std::string first_mesh_name(int code);

}  // namespace grivlet
