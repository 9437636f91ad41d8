// The 1:25,000 administrative boundaries and coastlines in their JPGIS edition
// (prefix acj): folder scan, layer table and DataSet. One file covers one map
// area in geographic coordinates (JGD2000); references resolve through one
// index over the children of the dataset element.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/xml/jpgis_driver.h"
#include "convert/xml/xml_scan.h"

namespace grivlet::xml {

// The seven rows: boundary lines, coastlines, administrative areas and their
// points, water boundaries, water areas and their points.
const std::vector<LayerDef>& boundary25000x_layers();
const JpgisSettings& boundary25000x_settings();

// The map name of a title line (program text): the text between the second
// "（" and the next "）" after "<jps:CI_Citation.title>数値地図25000（行政界・海岸線）".
// False when the line holds no such title.
bool boundary25000x_title(const std::string& line, std::string& title);

// Scans folder into sheets; none: the notice and false.
bool scan_boundary25000x(const std::filesystem::path& folder, Host& host, std::vector<XmlSheet>& sheets);

class Boundary25000xDataSet : public DataSet {
public:
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    std::vector<SheetRow> sheet_rows() const override;
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

    const std::vector<XmlSheet>& sheets() const { return sheets_; }

private:
    std::vector<XmlSheet> sheets_;
};

std::unique_ptr<DataSet> make_boundary25000x_dataset();

}  // namespace grivlet::xml
