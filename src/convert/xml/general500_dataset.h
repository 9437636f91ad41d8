// The 1:5,000,000 general map: XML files (UTF-8) with the root GI and one
// dataset element whose children are the features of fourteen kinds, each
// with its geometry inline. Geographic coordinates on JGD2000.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/xml/inline_driver.h"
#include "convert/xml/xml_scan.h"

namespace grivlet::xml {

const std::vector<LayerDef>& general500_layers();
const InlineSettings& general500_settings();

// The longest prefix of text that ends on a whole UTF-8 character (a block
// cut off inside a character loses that character only).
std::string_view whole_utf8_prefix(std::string_view text);

// The map name from the head of a file (its first 4,000 bytes, UTF-8): the
// text of the title element that starts with "数値地図500万", as program text
// cut to 63 bytes. False when the head is not XML or holds no such title.
bool general500_title(std::string_view head, std::string& title);

// Scans folder into sheets; none: the notice and false.
bool scan_general500(const std::filesystem::path& folder, Host& host, std::vector<XmlSheet>& sheets);

class General500DataSet : public DataSet {
public:
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    std::vector<SheetRow> sheet_rows() const override;
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

private:
    std::vector<XmlSheet> sheets_;
};

std::unique_ptr<DataSet> make_general500_dataset();

}  // namespace grivlet::xml
