// The first XML edition of the 1:25,000 spatial data framework map: files in
// CP932 (declared "Shift_JIS"), no namespaces, romanised element names in one
// of two spellings chosen by the issue date, geometry inline. Seventeen layers
// of points, lines and tables; features under GI/dataset and directly under GI.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/xml/inline_driver.h"
#include "convert/xml/xml_scan.h"

namespace grivlet::xml {

// The layer table of an issue: after = true for June 2002 and later.
const std::vector<LayerDef>& framework25000a_layers(bool after);
const InlineSettings& framework25000a_settings(bool after);

// From one head line (program text): the map name of a title line, the
// coordinate system id of an SC_CRS line. False when the line holds none.
bool framework25000a_title(const std::string& line, std::string& title);
bool framework25000a_crs(const std::string& line, std::string& crs);

// Scans folder into sheets (zone = coordinate system id); none: the notice and false.
bool scan_framework25000a(const std::filesystem::path& folder, Host& host, std::vector<XmlSheet>& sheets);

// One record per name (Namae), and in line layers per route number
// (KokudoBango) and name, the route number outer.
class Framework25000aRules : public JpgisRules {
public:
    int record_count(const LayerDef& layer, XmlNode feature) override;
    void field_values(const LayerDef& layer, XmlNode feature, int record, ShapeField* fields) override;
};

class Framework25000aDataSet : public DataSet {
public:
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    std::vector<SheetRow> sheet_rows() const override;
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

private:
    std::vector<XmlSheet> sheets_;
};

std::unique_ptr<DataSet> make_framework25000a_dataset();

}  // namespace grivlet::xml
