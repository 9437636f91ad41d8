/*
 * Keeps the sheets and items of the last folder scan and turns a dialog request into the driver's
 * input. scan_folder() fills both tables; the other methods read them, so it has to run first.
 * Requests refer to items by position in the sorted list and to sheets by the index text in a row,
 * which ties both to the scan that produced them.
 */
#include "convert/dm/dm_dataset.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/file_lookup.h"

namespace grivlet::dm {

std::string no_data_text() {
    return J("ＤＭデータが見つかりません。正しいフォルダーを選択してください。");
}

std::unique_ptr<DataSet> make_dm_dataset() { return std::make_unique<DmDataSet>(); }

bool DmDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    DmScan scan = dm::scan_folder(folder);
    // Reported before the empty check, so the reasons also reach the host when no sheet is left.
    for (const PassedOver& p : scan.passed_over) host.skipped(p.file, p.reason);
    sheets_ = std::move(scan.sheets);
    items_ = std::move(scan.items);
    // The item list sorts ascending by its code column.
    std::stable_sort(items_.begin(), items_.end(), [](const DmItem& a, const DmItem& b) {
        // The comparison is on text, not on numbers: code 501 sorts after 1101 because '5' is
        // greater than '1'. Request layers are matched by position in this order.
        return item_code_text(a) < item_code_text(b);
    });
    if (sheets_.empty()) {
        host.message_box(no_data_text());
        return false;
    }
    return true;
}

std::vector<SheetRow> DmDataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    rows.reserve(sheets_.size());
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        rows.push_back(SheetRow{sheet_cells(sheets_[i], static_cast<int>(i))});
    return rows;
}

int DmDataSet::zone_code(const ConvertRequest& request) const {
    const auto option = [&](int group) {
        return static_cast<std::size_t>(group) < request.options.size()
                   ? request.options[static_cast<std::size_t>(group)]
                   : 0;
    };
    // Zone index 8 with datum index 1 gives 8 + 1 + 2000 = 2009. A group absent from the request
    // counts as index 0, so an empty option list gives zone 1.
    return option(kZoneOption) + 1 + (option(kDatumOption) == 1 ? 2000 : 0);
}

void DmDataSet::set_attribute(std::size_t item, bool on, const std::string& field_name) {
    if (item >= items_.size()) return;
    items_[item].has_attribute = on;
    items_[item].attribute = on ? field_name : std::string();
}

const DmSheet* DmDataSet::sheet_of(const SheetRow& row) const {
    if (row.cells.size() >= 5) {
        const std::string& idx = row.cells[4];
        // The digit check keeps other text away from to_int. "000012" leads to sheets_[12]; an
        // index past the end falls through to the sheet number, where the first of several equal
        // numbers wins.
        if (!idx.empty() && std::all_of(idx.begin(), idx.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const std::size_t i = static_cast<std::size_t>(to_int(idx));
            if (i < sheets_.size()) return &sheets_[i];
        }
    }
    if (row.cells.empty()) return nullptr;
    for (const DmSheet& s : sheets_)
        if (s.number == row.cells[0]) return &s;
    return nullptr;
}

RunInput DmDataSet::run_input(const ConvertRequest& request) const {
    RunInput input;
    for (const SheetRow& row : request.sheets)
        if (const DmSheet* s = sheet_of(row)) input.sheets.push_back(*s);
    // A request without layer choices comes from a front end that does not
    // know the items: every item is converted under its own name.
    const bool all = request.layer_on.empty();
    // With choices given, items beyond the end of layer_on count as not ticked.
    for (std::size_t i = 0; i < items_.size() && (all || i < request.layer_on.size()); ++i) {
        if (!all && !request.layer_on[i]) continue;
        // Works on a copy, so the tick and the request's name do not change the table. An item
        // without a name in the request keeps its own.
        DmItem item = items_[i];
        item.selected = true;
        if (i < request.layer_names.size()) item.name = request.layer_names[i];
        input.items.push_back(std::move(item));
    }
    input.output_folder = request.output_folder;
    input.zone = request.zone;
    return input;
}

bool DmDataSet::run(const ConvertRequest& request, Host& host) {
    return run_conversion(run_input(request), host);
}

}  // namespace grivlet::dm
