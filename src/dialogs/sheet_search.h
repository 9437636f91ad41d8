// The text search of the sheet list (button 1066 "市区町村検索" / "図名検索"):
// the rows of the data list whose searched column holds the entered text move
// to the target list as 追加 moves them.
#pragma once

#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "dialogs/catalogue.h"

namespace grivlet {

class ConverterDialog;

// The column the dialog's search button searches: "市区町村検索" the column
// "市区町村名", "図名検索" the column "図名". -1 when the dialog has no enabled
// search of that kind.
int search_column(const DialogSpec& def);

// Indices of the rows whose cell in column holds text as a byte-wise
// substring (program text), in list order. An empty text matches every row.
std::vector<int> rows_containing(const std::vector<SheetRow>& rows, int column,
                                 const std::string& text);

// Moves the matching rows of the data list to the target list (as 追加).
// Returns the number of rows that matched.
int search_and_add(ConverterDialog& dialog, const std::string& text);

}  // namespace grivlet
