#include "convert/xml/land_use_scan.h"

#include <cstdio>

#include "convert/xml/head_text.h"
#include "convert/xml/xml_scan.h"
#include "platform/cp932.h"

namespace grivlet {

namespace {

constexpr std::size_t kMaxHeadLines = 200;  // lines read after the first one

}  // namespace

bool read_land_use_head(const std::filesystem::path& file, LandUseSheet& sheet) {
    bool named = false, zoned = false;
    int edition = 0;
    std::string area, zone;
    const bool head = xml::read_head_lines(file, kMaxHeadLines, [&](const std::string& line) {
        if (!named) {
            named = text_after(line, "<lu:LandUseDS.areaOfSurvey>", 27,
                               "</lu:LandUseDS.areaOfSurvey>", area);
            if (!named && text_after(line, "<areacode>", 10, "</areacode>", area)) {
                named = true;
                edition = 1;
            }
        }
        if (!zoned) {
            zoned = text_after(line, "<jps:RS_Identifier.code>JGD2000", 24, "(X,", zone) ||
                    text_after(line, "<jps:code>JGD2000", 10, "(X,", zone);
        }
        return true;
    });
    if (!head || !named) return false;
    sheet.name = path_to_text(file.filename());
    sheet.path = file;
    sheet.area_name = std::move(area);
    sheet.zone_text = std::move(zone);
    sheet.edition = edition;
    return true;
}

bool scan_land_use_folder(const std::filesystem::path& folder, Host& host,
                          std::vector<LandUseSheet>& sheets) {
    sheets.clear();
    for (const auto& file : xml::list_xml_files(folder)) {
        LandUseSheet sheet;
        if (read_land_use_head(file, sheet))
            sheets.push_back(std::move(sheet));
        else
            host.skipped(file, "not a sheet of the land use map");
    }
    if (sheets.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                           "数値地図5000(土地利用)地理情報標準対応CDのdataフォルダー内のLZHファイルを"
                           "解凍したフォルダーを指定してください。"));
        return false;
    }
    return true;
}

SheetRow land_use_row(const LandUseSheet& sheet, int position) {
    char index[16];
    std::snprintf(index, sizeof index, "%06d", position);
    return SheetRow{{sheet.name, sheet.area_name, sheet.zone_text, index}};
}

int land_use_zone_code(std::string_view zone_text) {
    std::string_view rest = zone_text.size() > 9 ? zone_text.substr(9) : std::string_view();
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    int zone = 0;
    for (char c : rest) {
        if (c < '0' || c > '9' || zone > 100000) break;
        zone = zone * 10 + (c - '0');
    }
    return 2000 + zone;
}

}  // namespace grivlet
