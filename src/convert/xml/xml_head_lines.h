// The XML editions list their sheets from the first lines of their files: every
// "*.xml" file (any case) of the input folder and of its immediate sub-folders
// whose names do not begin with ".". The lines are UTF-8 in the files and are
// handed out as program text (CP932), one line at a time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/common/line_reader.h"

namespace grivlet {

// The files a scan examines: folder's own "*.xml" files, then those of each
// sub-folder (sorted by name) that does not begin with ".".
std::vector<std::filesystem::path> xml_sheet_files(const std::filesystem::path& folder);

class XmlHeadLines {
public:
    // False when the file cannot be opened for reading.
    bool open(const std::filesystem::path& file);
    // The next line converted to program text; false at the end of the file.
    bool next(std::string& line);

private:
    LineReader reader_;
};

// The text of line that starts `skip` bytes after the first `marker` and ends
// before the next `end` (or at the end of the line when `end` does not
// follow). False when line does not hold marker.
bool text_after(std::string_view line, std::string_view marker, std::size_t skip,
                std::string_view end, std::string& out);

}  // namespace grivlet
