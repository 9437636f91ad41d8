// Folder scan of the 1:25,000 land condition map, XML editions. Each file
// tells its edition in its first lines:
//   edition 1, the JPGIS data set: a line "<lc:LandConditionDS>"; the map name
//     is the <Any> value of the first attribute entry of the first record;
//   edition 2, the GML coverage: a line with "<lc:LandformClassCoverage"; the
//     map name is the text of <lc:mapName>.
#pragma once

#include <filesystem>
#include <vector>

#include "convert/xml/xml_scan.h"
#include "platform/host.h"

namespace grivlet {

// Reads the head of one file into sheet (title: the map name; edition 1 or
// 2). False when it is not a sheet: no "xml version" in its first line, no
// edition or no map name in the lines read.
bool read_land_condition_head(const std::filesystem::path& file, xml::XmlSheet& sheet);

// Lists the sheets of folder (scan_xml_sheets). None: the notice of the data
// set and false.
bool scan_land_condition_folder(const std::filesystem::path& folder, Host& host,
                                std::vector<xml::XmlSheet>& sheets);

}  // namespace grivlet
