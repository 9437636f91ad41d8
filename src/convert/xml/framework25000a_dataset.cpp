/*
 * Lists the sheets of a folder from the head lines of its XML files, then converts the chosen ones
 * through the shared inline driver. scan_folder fills sheets_, on which sheet_rows and run both
 * work, so it has to come first. The issue option picks one of two spellings of the element names,
 * and the layer table and settings of that spelling are used together. The rules class turns a
 * feature with several names or route numbers into several records; its two methods have to agree
 * on their number and order.
 */
#include "convert/xml/framework25000a_dataset.h"

#include <algorithm>

#include "convert/common/line_reader.h"
#include "platform/cp932.h"

namespace grivlet::xml {
namespace {

// Counts the lines behind the XML declaration line, which the scan has already consumed; a title
// or coordinate system further down is not found and the file is refused.
constexpr std::size_t kHeadLines = 100;

// Has to be the first field of each layer: the driver writes the feature's id attribute into field
// 0, and field_values below starts at index 1.
FieldDef id_field() { return {"", 0, "", "ID", 'C', 16, 0}; }
FieldDef text(std::string_view xml, std::string_view dbf, int width) { return {xml, 0, "", dbf, 'C', width, 0}; }
FieldDef ref(std::string_view xml, std::string_view dbf) { return {xml, 1, "", dbf, 'C', 16, 0}; }
FieldDef number(std::string_view xml, std::string_view dbf, int width, int decimals) {
    return {xml, 0, "", dbf, 'N', width, decimals};
}

// A layer is known by its position: the same index selects its default name in kDefaultNames and
// its switch and name in the request. Only element names follow the spelling. The column names
// stay fixed, so a state read from Jotai or from Jyoutai ends up in JOUTAI either way.
std::vector<LayerDef> make_layers(bool after) {
    // The two spellings: from June 2002 on, and before.
    auto s = [after](std::string_view a, std::string_view b) { return after ? a : b; };
    const FieldDef namae = text("Namae", "NAMAE", 50);
    const FieldDef jotai = text(s("Jotai", "Jyoutai"), "JOUTAI", 20);
    const FieldDef shubetsu = text(s("Shubetsu", "Syubetsu"), "SYUBETSU", 20);
    const FieldDef shurui = text(s("Shurui", "Syurui"), "SYURUI", 20);
    const FieldDef hyoko = number("Hyoko", "HYOKO", 7, 2);
    const FieldDef hashi = ref("HashiRef", "HASHI");
    const FieldDef tonneru = ref("TonneruRef", "TONNERU");
    const FieldDef yukiooi = ref("YukiooiRef", "YUKIOOI");
    return {
        {s("DoroKukan", "DouroKukan"), "", kLines, "道路区間",
         {id_field(), namae, jotai, text("Yuryo", "YURYO", 10), shubetsu, number("KokudoBango", "KOKUBANGO", 6, 0),
          text("Fukuin", "FUKUIN", 20), hashi, tonneru, yukiooi}},
        {s("DoroSetten", "DouroSetten"), "", kPoints, "道路節点", {id_field()}},
        {"SuiikiKai", "", kLines, "水域界", {id_field(), shurui}},
        {s("GyoseiKai", "GyouseiKai"), "", kLines, "行政界", {id_field(), jotai, shurui}},
        {s("GyoseiDaihyoten", "GyouseiDaihyouten"), "", kPoints, "行政代表点", {id_field(), namae, shubetsu}},
        {"Hashi", "", kTableOnly, "橋", {id_field(), namae}},
        {"Tonneru", "", kTableOnly, "トンネル", {id_field(), namae}},
        {"Yukiooi", "", kTableOnly, "雪覆い", {id_field(), namae}},
        {"TetsudoKukan", "", kLines, "鉄道区間",
         {id_field(), namae, jotai, shubetsu, ref("EkiRef", "EKI"), hashi, tonneru, yukiooi}},
        {"TetsudoSetten", "", kPoints, "鉄道節点", {id_field()}},
        {"Eki", "", kTableOnly, "駅", {id_field(), namae}},
        {"KasenKukan", "", kLines, "河川区間", {id_field(), namae, shubetsu, hashi, tonneru}},
        {"KasenSetten", "", kPoints, "河川節点", {id_field()}},
        {"KijunTen", "", kPoints, "基準点", {id_field(), namae, shurui, hyoko}},
        {"MeshuHyoko", "", kPoints, "メッシュ標高", {id_field(), hyoko}},
        {"KokyoShisetsu", "", kPoints, "公共施設", {id_field(), namae, shurui, text("Jusho", "JYUSYO", 80)}},
        {"Chimei", "", kPoints, "地名", {id_field(), namae, shurui}},
    };
}

// One entry per row of make_layers, in the same order; inline_run_of may read as many entries as
// the table has rows.
const char* const kDefaultNames[] = {"dourokukan",   "dourosetten", "suiikikai",     "gyouseikai",   "gyouseidaihyoten",
                                     "hashi",        "tonneru",     "yukiooi",       "tetsudokukan", "tetsudosetten",
                                     "eki",          "kasenkukan",  "kasensetten",   "kijunten",     "meshhyoko",
                                     "kokyoshisetsu", "chimei"};

// The text of line from `from` up to `end`; false when from lies beyond the
// line or end does not follow.
bool text_up_to(const std::string& line, std::size_t from, std::string_view end, std::string& out) {
    // A fixed skip behind a marker can point past the end of a short line. On a false return out
    // keeps its old value, so a failing line does not wipe a title found earlier.
    if (from > line.size()) return false;
    const std::size_t stop = line.find(end, from);
    if (stop == std::string::npos) return false;
    out = line.substr(from, stop - from);
    return true;
}

bool is_line_layer_field(const LayerDef& layer, const FieldDef& f, std::string_view name) {
    return layer.kind == kLines && f.xml_name == name;
}

}  // namespace

const std::vector<LayerDef>& framework25000a_layers(bool after) {
    static const std::vector<LayerDef> later = make_layers(true);
    static const std::vector<LayerDef> earlier = make_layers(false);
    return after ? later : earlier;
}

const InlineSettings& framework25000a_settings(bool after) {
    static const auto make = [](bool a) {
        InlineSettings s;
        // Features under the dataset element, then those written directly
        // under the root.
        s.contexts = {"/GI/dataset", "/GI"};
        // Has to be the table of the same spelling, since the driver looks features up by its
        // element names.
        s.layers = &framework25000a_layers(a);
        s.paths.point = "point/position";
        s.paths.line = "curve/segment";
        s.paths.line_position = "controlPoint";
        // The files are CP932 whatever they declare ("Shift_JIS").
        s.encoding = "CP932";
        return s;
    };
    static const InlineSettings later = make(true);
    static const InlineSettings earlier = make(false);
    return after ? later : earlier;
}

bool framework25000a_title(const std::string& line, std::string& title) {
    // The two spellings of the title and where the map name starts behind them.
    static const struct {
        std::string marker;
        // Bytes from the start of the marker, not from its end; a changed marker needs a new
        // count.
        std::size_t offset;
    } forms[] = {{J("<title>数値地図２５０００"), 44}, {J("<title>数値地図25000"), 38}};
    for (const auto& f : forms) {
        const std::size_t at = find_text(line, f.marker);
        // The first marker found decides: when the title is not closed on this line the result is
        // false and the other form is not tried.
        if (at != std::string::npos) return text_up_to(line, at + f.offset, "</title>", title);
    }
    return false;
}

// The skip of 12 is the marker's own length, so a line with SC_CRS id='JGD2000' gives JGD2000. A
// plain byte search is enough because the marker's first byte lies below 0x40, the lowest second
// byte of a CP932 character.
bool framework25000a_crs(const std::string& line, std::string& crs) {
    const std::size_t at = line.find("<SC_CRS id='");
    return at != std::string::npos && text_up_to(line, at + 12, "'>", crs);
}

bool scan_framework25000a(const std::filesystem::path& folder, Host& host, std::vector<XmlSheet>& sheets) {
    sheets = scan_sheet_heads(list_xml_files(folder), host, [](const std::filesystem::path& file, XmlSheet& sheet) {
        // The head lines as stored: the files are in the program's code page.
        LineReader reader;
        std::string_view raw;
        if (!reader.open(file) || !reader.next(raw) || raw.find("xml version") == std::string_view::npos)
            return "is not an XML file";
        bool titled = false;
        bool crs = false;
        for (std::size_t i = 0; i < kHeadLines && reader.next(raw); ++i) {
            const std::string line(raw);
            // The call stands before the ||, so it runs for each line even after a hit. The last
            // matching line wins, and one line may supply both values.
            titled = framework25000a_title(line, sheet.title) || titled;
            crs = framework25000a_crs(line, sheet.zone) || crs;
        }
        if (!titled || !crs) return "holds no map name or coordinate system";
        sheet.path = file;
        sheet.name = path_to_text(file.filename());
        // Null accepts the file. The cast gives this return the type of the message returns, as
        // the lambda's deduced return type requires.
        return static_cast<const char*>(nullptr);
    });
    if (sheets.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                           "数値地図25000(空間データ基盤)をシェープファイルへ変換するには、数値地図付属のDecodeプログラムを使用して\n"
                           "地理標準に準拠したXMLに変換する必要があります。\n"
                           "詳しくはマニュアルをご覧ください。"));
        return false;
    }
    return true;
}

