/*
 * Lists the XML files of a folder, reads a file line by line as program text and cuts pieces out
 * of such lines. A reader object can serve one file after another, with open called before next.
 */
#include "convert/xml/xml_head_lines.h"

#include "platform/cp932.h"
#include "platform/file_lookup.h"

namespace grivlet {

std::vector<std::filesystem::path> xml_sheet_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files = list_ci(folder, "*.xml");
    for (const auto& sub : list_folders(folder)) {
        if (sub.filename().string().starts_with('.')) continue;
        for (auto& f : list_ci(sub, "*.xml")) files.push_back(std::move(f));
    }
    return files;
}

bool XmlHeadLines::open(const std::filesystem::path& file) {
    reader_.close();
    return reader_.open(file);
}

bool XmlHeadLines::next(std::string& line) {
    std::string_view raw;
    if (!reader_.next(raw)) return false;
    line = utf8_to_cp932(raw);
    return true;
}

bool text_after(std::string_view line, std::string_view marker, std::size_t skip,
                std::string_view end, std::string& out) {
    const std::size_t at = line.find(marker);
    if (at == std::string_view::npos) return false;
    // skip counts from the start of marker, not from its end. It is cut to the line length, so a
    // skip past the end gives an empty text.
    const std::size_t from = std::min(line.size(), at + skip);
    const std::size_t to = line.find(end, from);
    out.assign(line.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    return true;
}

}  // namespace grivlet
