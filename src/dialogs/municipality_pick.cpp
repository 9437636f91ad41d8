/*
 * Reads a table of municipalities with their rectangles, lets the user pick some of them, and
 * moves the sheets that overlap the picks to the target list. Table text passes through the line
 * loop, read_row() and the field readers, and one bad line rejects the whole table. The rows of
 * one area feed CAddSelDlg, whose ok() turns list indices into codes; add_municipality_sheets()
 * then turns codes back into rectangles and compares them with the coordinate cells of the
 * dialog's data rows.
 */
#include "dialogs/municipality_pick.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "convert/mesh/mesh_datasets.h"
#include "dialogs/converter_dialog.h"
#include "platform/cp932.h"
#include "platform/settings_store.h"

namespace grivlet {
namespace {

// Keeps empty fields, so n tabs always give n + 1 fields and a row without a rectangle still has
// its four empty ones. The views point into line, whose text must outlive them.
std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// A finite decimal number filling the whole field.
std::optional<double> read_number(std::string_view field) {
    if (field.empty() || field.size() > 40) return std::nullopt;
    // strtod needs a terminating null, which a view into the middle of a line does not have.
    const std::string s(field);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Rejects trailing text such as "12x", and also "nan", "inf" and numbers too large for a
    // double, which strtod itself would accept or turn into infinity.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A code of one to five digits, not 0 (0 ends the table in the data set's own files).
std::optional<int> read_code(std::string_view field) {
    // Five digits keep the value at 99999 or less, so the sum below cannot overflow. Leading zeros
    // are dropped: "01100" gives 1100, and code_text() puts them back.
    if (field.empty() || field.size() > 5) return std::nullopt;
    int v = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v == 0) return std::nullopt;
    return v;
}

std::optional<Municipality> read_row(std::string_view line) {
    const auto f = split_tabs(line);
    if (f.size() != 9) return std::nullopt;
    Municipality m;
    if (f[0] != "S" && f[0] != "K" && f[0] != "C") return std::nullopt;
    m.area = f[0][0];
    const auto code = read_code(f[1]);
    // The prefecture and the last name part are required; the middle part, f[3], may be empty
    // because not every place has one to join.
    if (!code || f[2].empty() || f[4].empty()) return std::nullopt;
    m.code = *code;
    m.name = utf8_to_cp932(std::string(f[2]) + std::string(f[3]) + std::string(f[4]));
    // A rectangle is all or nothing. If only some of the four fields are empty, read_number()
    // fails on those and the row is refused.
    const bool no_box = f[5].empty() && f[6].empty() && f[7].empty() && f[8].empty();
    if (no_box) return m;
    const auto w = read_number(f[5]), s = read_number(f[6]), e = read_number(f[7]), n = read_number(f[8]);
    // West may equal east and south may equal north, but reversed edges are refused, since
    // boxes_meet() relies on their order.
    if (!w || !s || !e || !n || *w > *e || *s > *n) return std::nullopt;
    m.box = PlaneBox{*w, *s, *e, *n};
    return m;
}

// Binary mode hands over the bytes unchanged, line ends included; parse_municipality_table()
// strips the carriage returns itself.
std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

int coordinate_column(const ConverterDialog& dialog) {
    const auto& columns = dialog.def().columns;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].heading == "座標") return static_cast<int>(i);
    return -1;
}

}  // namespace

std::optional<std::vector<Municipality>> parse_municipality_table(std::string_view utf8, int* bad_line) {
    std::vector<Municipality> rows;
    int number = 0;
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view line = utf8.substr(start, end - start);
        // After a last line without a newline, end is the text size, so start passes it and the
        // loop stops.
        start = end + 1;
        // Counted before comments and blank lines are skipped, so the number reported matches the
        // line in a text editor.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        auto row = read_row(line);
        if (!row) {
            if (bad_line) *bad_line = number;
            return std::nullopt;
        }
        rows.push_back(std::move(*row));
    }
    return rows;
}

std::filesystem::path user_municipality_table_path() {
    return SettingsStore::user().file().parent_path() / "municipalities_10m.tsv";
}