// Two route numbers and three names give 2 * 3 = 6 records. A count of zero is raised to one, so a
// feature with neither still yields one record.
int Framework25000aRules::record_count(const LayerDef& layer, XmlNode feature) {
    const bool named = std::any_of(layer.fields.begin(), layer.fields.end(),
                                   [](const FieldDef& f) { return f.xml_name == "Namae"; });
    const bool routed = std::any_of(layer.fields.begin(), layer.fields.end(),
                                    [&](const FieldDef& f) { return is_line_layer_field(layer, f, "KokudoBango"); });
    const std::size_t names = named ? select_all(feature, "Namae").size() : 0;
    const std::size_t routes = routed ? select_all(feature, "KokudoBango").size() : 0;
    return static_cast<int>(std::max<std::size_t>(1, routes) * std::max<std::size_t>(1, names));
}

void Framework25000aRules::field_values(const LayerDef& layer, XmlNode feature, int record, ShapeField* fields) {
    JpgisRules::field_values(layer, feature, record, fields);
    const std::vector<XmlNode> names = select_all(feature, "Namae");
    // Names run fastest: with two routes and three names, record 4 takes name 4 % 3 = 1 and route
    // 4 / 3 = 1, the second of each. This agrees with record_count because the one layer with
    // KokudoBango also has a Namae field.
    const std::size_t per_route = std::max<std::size_t>(1, names.size());
    for (std::size_t j = 1; j < layer.fields.size(); ++j) {
        const FieldDef& f = layer.fields[j];
        std::string& value = fields[j].value;
        if (f.xml_name == "Namae") {
            const std::size_t k = static_cast<std::size_t>(record) % per_route;
            value = k < names.size() ? node_text(names[k]) : std::string();
        } else if (is_line_layer_field(layer, f, "KokudoBango")) {
            const std::vector<XmlNode> routes = select_all(feature, "KokudoBango");
            const std::size_t k = static_cast<std::size_t>(record) / per_route;
            value = k < routes.size() ? node_text(routes[k]) : std::string();
        }
    }
}

