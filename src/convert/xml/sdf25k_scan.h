// Folder scan of the 1:25,000 spatial data framework, JPGIS edition: one XML
// file per map sheet, marked by its root element "<sdf25k:GI" and titled by
// the citation title of its metadata.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/xml/xml_scan.h"
#include "platform/host.h"

namespace grivlet::xml {

// The map name of a citation title line (program text): the text after the
// second "（" that follows "<jps:CI_Citation.title>", up to the next "）"
// ("数値地図25000（空間データ基盤）（東京）" gives "東京"). Empty when the
// line has none.
std::string sdf25k_title_of(std::string_view line);

// The sheets among the "*.xml" files of folder and its sub-folders (see
// list_xml_files): a file whose first line holds "xml version" and one of
// whose next 200 lines holds "<sdf25k:GI", and one a title. Files passed over
// are told to host.skipped.
std::vector<XmlSheet> scan_sdf25k_folder(const std::filesystem::path& folder, Host& host);

}  // namespace grivlet::xml
