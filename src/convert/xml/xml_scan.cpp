/*
 * Finds the XML files of a folder, reads their first lines and turns the accepted ones into sheets
 * for the dialogs' lists. A sheet's position in the scan's table travels as the last cell of its
 * list row, and xml_chosen_sheets reads it back when the user's choice is converted. The table
 * must therefore keep its order between the two.
 */
#include "convert/xml/xml_scan.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "convert/common/line_reader.h"
#include "convert/common/sheet_pipeline.h"
#include "platform/cp932.h"
#include "platform/file_lookup.h"
#include "writers/output_options.h"

namespace grivlet::xml {

std::vector<std::filesystem::path> list_xml_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files = list_ci(folder, "*.xml");
    for (const auto& sub : list_folders(folder)) {
        if (sub.filename().string().starts_with(".")) continue;
        // Appended without sorting the whole again: the folder's own "b.xml" stays ahead of
        // "a.xml" in a sub-folder.
        for (auto& f : list_ci(sub, "*.xml")) files.push_back(std::move(f));
    }
    return files;
}

bool read_head_lines(const std::filesystem::path& file, std::size_t max_more,
                     const std::function<bool(const std::string& line)>& line) {
    // A document written on one line comes in pieces: a scan's memory stays
    // bounded (the line count then counts pieces).
    LineReader reader(LineRules{.max_line = std::size_t{64} << 10});
    if (!reader.open(file)) return false;
    std::string_view raw;
    if (!reader.next(raw)) return false;
    if (utf8_to_cp932(raw).find("xml version") == std::string::npos) return false;
    // The first line is already used up and is not handed on, so max_more counts from the second.
    // The result stays true however early the lines end.
    for (std::size_t i = 0; i < max_more && reader.next(raw); ++i)
        if (!line(utf8_to_cp932(raw))) break;
    return true;
}

std::vector<XmlSheet> scan_sheet_heads(const std::vector<std::filesystem::path>& files, Host& host,
                                       const ReadSheetHead& read) {
    struct Head {
        XmlSheet sheet;
        const char* skipped = nullptr;
    };
    std::vector<XmlSheet> sheets;
    // Every file costs about the same: only its head is read.
    const std::vector<std::uint64_t> weights(files.size(), 1);
    run_sheets_in_groups<Head>(
        weights, effective_jobs(output_options()),
        [&](std::size_t i) {
            Head h;
            // Runs on several threads, so it writes to its own Head only; sheets and host are left
            // to the second function.
            h.skipped = read(files[i], h.sheet);
            return h;
        },
        [&](std::size_t i, Head& h) {
            if (h.skipped)
                host.skipped(files[i], h.skipped);
            else
                sheets.push_back(std::move(h.sheet));
            return true;
        });
    return sheets;
}

std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from) {
    for (std::size_t i = from; i < text.size();) {
        if (text.substr(i, needle.size()) == needle) return i;
        // The second byte of a two-byte character can equal an ASCII byte: "表" is 95 5C in CP932.
        // Stepping over both keeps a search for a backslash from stopping inside it.
        i += is_lead_byte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    }
    return std::string_view::npos;
}

SheetRow xml_sheet_row(std::vector<std::string> cells, std::size_t position) {
    char index[32];
    // Position 12 becomes "000012".
    std::snprintf(index, sizeof index, "%06zu", position);
    cells.emplace_back(index);
    return SheetRow{std::move(cells)};
}

std::vector<XmlSheet> xml_chosen_sheets(const std::vector<XmlSheet>& table, const std::vector<SheetRow>& rows) {
    std::vector<XmlSheet> chosen;
    for (const SheetRow& row : rows) {
        if (row.cells.empty()) continue;
        const std::string& cell = row.cells.back();
        std::size_t position = 0;
        const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), position);
        // The whole cell must be a number within the table: "000012" gives 12, while "12a" or an
        // empty cell is passed over.
        if (r.ec != std::errc() || r.ptr != cell.data() + cell.size() || position >= table.size()) continue;
        chosen.push_back(table[position]);
    }
    return chosen;
}

}  // namespace grivlet::xml