std::vector<Municipality> load_municipality_table(Host& host) {
    const std::filesystem::path user = user_municipality_table_path();
    std::error_code ec;
    // With ec given, exists() does not throw; if the check fails, the built-in table is used
    // without a message.
    if (std::filesystem::exists(user, ec)) {
        int bad_line = 0;
        const auto bytes = read_whole_file(user);
        auto table = bytes ? parse_municipality_table(*bytes, &bad_line) : std::nullopt;
        if (table) return std::move(*table);
        std::string text = J("市区町村の表 ") + path_to_text(user);
        // bad_line is still 0 when the file could not be read at all, and the message then names
        // no line.
        if (bad_line > 0)
            text += J(" の ") + std::to_string(bad_line) + J(" 行目が読めません。組み込みの表を使います。");
        else
            text += J(" が読めません。組み込みの表を使います。");
        host.message_box(text);
    }
    // The built-in table is read by the tests; it always parses.
    return parse_municipality_table(builtin_municipality_table(), nullptr).value_or(std::vector<Municipality>{});
}

std::vector<Municipality> municipalities_of_area(const std::vector<Municipality>& table, char area) {
    std::vector<Municipality> out;
    for (const auto& m : table)
        if (m.area == area) out.push_back(m);
    return out;
}

// Two rectangles overlap when their ranges overlap on both axes. Sheets of 0 to 10 and 10 to 20
// east both meet a box that starts at 10, because equal edges count.
bool boxes_meet(const PlaneBox& sheet, const PlaneBox& m) {
    return sheet.east >= m.west && sheet.north >= m.south && m.east >= sheet.west && m.north >= sheet.south;
}

std::optional<PlaneBox> parse_coordinate_cell(const std::string& cell) {
    PlaneBox b;
    // A space in the pattern matches any run of white space, even none, so the two blanks in "0 ,
    // 0  400 , 300" are no obstacle. Fewer than four numbers give nullopt.
    if (std::sscanf(cell.c_str(), "%lf , %lf %lf , %lf", &b.west, &b.south, &b.east, &b.north) != 4)
        return std::nullopt;
    return b;
}

// ---- CAddSelDlg ---------------------------------------------------------------------

CAddSelDlg::CAddSelDlg(Host& host, std::vector<Municipality> rows) : host_(host), rows_(std::move(rows)) {}

std::string CAddSelDlg::code_text(int code) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", code);
    return text;
}

bool CAddSelDlg::choosable(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size() &&
           rows_[static_cast<std::size_t>(row)].box.has_value();
}

bool CAddSelDlg::ok(const std::vector<int>& selection) {
    // Flags per row remove duplicates and restore list order: a selection of 4, 1, 4 yields the
    // codes of rows 1 and 4, once each.
    std::vector<bool> picked(rows_.size(), false);
    for (const int i : selection)
        if (choosable(i)) picked[static_cast<std::size_t>(i)] = true;
    std::vector<int> codes;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (picked[i]) codes.push_back(rows_[i].code);
    if (codes.empty()) {
        host_.message_box(J("追加する市区町村を選択してください"));
        return false;
    }
    // Reached only with at least one code; a refused OK leaves the earlier choice as it was.
    chosen_ = std::move(codes);
    return true;
}

// ---- the 10 m land-use dialog --------------------------------------------------------

char pick_list_area(const ConverterDialog& dialog) {
    const auto* landuse = dynamic_cast<const Landuse10mDataSet*>(&dialog.data_set());
    return landuse && landuse->area() ? landuse->area()->letter : 0;
}

int add_municipality_sheets(ConverterDialog& dialog, const std::vector<Municipality>& area_rows,
                            const std::vector<int>& codes) {
    const int column = coordinate_column(dialog);
    if (column < 0) return 0;
    int moved = 0;
    for (const int code : codes) {
        const Municipality* m = nullptr;
        for (const auto& row : area_rows)
            if (row.code == code) {
                m = &row;
                break;
            }
        if (!m || !m->box) continue;
        std::vector<int> meeting;
        // Searched afresh for each code, because the add() for an earlier code changes the data
        // list and with it the row indices. A sheet that meets two chosen municipalities therefore
        // goes with the first.
        const auto& rows = dialog.data_rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& cells = rows[i].cells;
            if (static_cast<std::size_t>(column) >= cells.size()) continue;
            const auto box = parse_coordinate_cell(cells[static_cast<std::size_t>(column)]);
            if (box && boxes_meet(*box, *m->box)) meeting.push_back(static_cast<int>(i));
        }
        if (meeting.empty()) continue;
        // Called once after the scan of the rows, since moving rows inside that loop would shift
        // the indices already collected.
        dialog.add(meeting);
        moved += static_cast<int>(meeting.size());
    }
    return moved;
}

}  // namespace grivlet
