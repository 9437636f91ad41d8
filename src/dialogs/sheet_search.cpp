/*
 * Finds the sheet rows that contain a text and moves them to the target list. The search button of
 * the dialog decides the column, rows_containing() collects the matching indices, and the dialog's
 * own add() does the move.
 */
#include "dialogs/sheet_search.h"

#include "dialogs/converter_dialog.h"

namespace grivlet {

int search_column(const DialogSpec& def) {
    for (const ButtonSpec& b : def.buttons) {
        if (b.id != 1066 || !b.enabled) continue;
        std::string heading;
        if (b.caption == "市区町村検索") heading = "市区町村名";
        if (b.caption == "図名検索") heading = "図名";
        // Any other caption ends the search for a column at once.
        if (heading.empty()) return -1;
        for (std::size_t i = 0; i < def.columns.size(); ++i)
            if (def.columns[i].heading == heading) return static_cast<int>(i);
    }
    return -1;
}

std::vector<int> rows_containing(const std::vector<SheetRow>& rows, int column,
                                 const std::string& text) {
    std::vector<int> out;
    // A dialog without a searchable column arrives here as -1 and matches nothing, even for an
    // empty text.
    if (column < 0) return out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& cells = rows[i].cells;
        if (static_cast<std::size_t>(column) >= cells.size()) continue;
        if (cells[static_cast<std::size_t>(column)].find(text) != std::string::npos)
            out.push_back(static_cast<int>(i));
    }
    return out;
}

int search_and_add(ConverterDialog& dialog, const std::string& text) {
    const std::vector<int> rows =
        rows_containing(dialog.data_rows(), search_column(dialog.def()), text);
    // Without a match add() is not called at all.
    if (!rows.empty()) dialog.add(rows);
    return static_cast<int>(rows.size());
}

}  // namespace grivlet
