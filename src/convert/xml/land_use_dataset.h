// The 1:5,000 land use map, XML editions (id "5000tx", dialog Cs25000t1Dlg):
// one polygon layer of land-use areas in a JGD2000 plane zone. The edition of
// the first sheet of the conversion list decides table and reader:
//   edition 1: lu:LUSurface with inline short-encoded surfaces (ID, LUNAME);
//   edition 2: a JPGIS discrete coverage (ID, CODE), converted by the JPGIS
//     feature conversion.
// A file of the other edition is logged and left out (sheet_run.h).
#pragma once

#include <memory>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/xml/jpgis_driver.h"
#include "convert/xml/xml_scan.h"

namespace grivlet {

// The edition 2 layer table and settings.
const xml::JpgisSettings& land_use_settings();

class LandUseDataSet : public DataSet {
public:
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    std::vector<SheetRow> sheet_rows() const override;
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

private:
    std::vector<xml::XmlSheet> sheets_;
};

std::unique_ptr<DataSet> make_land_use_dataset();

}  // namespace grivlet
