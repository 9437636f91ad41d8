// Folder scan of the 1:25,000 spatial data framework, JPGIS edition: one XML
// file per map sheet, marked by its root element "<sdf25k:GI" and titled by
// the citation title of its metadata.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace grivlet {

// One listed file. Texts are program text (CP932).
struct Sdf25kSheet {
    std::string name;  // file name
    std::filesystem::path path;
    std::string title;  // map name from the citation title
};

// The map name of a citation title line: the text after the second "（" that
// follows "<jps:CI_Citation.title>", up to the next "）" ("数値地図25000
// （空間データ基盤）（東京）" gives "東京"). Empty when the line has none.
// line is UTF-8, as read from the file.
std::string sdf25k_title_of(std::string_view line);

// The sheets of folder and of each immediate sub-folder whose name does not
// begin with "." ("*.xml" in any case), in folder order and file-name order
// within a folder. A file is listed when its first line holds "xml version",
// a line among it and the next 200 holds "<sdf25k:GI" and one holds a title.
// Files that cannot be read or hold no sheet are told to host.skipped.
std::vector<Sdf25kSheet> scan_sdf25k_folder(const std::filesystem::path& folder, Host& host);

}  // namespace grivlet
