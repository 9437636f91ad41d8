// Folder scan shared by the XML editions: the "*.xml" files (any case) of the
// input folder and of its immediate subfolders whose names do not begin with
// ".", and the first lines of each, converted from UTF-8 to program text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/common/dataset.h"
#include "platform/host.h"

namespace grivlet::xml {

// The files in scan order: the folder's own, then each subfolder's (sorted by
// name, files sorted by name within each).
std::vector<std::filesystem::path> list_xml_files(const std::filesystem::path& folder);

// Reads the first line of file; when it (converted) contains "xml version",
// hands up to max_more further lines (each converted) to line until it returns
// false. False when the file cannot be read or its first line does not qualify.
bool read_head_lines(const std::filesystem::path& file, std::size_t max_more,
                     const std::function<bool(const std::string& line)>& line);

// Multibyte-aware search in program text (CP932): the byte offset of the
// first occurrence of needle that starts on a character boundary at or after
// from (itself a boundary), or npos.
std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from = 0);

// One listed file.
struct XmlSheet {
    std::filesystem::path path;
    std::string name;     // file name (program text)
    std::string title;    // map name (program text)
    std::string zone;     // zone text (program text), empty where the data set has none
    int edition = 0;
};

// Reads the head of one file into sheet: nullptr when the file is a sheet,
// else the reason it is passed over. Called on several threads at once: it
// works on its own data only.
using ReadSheetHead = std::function<const char*(const std::filesystem::path& file, XmlSheet& sheet)>;

// The sheets among files, in file order: the heads are read on the jobs'
// threads (effective_jobs of the run's options), a group of files at a time,
// and each file passed over is said to host.skipped in its turn.
std::vector<XmlSheet> scan_sheet_heads(const std::vector<std::filesystem::path>& files, Host& host,
                                       const ReadSheetHead& read);

// The list row of a sheet: the given cells, then the hidden position "%06d".
SheetRow xml_sheet_row(std::vector<std::string> cells, std::size_t position);
// The sheets named by the hidden last cell of the rows, in row order; rows
// that name none are passed over.
std::vector<XmlSheet> xml_chosen_sheets(const std::vector<XmlSheet>& table, const std::vector<SheetRow>& rows);

}  // namespace grivlet::xml
