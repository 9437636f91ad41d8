// The pick list 市区町村選択 of the 10 m land-use dialog (CAddSelDlg): the
// municipalities of the scanned area are offered; the sheets of the data list
// whose rectangle meets the rectangle of a chosen municipality move to the
// target list as 追加 moves them.
//
// The municipality table is data: resources/municipalities_10m.tsv, built into
// the program. A file of the same format named municipalities_10m.tsv beside
// the settings file replaces it. A row whose rectangle is not known is listed
// but cannot be chosen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/mesh/mesh_geometry.h"
#include "platform/host.h"

namespace grivlet {

class ConverterDialog;

// A rectangle in metres of the area's plane zone: west and east are eastings,
// south and north northings (the order of the sheets' "座標" column).
using PlaneBox = mesh::Rect;

struct Municipality {
    char area = 0;  // 'S', 'K' or 'C'
    int code = 0;   // five-digit JIS municipality code
    std::string name;  // program text: prefecture, city or county, ward, town or city joined
    std::optional<PlaneBox> box;  // nullopt: not known (the row cannot be chosen)
};

// Reads a table in the format of resources/municipalities_10m.tsv (UTF-8, one
// row per line, tab-separated: area, code, prefecture, city or county, ward,
// town or city, then west, south, east, north or four empty fields; lines
// starting with '#' and empty lines are skipped). nullopt on the first line
// that does not read; *bad_line then holds its number (1-based).
std::optional<std::vector<Municipality>> parse_municipality_table(std::string_view utf8, int* bad_line);

// The table built into the program (resources/municipalities_10m.tsv).
std::string_view builtin_municipality_table();
// Where a user's fuller table goes: municipalities_10m.tsv beside the settings file.
std::filesystem::path user_municipality_table_path();
// The table in use: the user's file when it exists, else the built-in one. A
// user's file that cannot be read is named in a message box and the built-in
// table stands.
std::vector<Municipality> load_municipality_table(Host& host);

// The rows of one area, in table order.
std::vector<Municipality> municipalities_of_area(const std::vector<Municipality>& table, char area);

// Whether the rectangles of a sheet and a municipality overlap; rectangles
// that only touch on an edge or a corner count.
bool boxes_meet(const PlaneBox& sheet, const PlaneBox& municipality);

// The rectangle of a "座標" cell ("%.0lf , %.0lf  %.0lf , %.0lf" of west,
// south, east, north), read with the pattern "%lf , %lf %lf , %lf".
std::optional<PlaneBox> parse_coordinate_cell(const std::string& cell);

// The pick list's model.
class CAddSelDlg {
public:
    CAddSelDlg(Host& host, std::vector<Municipality> rows);

    // Rows as listed (the table order of the area).
    const std::vector<Municipality>& rows() const { return rows_; }
    // Column "コード": "%05d".
    static std::string code_text(int code);
    // False for a row whose rectangle is not known.
    bool choosable(int row) const;

    // OK with the selected rows (list indices). Rows that cannot be chosen are
    // passed over; when none remains, "追加する市区町村を選択してください" is
    // shown and false returned (the pick list stays open). Otherwise the codes
    // of the chosen rows, in list order, are kept and true returned.
    bool ok(const std::vector<int>& selection);
    const std::vector<int>& chosen_codes() const { return chosen_; }

private:
    Host& host_;
    std::vector<Municipality> rows_;
    std::vector<int> chosen_;
};

// The area letter of the 10 m land-use dialog's last scan; 0 for any other
// dialog or before a scan.
char pick_list_area(const ConverterDialog& dialog);

// For each code in order: the rows of the data list whose "座標" rectangle
// meets the municipality's move to the target list (as 追加). Codes without a
// row or a rectangle move nothing. Returns the number of rows moved.
int add_municipality_sheets(ConverterDialog& dialog, const std::vector<Municipality>& area_rows,
                            const std::vector<int>& codes);

}  // namespace grivlet
