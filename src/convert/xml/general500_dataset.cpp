/*
 * Recognises the files of the general map by the title in their first bytes and converts the
 * chosen ones through the shared inline driver with the unmodified base rules. The head is read as
 * a raw block, trimmed to a whole UTF-8 character and converted to CP932 before the title is
 * searched. scan_folder has to run first, because sheet_rows and run work on the sheets_ it fills.
 */
#include "convert/xml/general500_dataset.h"

#include <cstdio>

#include "platform/cp932.h"

namespace grivlet::xml {
namespace {

constexpr std::size_t kHeadBytes = 4000;
constexpr std::size_t kTitleWidth = 63;

// Stays first in each layer, because the driver puts the feature's id attribute into field 0.
FieldDef id_field() { return {"", 0, "", "ID", 'C', 16, 0}; }
FieldDef text(std::string_view xml, std::string_view dbf, int width) { return {xml, 0, "", dbf, 'C', width, 0}; }
FieldDef number(std::string_view xml, std::string_view dbf) { return {xml, 0, "", dbf, 'N', 10, 0}; }

// Parallel to general500_layers by index; a layer inserted there needs its name at the same place
// here.
const char* const kDefaultNames[] = {"kyokai",  "toshi",      "doro",     "tetsudo",   "koro",
                                     "kuko",    "minato",     "suibukai", "suibukuiki", "tokosen",
                                     "toshinsen", "sangakuhyokoten", "suishinten", "chuki"};

// The first bytes of file, at most kHeadBytes; false when it cannot be read.
bool read_head(const std::filesystem::path& file, std::string& head) {
    std::FILE* fp = std::fopen(file.c_str(), "rb");
    if (!fp) return false;
    head.resize(kHeadBytes);
    const std::size_t n = std::fread(head.data(), 1, head.size(), fp);
    const bool failed = std::ferror(fp) != 0;
    std::fclose(fp);
    // A file shorter than the block leaves zero bytes behind the text, so the buffer is cut to
    // what was read. A short file is no failure; only a read error is.
    head.resize(n);
    return !failed;
}

}  // namespace

const std::vector<LayerDef>& general500_layers() {
    static const std::vector<LayerDef> layers = {
        {"境界", "", kLines, "境界", {id_field(), text("種別", "SHUBETSU", 20)}},
        {"都市", "", kPoints, "都市",
         {id_field(), text("名称", "MEISHO", 50), text("人口区分", "JINKOKBN", 4), number("人口", "JINKO"),
          text("県庁所在地", "KENCHO", 10)}},
        {"道路", "", kLines, "道路", {id_field(), text("種別", "SHUBETSU", 20)}},
        {"鉄道", "", kLines, "鉄道", {id_field(), text("種別", "SHUBETSU", 20)}},
        {"フェリー航路", "", kLines, "フェリー航路", {id_field()}},
        {"空港", "", kPoints, "空港", {id_field(), text("名称", "MEISHO", 50)}},
        {"港", "", kPoints, "港", {id_field(), text("名称", "MEISHO", 50)}},
        {"水部界", "", kLines, "水部界", {id_field(), text("種別", "SHUBETSU", 20), text("河川名称", "MEISHO", 50)}},
        {"水部区域", "", kPolygons, "水部区域", {id_field(), text("名称", "MEISHO", 50)}},
        {"等高線", "", kLines, "等高線", {id_field(), number("標高値", "HYOKOCHI")}},
        {"等深線", "", kLines, "等深線", {id_field(), number("水深値", "SUISHINCHI")}},
        // The name of a mountain point is in its 河川名称 child.
        {"山岳標高点", "", kPoints, "山岳標高点", {id_field(), number("標高値", "TOKOCHI"), text("河川名称", "MEISHO", 50)}},
        {"水深点", "", kPoints, "水深点", {id_field(), number("水深値", "SUISHINCHI")}},
        {"注記", "", kPoints, "注記", {id_field(), text("名称", "MEISHO", 50)}},
    };
    return layers;
}

const InlineSettings& general500_settings() {
    static const InlineSettings settings = [] {
        InlineSettings s;
        s.contexts = {"/GI/dataset"};
        s.layers = &general500_layers();
        s.paths.point = "点/position/coordinate";
        s.paths.line = "線/segment/controlPoint";
        s.paths.line_position = "column/direct/coordinate";
        s.paths.exterior = "面/patch/boundary/exterior";
        s.paths.interior = "面/patch/boundary/interior";
        s.paths.ring = "generator/GM_OrientableCurve/segment/controlPoint";
        return s;
    }();
    return settings;
}

std::string_view whole_utf8_prefix(std::string_view text) {
    // Back over at most three continuation bytes to the start of the last
    // character; drop it when its sequence is cut short.
    std::size_t start = text.size();
    // Four steps are enough, as no UTF-8 sequence is longer than four bytes. An empty text skips
    // the loop and is returned as it is.
    for (int back = 0; back < 4 && start > 0; ++back) {
        --start;
        const auto c = static_cast<unsigned char>(text[start]);
        if ((c & 0xC0) != 0x80) {
            // The lead byte tells the length its sequence needs. If the text ends in E5 A2, two
            // bytes of a three-byte character, then 2 < 3 and the text is cut before E5; with the
            // third byte present it stays whole. A byte that cannot lead a sequence counts as
            // length 1 and is kept.
            const std::size_t need = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
            return text.size() - start < need ? text.substr(0, start) : text;
        }
    }
    // Reached when the last four bytes are all continuation bytes: nothing is trimmed, since this
    // function mends a cut end and does not validate.
    return text;
}

bool general500_title(std::string_view head, std::string& title) {
    static const std::string marker = J("<title>数値地図500万");
    // The trim comes before the conversion, so that a character split by the block's end does not
    // reach it as a broken sequence.
    const std::string text = utf8_to_cp932(whole_utf8_prefix(head));
    if (text.find("xml version") == std::string::npos) return false;
    const std::size_t at = find_text(text, marker);
    if (at == std::string::npos) return false;
    // Skips the tag alone, not the whole marker, so the map name keeps its leading 数値地図500万.
    const std::size_t begin = at + 7;  // behind "<title>"
    const std::size_t end = text.find("</title>", begin);
    // A title not closed within the head becomes empty and so refuses the file, rather than
    // listing it under a truncated name.
    title = end == std::string::npos ? std::string() : cut_to_width(std::string_view(text).substr(begin, end - begin), kTitleWidth);
    return !title.empty();
}

bool scan_general500(const std::filesystem::path& folder, Host& host, std::vector<XmlSheet>& sheets) {
    sheets = scan_sheet_heads(list_xml_files(folder), host, [](const std::filesystem::path& file, XmlSheet& sheet) {
        std::string head;
        if (!read_head(file, head) || !general500_title(head, sheet.title))
            return "holds no map name in its first 4000 bytes";
        sheet.path = file;
        sheet.name = path_to_text(file.filename());
        return static_cast<const char*>(nullptr);
    });
    if (sheets.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。"));
        return false;
    }
    return true;
}

bool General500DataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    return scan_general500(folder, host, sheets_);
}

std::vector<SheetRow> General500DataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    for (std::size_t i = 0; i < sheets_.size(); ++i) rows.push_back(xml_sheet_row({sheets_[i].name, sheets_[i].title, ""}, i));
    return rows;
}

// No coordinate system is read from the files, so the code is fixed; it is the one the 1:25,000
// edition returns for JGD2000.
int General500DataSet::zone_code(const ConvertRequest&) const { return 2000; }

bool General500DataSet::run(const ConvertRequest& request, Host& host) {
    const JpgisRun run = inline_run_of(sheets_, request, kDefaultNames, general500_layers().size());
    return run_inline(general500_settings(), &make_rules<JpgisRules>, run, host);
}

std::unique_ptr<DataSet> make_general500_dataset() { return std::make_unique<General500DataSet>(); }

}  // namespace grivlet::xml
