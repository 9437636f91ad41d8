// The 1:25,000 spatial data framework, JPGIS edition, as a DataSet: the folder
// scan with its list columns, geographic JGD2000, and the run through the
// JPGIS feature conversion with this data set's rules.
#pragma once

#include <memory>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/xml/jpgis_driver.h"
#include "convert/xml/sdf25k_scan.h"

namespace grivlet::xml {

// Where this data set differs from the common conversion: a road or railway
// section gives one record per route number and name (route numbers the
// outer loop, names the inner one), all with the same geometry.
class Sdf25kRules : public JpgisRules {
public:
    int record_count(const LayerDef& layer, XmlNode feature) override;
    void field_values(const LayerDef& layer, XmlNode feature, int record, ShapeField* fields) override;

private:
    // The 名称 and 国道番号 children of feature, gathered anew for every call
    // (a feature's nodes live only while the driver holds it).
    void collect(XmlNode feature);
    std::vector<XmlNode> names_, numbers_;
};

// Settings of the run: dataset "/sdf25k:GI/dataset", references by `id` over
// the whole document, points inline or referenced.
const JpgisSettings& sdf25k_settings();

class Sdf25kDataSet : public DataSet {
public:
    // None: "数値地図が見つかりません。正しいフォルダーを選択してください。\n\n
    // 数値地図CD内のZIPファイルを解凍したフォルダーを指定してください。".
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    // "ﾌｧｲﾙ名", "図名", "座標系" (always empty) and the hidden position "%06d".
    std::vector<SheetRow> sheet_rows() const override;
    // Geographic JGD2000.
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

private:
    std::vector<XmlSheet> sheets_;
};

std::unique_ptr<DataSet> make_sdf25k_dataset();

}  // namespace grivlet::xml
