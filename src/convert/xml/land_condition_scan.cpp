#include "convert/xml/land_condition_scan.h"

#include <cstdio>

#include "convert/xml/xml_head_lines.h"
#include "platform/cp932.h"

namespace grivlet {

namespace {

constexpr long kMaxHeadLines = 1000000;  // lines read after the first one

}  // namespace

bool read_land_condition_head(const std::filesystem::path& file, LandConditionSheet& sheet) {
    XmlHeadLines lines;
    std::string line;
    if (!lines.open(file) || !lines.next(line) || line.find("xml version") == std::string::npos)
        return false;
    int edition = 0;
    bool named = false;
    std::string name;
    for (long n = 0; n < kMaxHeadLines && !named && lines.next(line); ++n) {
        if (edition == 0) {
            if (line.find("<lc:LandConditionDS>") != std::string::npos)
                edition = 1;
            else if (line.find("<lc:LandformClassCoverage") != std::string::npos)
                edition = 2;
        }
        if (edition == 1 && line.find("<jps:Record.attributes>") != std::string::npos) {
            // The entry's name line, then its value line "<Any>...</Any>".
            if (!lines.next(line) || !lines.next(line)) break;
            named = text_after(line, "<Any>", 5, "</Any>", name);
        } else if (edition == 2) {
            named = text_after(line, "<lc:mapName>", 12, "</", name);
        }
    }
    if (!named) return false;
    sheet.name = path_to_text(file.filename());
    sheet.path = file;
    sheet.map_name = std::move(name);
    sheet.edition = edition;
    return true;
}

bool scan_land_condition_folder(const std::filesystem::path& folder, Host& host,
                                std::vector<LandConditionSheet>& sheets) {
    sheets.clear();
    for (const auto& file : xml_sheet_files(folder)) {
        LandConditionSheet sheet;
        if (read_land_condition_head(file, sheet))
            sheets.push_back(std::move(sheet));
        else
            host.skipped(file, "not a sheet of the land condition map");
    }
    if (sheets.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                           "数値地図25000(土地条件)地理情報標準対応CDのdataフォルダー内のLZHファイルを"
                           "解凍したフォルダーを指定してください。"));
        return false;
    }
    return true;
}

SheetRow land_condition_row(const LandConditionSheet& sheet, int position) {
    char index[16];
    std::snprintf(index, sizeof index, "%06d", position);
    return SheetRow{{sheet.name, sheet.map_name, index}};
}

}  // namespace grivlet
