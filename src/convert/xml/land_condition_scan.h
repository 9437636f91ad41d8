// Folder scan of the 1:25,000 land condition map, XML editions. Each file
// tells its edition in its first lines:
//   edition 1, the JPGIS data set: a line "<lc:LandConditionDS>"; the map name
//     is the <Any> value of the first attribute entry of the first record;
//   edition 2, the GML coverage: a line with "<lc:LandformClassCoverage"; the
//     map name is the text of <lc:mapName>.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "platform/host.h"

namespace grivlet {

struct LandConditionSheet {
    std::string name;  // file name (program text)
    std::filesystem::path path;
    std::string map_name;  // program text
    int edition = 0;       // 1 or 2
};

// Reads the head of one file. False when it is not a sheet (no "xml version"
// in its first line, no edition or no map name in the lines read).
bool read_land_condition_head(const std::filesystem::path& file, LandConditionSheet& sheet);

// Lists the sheets of folder (xml::list_xml_files). None: the notice of the
// data set and false.
bool scan_land_condition_folder(const std::filesystem::path& folder, Host& host,
                                std::vector<LandConditionSheet>& sheets);

// The list row of a sheet: "ﾌｧｲﾙ名", "図名" and the hidden position ("%06d").
SheetRow land_condition_row(const LandConditionSheet& sheet, int position);

}  // namespace grivlet
