// The 1:2,500 framework map in its XML edition: folder scan (area name and
// plane zone from the first lines of each file) and DataSet.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/xml/xml_scan.h"

namespace grivlet::xml {

// Area name and zone text (program text) of a file's first lines; false when
// either is missing or the file does not begin as XML.
bool dm2500a_sheet(const std::filesystem::path& file, XmlSheet& sheet);

// Scans folder into sheets; none: the notice and false.
bool scan_dm2500a(const std::filesystem::path& folder, Host& host, std::vector<XmlSheet>& sheets);

class Dm2500aDataSet : public DataSet {
public:
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    std::vector<SheetRow> sheet_rows() const override;
    // 2000 + the zone of the first chosen sheet.
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

private:
    std::vector<XmlSheet> sheets_;
};

std::unique_ptr<DataSet> make_dm2500a_dataset();

}  // namespace grivlet::xml
