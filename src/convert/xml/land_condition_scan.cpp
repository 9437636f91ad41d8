/*
 * Recognizes land condition sheets by reading each file line by line until its map name turns up.
 * The callback first settles the edition from a marker line, then looks for the name in the way of
 * that edition, and ends the reading by returning false. The folder scan passes this reader to
 * scan_xml_sheets.
 */
#include "convert/xml/land_condition_scan.h"

#include "convert/xml/head_text.h"
#include "convert/xml/sheet_run.h"
#include "platform/cp932.h"

namespace grivlet {

namespace {

constexpr std::size_t kMaxHeadLines = 1000000;  // lines read after the first one

}  // namespace

bool read_land_condition_head(const std::filesystem::path& file, xml::XmlSheet& sheet) {
    int edition = 0;
    bool named = false;
    int skip = -1;  // lines to the record's value line "<Any>...</Any>", -1: none pending
    std::string name;
    const bool head = xml::read_head_lines(file, kMaxHeadLines, [&](const std::string& line) {
        // Counts down to the value line: the attributes line sets 2, the name line makes it 1, the
        // line after makes it 0 and is read. If that line gives no value, the search resumes at
        // the next attributes line.
        if (skip > 0 && --skip > 0) return true;
        if (skip == 0) {
            named = text_after(line, "<Any>", 5, "</Any>", name);
            skip = -1;
            return !named;
        }
        if (edition == 0) {
            if (line.find("<lc:LandConditionDS>") != std::string::npos)
                edition = 1;
            else if (line.find("<lc:LandformClassCoverage") != std::string::npos)
                edition = 2;
        }
        if (edition == 1 && line.find("<jps:Record.attributes>") != std::string::npos)
            skip = 2;  // the entry's name line, then its value line
        else if (edition == 2)
            named = text_after(line, "<lc:mapName>", 12, "</", name);
        return !named;
    });
    // A name is taken only once the edition is known, so edition is 1 or 2 from here on. On
    // failure sheet stays untouched.
    if (!head || !named) return false;
    sheet.name = path_to_text(file.filename());
    sheet.path = file;
    sheet.title = std::move(name);
    sheet.edition = edition;
    return true;
}

bool scan_land_condition_folder(const std::filesystem::path& folder, Host& host,
                                std::vector<xml::XmlSheet>& sheets) {
    return scan_xml_sheets(folder, host, &read_land_condition_head, "not a sheet of the land condition map",
                           J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                             "数値地図25000(土地条件)地理情報標準対応CDのdataフォルダー内のLZHファイルを"
                             "解凍したフォルダーを指定してください。"),
                           sheets);
}

}  // namespace grivlet
