#include "convert/xml/sdf25k_scan.h"

#include "convert/common/line_reader.h"
#include "platform/cp932.h"
#include "platform/file_lookup.h"

namespace grivlet {
namespace {

constexpr int kHeaderLines = 200;  // lines read after the first
// A longer run without a line feed (a file written on one line) is examined
// in pieces of this size, so a scan never holds a whole document.
constexpr std::size_t kScanPiece = std::size_t{64} << 10;

// The file's sheet, or false. The lines are searched as UTF-8 (which never
// matches inside a character) and only the title is converted.
bool read_sheet(const std::filesystem::path& file, Sdf25kSheet& sheet, bool& unreadable) {
    LineReader reader(LineRules{.max_line = kScanPiece});
    unreadable = !reader.open(file);
    if (unreadable) return false;
    std::string_view line;
    if (!reader.next(line) || line.find("xml version") == std::string_view::npos) return false;
    bool marked = false;
    std::string title;
    for (int n = 0;; ++n) {
        if (line.find("<sdf25k:GI") != std::string_view::npos) marked = true;
        if (title.empty()) title = sdf25k_title_of(line);
        if (n == kHeaderLines || !reader.next(line)) break;
    }
    if (!marked || title.empty()) return false;
    sheet.name = path_to_text(file.filename());
    sheet.path = file;
    sheet.title = utf8_to_cp932(title);
    return true;
}

void scan_one_folder(const std::filesystem::path& folder, Host& host,
                     std::vector<Sdf25kSheet>& sheets) {
    for (const auto& file : list_ci(folder, "*.xml")) {
        Sdf25kSheet sheet;
        bool unreadable = false;
        if (read_sheet(file, sheet, unreadable))
            sheets.push_back(std::move(sheet));
        else
            host.skipped(file, unreadable ? "cannot be read" : "not a sheet of this data set");
    }
}

}  // namespace

std::string sdf25k_title_of(std::string_view line) {
    constexpr std::string_view kTag = "<jps:CI_Citation.title>";
    constexpr std::string_view kOpen = "（";
    constexpr std::string_view kClose = "）";
    std::size_t at = line.find(kTag);
    if (at == std::string_view::npos) return {};
    at = line.find(kOpen, at + kTag.size());
    if (at == std::string_view::npos) return {};
    at = line.find(kOpen, at + kOpen.size());
    if (at == std::string_view::npos) return {};
    at += kOpen.size();
    const std::size_t end = line.find(kClose, at);
    if (end == std::string_view::npos) return {};
    return std::string(line.substr(at, end - at));
}

std::vector<Sdf25kSheet> scan_sdf25k_folder(const std::filesystem::path& folder, Host& host) {
    std::vector<Sdf25kSheet> sheets;
    scan_one_folder(folder, host, sheets);
    for (const auto& sub : list_folders(folder))
        if (sub.filename().string().rfind('.', 0) != 0) scan_one_folder(sub, host, sheets);
    return sheets;
}

}  // namespace grivlet
