/*
 * Finds the 1:2,500 framework XML files of a folder and starts their conversion into sixteen
 * layers. A scan takes an area name and a zone text from the top of each file and stores them in
 * sheets_, which the list rows, the zone code and the run all depend on. The run only gathers
 * files, layer switches and names; run_dm2500a does the converting.
 */
#include "convert/xml/dm2500a_dataset.h"

#include <cstdlib>

#include "convert/xml/dm2500a_job.h"
#include "platform/cp932.h"

namespace grivlet::xml {
namespace {

constexpr std::size_t kHeadLines = 200;
// Upper limit for one run, not for the scan: the list may show more sheets than a run takes.
constexpr std::size_t kMaxSheets = 200;
// The area name follows the title prefix, 35 bytes of program text.
constexpr std::size_t kTitleSkip = 35;
constexpr std::size_t kZoneSkip = 8;  // "<系番号>"

// One name per row of dm2500a_layers(), in the same order; run indexes both with the same number.
const char* const kDefaultNames[] = {"gyoseikai", "shikuiki",   "azakuiki", "gaikukai",  "gaikukuiki", "tetsudo",
                                     "eki",       "dorosen",    "dorosetten", "jochikai", "jochikuiki", "suibukai",
                                     "suibukuiki", "tatemonokai", "tatemonokuiki", "sankakuten"};

// The text from skip bytes after at up to end_tag (none: to the line's end).
std::string text_between(const std::string& line, std::size_t at, std::size_t skip, const std::string& end_tag) {
    // Clamped because substr throws when its start lies beyond the end of the line, as it could on
    // a line cut short after the tag.
    const std::size_t begin = std::min(line.size(), at + skip);
    std::size_t end = find_text(line, end_tag, begin);
    if (end == std::string::npos) end = line.size();
    return cut_to_width(std::string_view(line).substr(begin, end - begin), end - begin);
}

}  // namespace

// Title and zone are tested independently, so they may come in either order or on one line, and
// the first match of each wins. The callback asks for more lines only while one of them is
// missing. On failure the sheet may already hold a title or a zone, but path and name are set only
// when both were found.
bool dm2500a_sheet(const std::filesystem::path& file, XmlSheet& sheet) {
    static const std::string title_prefix = J("<title>数値地図2500(空間データ基盤)");
    static const std::string title_end = J("</title>");
    static const std::string zone_tag = J("<系番号>");
    static const std::string zone_end = J("</系番号>");
    bool title = false;
    bool zone = false;
    const bool read = read_head_lines(file, kHeadLines, [&](const std::string& line) {
        std::size_t at = 0;
        if (!title && (at = find_text(line, title_prefix)) != std::string::npos) {
            sheet.title = text_between(line, at, kTitleSkip, title_end);
            title = true;
        }
        if (!zone && (at = find_text(line, zone_tag)) != std::string::npos) {
            sheet.zone = text_between(line, at, kZoneSkip, zone_end);
            zone = true;
        }
        return !(title && zone);
    });
    if (!read || !title || !zone) return false;
    sheet.path = file;
    sheet.name = path_to_text(file.filename());
    return true;
}

bool scan_dm2500a(const std::filesystem::path& folder, Host& host, std::vector<XmlSheet>& sheets) {
    sheets = scan_sheet_heads(list_xml_files(folder), host, [](const std::filesystem::path& file, XmlSheet& sheet) {
        return dm2500a_sheet(file, sheet) ? nullptr : "holds no area name or zone";
    });
    if (sheets.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                           "数値地図2500(空間データ基盤)地理情報標準対応をシェープファイルへ変換するには、"
                           "CDのdataフォルダー内のZIPファイルを解凍して、地理標準に準拠したXMLに変換する必要があります。"));
        return false;
    }
    return true;
}

bool Dm2500aDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    return scan_dm2500a(folder, host, sheets_);
}

std::vector<SheetRow> Dm2500aDataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        rows.push_back(xml_sheet_row({sheets_[i].name, sheets_[i].title, sheets_[i].zone}, i));
    return rows;
}

// Only the first chosen sheet counts, even if others lie in different zones. Zone text "9" gives
// 2009, text that does not start with a number gives 2000 because atoi returns 0, and an empty
// choice gives -1.
int Dm2500aDataSet::zone_code(const ConvertRequest& request) const {
    const std::vector<XmlSheet> chosen = xml_chosen_sheets(sheets_, request.sheets);
    return chosen.empty() ? -1 : 2000 + std::atoi(chosen.front().zone.c_str());
}

bool Dm2500aDataSet::run(const ConvertRequest& request, Host& host) {
    Dm2500aRun run;
    for (const XmlSheet& s : xml_chosen_sheets(sheets_, request.sheets)) {
        // Chosen sheets past the limit are left out; the first 200 keep their order.
        if (run.files.size() == kMaxSheets) break;
        run.files.push_back({s.path, s.name});
    }
    for (std::size_t i = 0; i < dm2500a_layers().size(); ++i) {
        run.layer_on.push_back(i < request.layer_on.size() ? request.layer_on[i] : 1);
        run.layer_names.push_back(i < request.layer_names.size() ? request.layer_names[i] : kDefaultNames[i]);
    }
    run.output_folder = request.output_folder;
    // The zone is taken from the request as it stands; zone_code is not consulted again here.
    run.zone = request.zone;
    return run_dm2500a(run, host);
}

std::unique_ptr<DataSet> make_dm2500a_dataset() { return std::make_unique<Dm2500aDataSet>(); }

}  // namespace grivlet::xml
