// The 1:2,500 spatial data framework (text edition) as a DataSet: the folder
// scan with its list columns, the zone code of the scan, and the run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "convert/common/dataset.h"

namespace grivlet {

struct Dm2500ListedSheet {
    std::string name;   // sub-folder name (program text)
    std::string names;  // municipality names joined with " , "
    double box[4] = {0, 0, 0, 0};
};

class Dm2500DataSet : public DataSet {
public:
    // The zone: the first two digits of the first sub-folder holding
    // gyousei/si_tyo.atr that give a zone 1..19. The sheets: the sub-folders
    // named after the zone whose si_tyo.atr header has that zone and the datum
    // of the first one read. None: "数値地図が見つかりません。正しいフォルダーを選択してください。".
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    // "ﾌｫﾙﾀﾞ名", "市区町村名", "座標".
    std::vector<SheetRow> sheet_rows() const override;
    // The zone on the Tokyo datum (datum code 1), else the zone + 2000.
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

    const std::vector<Dm2500ListedSheet>& sheets() const { return sheets_; }
    int zone() const { return zone_; }
    int datum() const { return datum_; }

private:
    std::vector<Dm2500ListedSheet> sheets_;
    int zone_ = 0;
    int datum_ = 0;
};

std::unique_ptr<DataSet> make_dm2500_dataset();

}  // namespace grivlet
