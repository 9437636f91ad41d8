/*
 * Picks the sheets out of a folder by the head of each XML file, which must show both the data
 * set's marker and a map name in the citation title.
 */
#include "convert/xml/sdf25k_scan.h"

#include "platform/cp932.h"

namespace grivlet::xml {
namespace {

constexpr std::size_t kHeadLines = 200;  // lines read after the first

}  // namespace

// Takes the text between the second "（" after the tag and the next "）": a title "A（B）（C）" gives
// "C", and a line lacking any of these gives an empty string.
std::string sdf25k_title_of(std::string_view line) {
    static const std::string tag = "<jps:CI_Citation.title>";
    static const std::string open = J("（");
    static const std::string close = J("）");
    std::size_t at = find_text(line, tag);
    if (at == std::string_view::npos) return {};
    at = find_text(line, open, at + tag.size());
    if (at == std::string_view::npos) return {};
    at = find_text(line, open, at + open.size());
    if (at == std::string_view::npos) return {};
    at += open.size();
    const std::size_t end = find_text(line, close, at);
    if (end == std::string_view::npos) return {};
    return std::string(line.substr(at, end - at));
}

std::vector<XmlSheet> scan_sdf25k_folder(const std::filesystem::path& folder, Host& host) {
    return scan_sheet_heads(list_xml_files(folder), host, [](const std::filesystem::path& file, XmlSheet& sheet) {
        bool marked = false;
        std::string title;
        const bool read = read_head_lines(file, kHeadLines, [&](const std::string& line) {
            if (!marked) marked = find_text(line, "<sdf25k:GI") != std::string::npos;
            if (title.empty()) title = sdf25k_title_of(line);
            // Marker and title may come in either order, so lines are wanted until both are found.
            return !(marked && !title.empty());
        });
        if (!read || !marked || title.empty())
            return !read ? "is not an XML file" : (marked ? "holds no map name" : "is not of this data set");
        sheet.path = file;
        sheet.name = path_to_text(file.filename());
        sheet.title = std::move(title);
        // The cast matches the type of the reason strings above, as the lambda's deduced return
        // type requires.
        return static_cast<const char*>(nullptr);
    });
}

}  // namespace grivlet::xml
