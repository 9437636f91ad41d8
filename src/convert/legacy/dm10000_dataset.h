// The 1:10,000 general map as a DataSet: the folder scan with its list
// columns, the zone of the scan, and the run.
#pragma once

#include <memory>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/legacy/dm10000_job.h"

namespace grivlet {

class Dm10000DataSet : public DataSet {
public:
    // Every file of folder whose first line starts with "M" and holds "10000" at
    // (30, 5) is a sheet. None: "数値地図が見つかりません。正しいフォルダーを選択してください。".
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    // "図葉番号", "図葉名", "座標", and the hidden position "%06d".
    std::vector<SheetRow> sheet_rows() const override;
    // The zone number (75, 2) of line 2 of the last listed sheet.
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

    const std::vector<Dm10000Sheet>& sheets() const { return sheets_; }

private:
    std::vector<Dm10000Sheet> sheets_;
    int zone_ = 0;
};

std::unique_ptr<DataSet> make_dm10000_dataset();

}  // namespace grivlet
