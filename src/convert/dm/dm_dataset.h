// The DM data set as the converter dialog and grivlet-cli see it: the folder
// scan with its sheet and item tables, and the conversion.
//
// Layers of a ConvertRequest are the items, in item-list order (ascending by
// the code text "%02d" of layer x 100 + type, as the item list sorts); the
// attribute field of each item is kept here (set_attribute) because a request
// carries only the tick and the name of a layer.
#pragma once

#include <memory>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/dm/dm_driver.h"
#include "convert/dm/dm_format.h"

namespace grivlet::dm {

// Option groups of the dialog, in catalogue order: the zone combo (index 0 =
// zone 1) and the datum combo (0 日本測地系, 1 世界測地系).
constexpr int kZoneOption = 0;
constexpr int kDatumOption = 1;

// "ＤＭデータが見つかりません。正しいフォルダーを選択してください。" (program text)
std::string no_data_text();

class DmDataSet;
// The registry's factory.
std::unique_ptr<DataSet> make_dm_dataset();

class DmDataSet : public DataSet {
public:
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    std::vector<SheetRow> sheet_rows() const override;
    // (zone combo index + 1), + 2000 when the datum combo shows 世界測地系.
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

    const std::vector<DmSheet>& sheets() const { return sheets_; }
    // The items in item-list order.
    const std::vector<DmItem>& items() const { return items_; }
    void set_attribute(std::size_t item, bool on, const std::string& field_name);

    // The sheet of a list row (by its hidden index column), or nullptr.
    const DmSheet* sheet_of(const SheetRow& row) const;
    // What run() would hand the driver for request.
    RunInput run_input(const ConvertRequest& request) const;

private:
    std::vector<DmSheet> sheets_;
    std::vector<DmItem> items_;
};

}  // namespace grivlet::dm
