// The 1:25,000 land condition map, XML editions (id "25000tx", dialog
// Cs25000t2Dlg). The edition of the first sheet of the conversion list decides
// the layer table:
//   edition 1 (JPGIS): 1 landform lines, 2 contours, 3 landform areas (a
//     discrete coverage), converted by the JPGIS feature conversion;
//   edition 2 (GML coverage): only 3, the areas with name and code.
// A file of the other edition is logged and left out (sheet_run.h).
#pragma once

#include <memory>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/xml/jpgis_driver.h"
#include "convert/xml/xml_scan.h"

namespace grivlet {

// The edition 1 layer table and settings.
const xml::JpgisSettings& land_condition_settings();

class LandConditionDataSet : public DataSet {
public:
    static constexpr int kLayers = 3;

    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    std::vector<SheetRow> sheet_rows() const override;
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

private:
    std::vector<xml::XmlSheet> sheets_;
};

std::unique_ptr<DataSet> make_land_condition_dataset();

}  // namespace grivlet
