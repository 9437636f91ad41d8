/*
 * Reads area name, zone text and edition from the head of each land use file, and later turns the
 * zone text into a zone code. Name and zone are searched for independently, as either may come
 * first, and the first hit for each is kept. A file without a zone is still a sheet; one without
 * an area name is not.
 */
#include "convert/xml/land_use_scan.h"

#include "convert/xml/head_text.h"
#include "convert/xml/sheet_run.h"
#include "platform/cp932.h"

namespace grivlet {

namespace {

constexpr std::size_t kMaxHeadLines = 200;  // lines read after the first one

}  // namespace

bool read_land_use_head(const std::filesystem::path& file, xml::XmlSheet& sheet) {
    bool named = false, zoned = false;
    int edition = 0;
    std::string area, zone;
    const bool head = xml::read_head_lines(file, kMaxHeadLines, [&](const std::string& line) {
        if (!named) {
            named = text_after(line, "<lu:LandUseDS.areaOfSurvey>", 27,
                               "</lu:LandUseDS.areaOfSurvey>", area);
            // Tried only on lines without the other name tag. This tag alone sets edition 1;
            // otherwise edition stays 0.
            if (!named && text_after(line, "<areacode>", 10, "</areacode>", area)) {
                named = true;
                edition = 1;
            }
        }
        if (!zoned) {
            // The numbers 24 and 10 are the lengths of the tags without JGD2000, so the text kept
            // begins with JGD2000.
            zoned = text_after(line, "<jps:RS_Identifier.code>JGD2000", 24, "(X,", zone) ||
                    text_after(line, "<jps:code>JGD2000", 10, "(X,", zone);
        }
        // Reading goes on after the name is found, since the zone may still follow.
        return true;
    });
    if (!head || !named) return false;
    sheet.name = path_to_text(file.filename());
    sheet.path = file;
    sheet.title = std::move(area);
    sheet.zone = std::move(zone);
    sheet.edition = edition;
    return true;
}

bool scan_land_use_folder(const std::filesystem::path& folder, Host& host, std::vector<xml::XmlSheet>& sheets) {
    return scan_xml_sheets(folder, host, &read_land_use_head, "not a sheet of the land use map",
                           J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                             "数値地図5000(土地利用)地理情報標準対応CDのdataフォルダー内のLZHファイルを"
                             "解凍したフォルダーを指定してください。"),
                           sheets);
}

int land_use_zone_code(std::string_view zone_text) {
    // "JGD2000 / 9 " leaves " 9 " here, then "9 ", and gives 2009. The length test keeps substr
    // from throwing on a shorter text, which gives 2000.
    std::string_view rest = zone_text.size() > 9 ? zone_text.substr(9) : std::string_view();
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    int zone = 0;
    for (char c : rest) {
        // Stopping above 100000 keeps zone at 1000009 or less, so a long run of digits cannot
        // overflow int.
        if (c < '0' || c > '9' || zone > 100000) break;
        zone = zone * 10 + (c - '0');
    }
    return 2000 + zone;
}

}  // namespace grivlet
