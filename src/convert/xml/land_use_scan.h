// Folder scan of the 1:5,000 land use map, XML editions. The first 200 lines
// after the XML declaration give
//   the area name: <lu:LandUseDS.areaOfSurvey> (edition 2), or <areacode>
//     (edition 1, which this tag marks);
//   the zone text: the coordinate reference system's code from "JGD2000" up to
//     "(X," in <jps:RS_Identifier.code> or <jps:code>, e.g. "JGD2000 / 9 ".
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "convert/xml/xml_scan.h"
#include "platform/host.h"

namespace grivlet {

// Reads the head of one file into sheet (title: the area name; zone: the zone
// text, empty when the head names none; edition 1 for edition 1, 0
// otherwise). False when it is not a sheet (no "xml version" in its first
// line or no area name).
bool read_land_use_head(const std::filesystem::path& file, xml::XmlSheet& sheet);

// Lists the sheets of folder (scan_xml_sheets). None: the notice of the data
// set and false.
bool scan_land_use_folder(const std::filesystem::path& folder, Host& host, std::vector<xml::XmlSheet>& sheets);

// The JGD2000 plane zone code of a zone text: 2000 + the number that starts at
// its tenth byte (leading blanks skipped, up to the first non-digit).
int land_use_zone_code(std::string_view zone_text);

}  // namespace grivlet
