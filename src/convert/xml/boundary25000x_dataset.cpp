/*
 * Lists the boundary and coastline XML files of a folder and hands the chosen ones to the shared
 * JPGIS driver. A scan looks for a map name near the top of each file and keeps the files that
 * have one in sheets_. The list rows and the run both read sheets_, so a scan has to come first. A
 * run joins the chosen files with one switch and one output name per layer, and run_jpgis converts
 * them by the layer table and settings built here.
 */
#include "convert/xml/boundary25000x_dataset.h"

#include "platform/cp932.h"

namespace grivlet::xml {
namespace {

// Lines read from the top of a file in search of its map name; a name further down counts as
// missing.
constexpr std::size_t kHeadLines = 200;

FieldDef id_field() { return {"", 0, "", "ID", 'C', 48, 0}; }
FieldDef text(std::string_view xml, std::string_view dbf, int width) { return {xml, 0, "", dbf, 'C', width, 0}; }
FieldDef integer(std::string_view xml, std::string_view dbf, int width) { return {xml, 0, "", dbf, 'N', width, 0}; }

std::vector<FieldDef> line_fields() {
    return {id_field(), integer("データ項目", "DCODE", 2), integer("ライン種別", "LCODE", 2)};
}

std::vector<FieldDef> area_fields() {
    return {id_field(),
            integer("行政コード", "JCODE", 5),
            text("都道府県名", "KENNAME", 20),
            text("支庁名", "SHICHONAME", 30),
            text("郡市または東京都特別区名", "GUNNAME", 30),
            text("町村または指定都市の区名", "SHINAME", 30),
            integer("特殊コード", "TCODE", 5)};
}

std::vector<FieldDef> water_fields() {
    return {id_field(), integer("水部コード", "SCODE", 5), text("名称", "NAME", 30)};
}

// Output base names by layer position: entry i belongs to row i of boundary25000x_layers(), so
// both must keep the same order and length.
const char* const kDefaultNames[] = {"lgyosei", "lkaigan", "pgyosei", "agyosei", "lmizu", "pmizu", "amizu"};

}  // namespace

// Built on the first call and kept for the whole program, which lets the settings hold a plain
// pointer to it. Areas and their representative points share one field list, so their attribute
// tables have the same columns.
const std::vector<LayerDef>& boundary25000x_layers() {
    static const std::vector<LayerDef> layers = {
        {"行政界", "線", kLines, "行政界", line_fields()},
        {"海岸線", "線", kLines, "海岸線", {id_field()}},
        {"行政区域", "面", kPolygons, "行政区域", area_fields()},
        {"行政区域", "代表点", kPoints, "行政・代表点", area_fields()},
        {"水部界", "線", kLines, "水部界", line_fields()},
        {"水部区域", "面", kPolygons, "水部区域", water_fields()},
        {"水部区域", "代表点", kPoints, "水部・代表点", water_fields()},
    };
    return layers;
}

const JpgisSettings& boundary25000x_settings() {
    static const JpgisSettings settings = [] {
        JpgisSettings s;
        s.dataset_path = "/acj:GI/dataset";
        s.layers = &boundary25000x_layers();
        s.scope = ReferenceScope::kDatasetChildren;
        return s;
    }();
    return settings;
}

// Offsets count bytes of program text, two per Japanese character: the tag takes 23, 数値地図 8 and
// the digits 5, so the marker's own parenthesis starts 36 bytes after at. A search from 40
// therefore finds the next one: a line ending in （行政界・海岸線）（東京） gives 東京. title is written only on
// success.
bool boundary25000x_title(const std::string& line, std::string& title) {
    static const std::string marker = J("<jps:CI_Citation.title>数値地図25000（行政界・海岸線）");
    static const std::string open = J("（");
    static const std::string close = J("）");
    const std::size_t at = find_text(line, marker);
    if (at == std::string::npos) return false;
    // 40 bytes on: past the parenthesis of "（行政界・海岸線）".
    const std::size_t from = find_text(line, open, at + 40);
    if (from == std::string::npos) return false;
    const std::size_t begin = from + open.size();
    const std::size_t end = find_text(line, close, begin);
    if (end == std::string::npos) return false;
    title = line.substr(begin, end - begin);
    return true;
}

// Replaces the caller's list even when nothing is found, so a failed scan leaves no sheets of an
// earlier folder behind.
bool scan_boundary25000x(const std::filesystem::path& folder, Host& host, std::vector<XmlSheet>& sheets) {
    sheets = scan_sheet_heads(list_xml_files(folder), host, [](const std::filesystem::path& file, XmlSheet& sheet) {
        bool found = false;
        const bool read = read_head_lines(file, kHeadLines, [&](const std::string& line) {
            found = boundary25000x_title(line, sheet.title);
            return !found;
        });
        if (!read || !found) return read ? "holds no map name" : "is not an XML file";
        sheet.path = file;
        sheet.name = path_to_text(file.filename());
        // The cast is needed because all returns of a lambda without a declared return type must
        // agree, and the failure branch gives const char*. Null means the file is accepted; a text
        // is the reason it is not.
        return static_cast<const char*>(nullptr);
    });
    if (sheets.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                           "数値地図25000(行政界・海岸線)地理情報標準対応CDのdataフォルダー内のZIPファイルを"
                           "解凍したフォルダーを指定してください。"));
        return false;
    }
    return true;
}

bool Boundary25000xDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    return scan_boundary25000x(folder, host, sheets_);
}

std::vector<SheetRow> Boundary25000xDataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    for (std::size_t i = 0; i < sheets_.size(); ++i) rows.push_back(xml_sheet_row({sheets_[i].name, sheets_[i].title}, i));
    return rows;
}

// Geographic coordinates have no plane zone to add, so the code is the bare JGD2000 base whatever
// sheets are chosen.
int Boundary25000xDataSet::zone_code(const ConvertRequest&) const { return 2000; }

bool Boundary25000xDataSet::run(const ConvertRequest& request, Host& host) {
    JpgisRun run;
    for (const XmlSheet& s : xml_chosen_sheets(sheets_, request.sheets))
        run.files.push_back({s.path, s.name, s.title, 0});
    const std::size_t n = boundary25000x_layers().size();
    for (std::size_t i = 0; i < n; ++i) {
        // A request may carry fewer entries than there are layers: a layer without a switch is on,
        // and one without a name takes its default. With two switches given, rows 2 to 6 are
        // converted.
        run.layer_on.push_back(i < request.layer_on.size() ? request.layer_on[i] : 1);
        run.layer_names.push_back(i < request.layer_names.size() ? request.layer_names[i] : kDefaultNames[i]);
    }
    run.output_folder = request.output_folder;
    run.zone = request.zone;
    return run_jpgis(boundary25000x_settings(), &make_rules<JpgisRules>, run, host);
}

std::unique_ptr<DataSet> make_boundary25000x_dataset() { return std::make_unique<Boundary25000xDataSet>(); }

}  // namespace grivlet::xml