bool Framework25000aDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    return scan_framework25000a(folder, host, sheets_);
}

std::vector<SheetRow> Framework25000aDataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        rows.push_back(xml_sheet_row({sheets_[i].name, sheets_[i].title, sheets_[i].zone}, i));
    return rows;
}

// Geographic JGD2000 when the first sheet to convert says so, otherwise the
// Tokyo datum.
int Framework25000aDataSet::zone_code(const ConvertRequest& request) const {
    // The third cell is read because sheet_rows hands over name, title and coordinate system id in
    // that order. No sheet or a shorter row gives 0.
    if (request.sheets.empty() || request.sheets.front().cells.size() < 3) return 0;
    return request.sheets.front().cells[2] == "JGD2000" ? 2000 : 0;
}

bool Framework25000aDataSet::run(const ConvertRequest& request, Host& host) {
    // Option 0 is the later issue, which a request without options also gets.
    const bool after = request.options.empty() || request.options[0] == 0;
    const JpgisRun run = inline_run_of(sheets_, request, kDefaultNames, framework25000a_layers(after).size());
    return run_inline(framework25000a_settings(after), &make_rules<Framework25000aRules>, run, host);
}

std::unique_ptr<DataSet> make_framework25000a_dataset() { return std::make_unique<Framework25000aDataSet>(); }

}  // namespace grivlet::xml
