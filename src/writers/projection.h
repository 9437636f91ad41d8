// Projection files (.prj): one line of well-known text selected by a zone code.
//   0        geographic, Tokyo datum
//   1..19    plane rectangular zone 1..19, Tokyo datum
//   2000     geographic, JGD2000
//   2001..19 plane rectangular zone 1..19, JGD2000
// Negative: no projection file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace grivlet {

bool is_valid_zone_code(int zone);
// The text of a valid zone code; nullopt for any other code.
std::optional<std::string> prj_text(int zone);
// The EPSG code of a valid zone code (Tokyo 4301, zones 30161-30179; JGD2000
// 4612, zones 2443-2461); 0 for any other code.
int epsg_code(int zone);
// Writes base_path + ".prj" (no line end). False when the code is not valid or
// the file cannot be written.
bool write_prj(const std::filesystem::path& base_path, int zone);

}  // namespace grivlet
