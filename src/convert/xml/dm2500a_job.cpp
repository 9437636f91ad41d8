/*
 * Turns one map file into points, lines and polygons with their attribute values, gathered in the
 * batches of a JpgisFileRead. convert_file drives the work: convert_rows hands each parsed feature
 * to the converter for its row's geometry, register_boundary notes where boundary lines lie, and
 * polygon features wait until the pass is over. convert_polygon then has assemble_ring fetch the
 * named lines again and join them. The converters share points_, box_ and the node lists as
 * scratch space, so a job handles one feature at a time.
 */
#include "convert/xml/dm2500a_job.h"

#include <algorithm>

#include "platform/cp932.h"

namespace grivlet::xml {
namespace {

constexpr double kBoxStart = 9999999999.0;
constexpr std::size_t kCopyLimit = 254;
constexpr std::size_t kCityRow = 1;  // 市区町村区域; the next row is 字・町丁目区域

// The identifier is an attribute, not a child element, so it has no XML name here; field_values
// fills it apart from the others and counts on it being field 0 of every layer.
FieldDef id_field() { return {"", 0, "", "ID", 'C', 16, 0}; }
FieldDef text(std::string_view xml, std::string_view dbf, int width) { return {xml, 0, "", dbf, 'C', width, 0}; }

std::vector<FieldDef> area_fields() {
    return {id_field(), text("種別", "SHUBETSU", 20), text("行政コード", "JISCODE", 5), text("名称", "MEISHO", 100)};
}
std::vector<FieldDef> kind_only() { return {id_field(), text("種別", "SHUBETSU", 20)}; }
std::vector<FieldDef> kind_name(int width) {
    return {id_field(), text("種別", "SHUBETSU", 20), text("名称", "MEISHO", width)};
}
std::vector<FieldDef> site_name() { return {id_field(), text("立地", "RICCHI", 20), text("名称", "MEISHO", 100)}; }

// The feature group of each row as one bit, with the values dm2500a_category returns: rows 3 and 4
// (街区界, 街区区域) have 2, row 15 (三角点) has 128. A row is converted only from files whose category
// equals its entry, so the order must match dm2500a_layers.
constexpr int kCategories[16] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32, 64, 64, 128};

std::string format1(const char* utf8_format, const std::string& arg) {
    const std::string f = J(utf8_format);
    const std::size_t at = f.find("%s");
    return at == std::string::npos ? f : f.substr(0, at) + arg + f.substr(at + 2);
}

void widen(double* box, double x, double y) {
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
}

// Called only once a feature's geometry has been found, so a skipped feature never stretches the
// extent of its batch.
void widen_extent(ShapeBatch& w, const double* box) {
    w.extent[0] = std::min(w.extent[0], box[0]);
    w.extent[1] = std::min(w.extent[1], box[1]);
    w.extent[2] = std::max(w.extent[2], box[2]);
    w.extent[3] = std::max(w.extent[3], box[3]);
}

// The groups that have a polygon row. No row of the others (4, 8 and 128) refers to boundary
// lines, so theirs need not be registered.
bool boundary_category(int category) {
    return category == 1 || category == 2 || category == 16 || category == 32 || category == 64;
}

// Progress and log texts, converted to program text once.
struct Texts {
    std::string loading = J("XMLファイルを読み込んでいます");
    std::string reading = J("読み込み中...");
    std::string converted = J("を変換しました");
    std::string data_error = J("========== データエラー(XML) ========\n>>> ");
    std::string rule = J("=====================================\n");
    std::string overflow = J("========== 文字数オーバー ========\n>>> ");
    std::string id = J("    ID = ");
    std::string input = J("入力ファイル ");
    std::string feature = J(" の地物 ");
    std::string not_converted = J(" を変換できません（");
    std::string not_converted_end = J("）。\n");
    std::string area = J(" の面 ");
    std::string boundary = J(" の境界線 ");
    std::string missing = J(" がありません。\n");
    std::string unreadable = J(" が読めません。\n");
    std::string no_geometry = J("形状の要素がありません");
    std::string no_exterior = J("面に外周がありません");
};

// Built at the first call; C++ runs this initialization once even when several reading threads
// arrive together.
const Texts& texts() {
    static const Texts t;
    return t;
}

}  // namespace

// A row's position is its key: kCategories, kCityRow, the layer switches and names and the batches
// in JpgisFileRead all go by it. Rows 1 and 2 are defined alike; convert_polygon divides their
// features.
const std::vector<LayerDef>& dm2500a_layers() {
    static const std::vector<LayerDef> layers = {
        {"行政界", "線", kLines, "行政界", {id_field(), text("種別", "SHUBETSU", 20), text("確定境界", "KAKUKYOKAI", 10)}},
        {"行政区域", "面", kPolygons, "行政区域", area_fields()},
        {"行政区域", "面", kPolygons, "行政区域", area_fields()},
        {"街区界", "線", kLines, "街区界", {id_field()}},
        {"街区区域", "面", kPolygons, "街区区域",
         {id_field(), text("種別", "SHUBETSU", 20), text("行政コード", "JISCODE", 5), text("町丁目コード", "CHOCODE", 5),
          text("名称", "MEISHO", 100), text("街区符号", "GAIKUFUGO", 10)}},
        {"鉄道", "線", kLines, "鉄道", site_name()},
        {"駅", "点", kPoints, "駅", {id_field(), text("名称", "MEISHO", 100)}},
        {"道路線", "線", kLines, "道路線", site_name()},
        // 交点境界種別 is text: a number field would turn it into 0.
        {"道路節点", "点", kPoints, "道路節点",
         {id_field(), text("接続", "SETSUZOKU", 10), text("交点境界種別", "SHUBETSU", 20)}},
        {"場地界", "線", kLines, "場地界", kind_only()},
        {"場地区域", "面", kPolygons, "場地区域", kind_name(254)},
        {"水部界", "線", kLines, "水部界", kind_only()},
        {"水部区域", "面", kPolygons, "水部区域", kind_name(100)},
        {"公共建物界", "線", kLines, "公共建物界", kind_only()},
        {"公共建物区域", "面", kPolygons, "公共建物区域", kind_name(100)},
        {"三角点", "点", kPoints, "三角点",
         {id_field(), text("点コード", "TENCODE", 16), text("点名", "TENMEI", 100), text("等級種別", "SHUBETSU", 20),
          text("第3次メッシュ", "MESH3CODE", 8), text("地図コード", "CHIZUCODE", 16)}},
    };
    return layers;
}

int dm2500a_row_category(std::size_t row) { return row < 16 ? kCategories[row] : 0; }

// Keeps a reference to on, so the caller's vector must outlive the job. Names and messages are
// converted here once per row instead of once per feature.
Dm2500aJob::Dm2500aJob(const std::vector<int>& on) : on_(on) {
    for (const LayerDef& layer : dm2500a_layers()) {
        row_names_.push_back(J(layer.output_name));
        row_messages_.push_back(row_names_.back() + J("を変換しています..."));
    }
}

// True only when a switched-on polygon row of this category has this element. With the row off the
// feature is not kept for later, and convert_rows passes it by.
bool Dm2500aJob::put_off(int category, std::string_view tag) const {
    const auto& layers = dm2500a_layers();
    for (std::size_t row = 0; row < layers.size(); ++row)
        if (row < on_.size() && on_[row] && kCategories[row] == category && layers[row].kind == kPolygons &&
            layers[row].element_path == tag)
            return true;
    return false;
}

void Dm2500aJob::convert_file(const Dm2500aFile& file, JpgisFileRead& read) {
    read_ = &read;
    SheetNotes& progress = read.notes;
    progress.set_message(format1("%s ファイルを処理しています", file.name));
    progress.advance(texts().loading, 0);
    if (!reader_.open(file.path)) {
        progress.log(format1("入力ファイル %s が開けません。\n", path_to_text(file.path)));
        return;
    }
    // Index, spans and waiting polygons belong to one file; offsets left from an earlier file
    // would point into the wrong one.
    boundaries_.clear();
    spans_.clear();
    polygons_.clear();
    // Has to precede the first next: it gives the category and leaves the reader at the start of
    // the body, from where progress is counted.
    category_ = reader_.read_header();
    progress.set_total(static_cast<std::int64_t>(reader_.size() - reader_.body_start()));
    progress.set_done(0);
    message_ = texts().reading;
    std::uint64_t advanced_to = reader_.body_start();
    std::int64_t parsed = 0;
    Dm2500aFeature feature;
    while (reader_.next(feature)) {
        if (put_off(category_, feature.tag)) {
            // Only the two offsets are kept, not the text. advanced_to stays where it was, so the
            // bytes of this feature go into the next progress step.
            polygons_.push_back({feature.start, feature.end});
            continue;
        }
        if (!parse(feature)) continue;
        if (++parsed % 100 == 0) {
            progress.advance(message_, static_cast<std::int64_t>(feature.end - advanced_to));
            advanced_to = feature.end;
        }
        const XmlNode root = select_one(feature_doc_, "/GI");
        convert_rows(root, false, file);
        // Does not depend on the line's own row being switched on, since polygons need the line
        // either way.
        if (boundary_category(category_)) register_boundary(root, feature);
    }
    // Every boundary line of the file is known now.
    boundaries_.sort();
    for (const Span& s : polygons_) {
        if (!reader_.read_back(s.start, s.end, feature)) {
            progress.log(format1("入力ファイル %s が開けません。\n", path_to_text(file.path)));
            break;
        }
        if (parse(feature)) convert_rows(select_one(feature_doc_, "/GI"), true, file);
    }
    progress.advance(message_ + texts().converted, 0);
    reader_.close();
}

// A block that cannot be parsed is logged with its text and left out; a boundary line lost this
// way is later reported as missing by the polygons that name it.
bool Dm2500aJob::parse(const Dm2500aFeature& feature) {
    if (feature_doc_.parse_text(feature.document)) return true;
    // One block, one problem.
    read_->notes.log(texts().data_error +
                     utf8_to_cp932(feature_doc_.parse_error_reason()) + "\n" + utf8_to_cp932(feature.text) +
                     texts().rule);
    return false;
}

void Dm2500aJob::convert_rows(XmlNode root, bool polygons, const Dm2500aFile& file) {
    const auto& layers = dm2500a_layers();
    for (std::size_t row = 0; row < layers.size(); ++row) {
        const LayerDef& layer = layers[row];
        // A row takes part when it is switched on, belongs to the file's category and has the
        // geometry of this pass: points and lines during the reading, polygons after it.
        if (row >= on_.size() || !on_[row] || kCategories[row] != category_ || (layer.kind == kPolygons) != polygons) continue;
        features_.clear();
        select_all(root, layer.element_path, features_);
        if (features_.empty()) continue;
        message_ = row_messages_[row];
        // The converters must leave features_ alone while this loop walks it; they work in nodes_,
        // generators_ and interiors_.
        for (const XmlNode feature : features_) {
            if (layer.kind == kPoints) convert_point(row, feature, file);
            else if (layer.kind == kLines) convert_line(row, feature, file);
            else convert_polygon(row, feature, file);
        }
    }
}

void Dm2500aJob::register_boundary(XmlNode root, const Dm2500aFeature& feature) {
    const XmlNode line = select_one(first_child_element(root), "線");
    if (!line) return;
    const auto id = attribute_utf8(line, "id");
    if (!id) return;
    // The entry number is the index the span is about to get, so add has to come before push_back.
    boundaries_.add(static_cast<std::int32_t>(spans_.size()), *id);
    spans_.push_back({feature.start, feature.end});
}

void Dm2500aJob::skip(const Dm2500aFile& file, XmlNode feature, const std::string& reason) {
    const Texts& t = texts();
    read_->notes.log(t.input + path_to_text(file.path) + t.feature + attribute_text(feature, "id").value_or("") +
                     t.not_converted + reason + t.not_converted_end);
}

void Dm2500aJob::field_values(std::size_t row, XmlNode feature) {
    const LayerDef& layer = dm2500a_layers()[row];
    ShapeBatch& w = read_->sets[row];
    const std::string id = attribute_text(feature, "id").value_or("");
    w.fields[0].value = cut_to_width(id, static_cast<std::size_t>(layer.fields[0].width));
    for (std::size_t j = 1; j < layer.fields.size(); ++j) {
        const FieldDef& f = layer.fields[j];
        const XmlNode node = select_one(feature, f.xml_name);
        // An absent element gives an empty value, so nothing of the previous feature stays in the
        // batch's field.
        const std::string value = node ? cut_to_width(node_text(node), kCopyLimit) : std::string();
        const auto width = static_cast<std::size_t>(f.width);
        // A 名称 of 120 bytes in a field 100 wide is logged in full, then stored with at most 100
        // bytes; of 300 bytes the log shows at most 254.
        if (value.size() > width) {
            // One block, one problem.
            const std::string limit = format1("下記のデータは、文字長が%sバイトを超えたため切り捨てられます。\n",
                                              std::to_string(f.width));
            read_->notes.log(texts().overflow + limit + row_names_[row] + texts().id + id + "\n" +
                             std::string(f.dbf_name) + " = " + value +
                             "\n=====================================\n");
        }
        // Cut at a whole character: no half of a double-byte character ends a field.
        w.fields[j].value = cut_to_width(value, width);
    }
}

void Dm2500aJob::convert_point(std::size_t row, XmlNode feature, const Dm2500aFile& file) {
    const XmlNode node = select_one(feature, "点/position/coordinate");
    if (!node) return skip(file, feature, texts().no_geometry);
    const XmlPosition p = parse_position(node_text_utf8(node));
    ShapeBatch& w = read_->sets[row];
    const double box[4] = {p.x, p.y, p.x, p.y};
    widen_extent(w, box);
    field_values(row, feature);
    w.write_point(p.x, p.y);
}

void Dm2500aJob::convert_line(std::size_t row, XmlNode feature, const Dm2500aFile& file) {
    const XmlNode control = select_one(feature, "線/segment/controlPoint");
    nodes_.clear();
    if (control) select_all(control, "column/direct/coordinate", nodes_);
    if (nodes_.empty()) return skip(file, feature, texts().no_geometry);
    points_.clear();
    box_[0] = box_[1] = kBoxStart;
    box_[2] = box_[3] = -kBoxStart;
    for (const XmlNode n : nodes_) {
        const XmlPosition p = parse_position(node_text_utf8(n));
        points_.push_back({p.x, p.y});
        widen(box_, p.x, p.y);
    }
    ShapeBatch& w = read_->sets[row];
    widen_extent(w, box_);
    field_values(row, feature);
    ShapeHeader h = header_for(points_.data(), static_cast<int>(points_.size()), kShapePolyline);
    h.part_count = 1;
    w.write_line(h, points_.data());
}

// Appends one ring to points_, walking it backwards. Take the generators A and _B, with A stored
// as p1 p2 and B as p1 p3 p2: B comes first in stored order, then A reversed without its first
// point, which gives p1 p3 p2 p1. Lines that cannot be found or read are logged and passed over.
void Dm2500aJob::assemble_ring(XmlNode ring, const std::string& polygon_id, const Dm2500aFile& file) {
    generators_.clear();
    select_all(ring, "generator", generators_);
    const std::size_t ring_start = points_.size();
    Dm2500aFeature line;
    for (std::size_t k = generators_.size(); k-- > 0;) {
        const auto ref = attribute_utf8(generators_[k], "idref");
        if (!ref) continue;
        // The leading _ decides the direction and is not part of the identifier: _L7 looks up L7
        // and takes its points as stored, L7 takes them last to first.
        const bool stored_order = ref->starts_with('_');
        const std::string_view id = stored_order ? std::string_view(*ref).substr(1) : std::string_view(*ref);
        const std::int32_t entry = boundaries_.lookup(id);
        const auto missing = [&](const std::string& why) {
            const Texts& t = texts();
            read_->notes.log(t.input + path_to_text(file.path) + t.area + polygon_id + t.boundary + utf8_to_cp932(id) +
                             why);
        };
        if (entry < 0) {
            missing(texts().missing);
            continue;
        }
        const Span& s = spans_[static_cast<std::size_t>(entry)];
        // line_doc_ is separate from feature_doc_, whose nodes (ring, generators_ and interiors_)
        // are still in use here.
        if (!reader_.read_back(s.start, s.end, line) || !line_doc_.parse_text(line.document)) {
            missing(texts().unreadable);
            continue;
        }
        nodes_.clear();
        select_all(first_child_element(select_one(line_doc_, "/GI")), "線/segment/controlPoint/column/direct/coordinate",
                   nodes_);
        // Each boundary line after the first begins where the previous ended.
        std::size_t skip_first = points_.size() > ring_start ? 1 : 0;
        // Dropping a point depends on what the ring already holds, not on the place in
        // generators_: when the first line visited is missing, the next one still gives all its
        // points.
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            if (skip_first > 0) {
                --skip_first;
                continue;
            }
            const XmlNode n = stored_order ? nodes_[i] : nodes_[nodes_.size() - 1 - i];
            const XmlPosition p = parse_position(node_text_utf8(n));
            points_.push_back({p.x, p.y});
            widen(box_, p.x, p.y);
        }
    }
    // The shapefile format wants closed rings.
    if (points_.size() > ring_start) {
        const ShapePoint first = points_[ring_start];
        const ShapePoint last = points_.back();
        if (first.x != last.x || first.y != last.y) points_.push_back(first);
    }
}

void Dm2500aJob::convert_polygon(std::size_t row, XmlNode feature, const Dm2500aFile& file) {
    // Both rows name the element 行政区域, so with both on a feature comes here twice. 大字・町丁目 gives
    // true != false on row 1 and returns, true != true on row 2 and goes on.
    if (row == kCityRow || row == kCityRow + 1) {
        // 行政区域: 大字・町丁目 to the second row only, any other kind to the
        // first only, no kind to both.
        const XmlNode kind = select_one(feature, "種別");
        if (kind && (node_text_utf8(kind) == "大字・町丁目") != (row == kCityRow + 1)) return;
    }
    const XmlNode exterior = select_one(feature, "面/patch/boundary/exterior");
    if (!exterior) return skip(file, feature, texts().no_exterior);
    const std::string id = attribute_text(feature, "id").value_or("");
    points_.clear();
    starts_.clear();
    box_[0] = box_[1] = kBoxStart;
    box_[2] = box_[3] = -kBoxStart;
    interiors_.clear();
    select_all(feature, "面/patch/boundary/interior", interiors_);
    // The exterior, then the interiors last to first; a ring without points
    // gives no part.
    for (std::size_t k = interiors_.size() + 1; k-- > 0;) {
        // The highest k stands for the exterior: with two interiors the order is exterior,
        // interiors_[1], interiors_[0]. An exterior of 5 points followed by an interior of 4 gives
        // starts_ 0 and 5.
        const std::size_t at = points_.size();
        assemble_ring(k == interiors_.size() ? exterior : interiors_[k], id, file);
        if (points_.size() > at) starts_.push_back(static_cast<int>(at));
    }
    if (starts_.empty()) return skip(file, feature, texts().no_geometry);
    ShapeBatch& w = read_->sets[row];
    widen_extent(w, box_);
    field_values(row, feature);
    ShapeHeader h = header_for(points_.data(), static_cast<int>(points_.size()), kShapePolygon);
    h.part_count = static_cast<int>(starts_.size());
    // The shapefile format tells outer rings from holes by their direction, so the rings are
    // oriented between assembly and writing.
    ShapeWriter::orient_rings(h, h.part_count, starts_.data(), points_.data());
    w.write_polygon(h, h.part_count, starts_.data(), points_.data());
}

bool run_dm2500a(const Dm2500aRun& run, Host& host) {
    JpgisRun files;
    for (const Dm2500aFile& f : run.files) files.files.push_back({f.path, f.name, {}, 0});
    files.layer_on = run.layer_on;
    files.layer_names = run.layer_names;
    files.output_folder = run.output_folder;
    files.zone = run.zone;
    return run_jpgis_files(dm2500a_layers(), false, files, host,
                           [](const JpgisFile& file, const std::vector<int>& on, JpgisFileRead& read) {
                               // A new job for each file: reader, index and scratch lists are its
                               // own, so files read on different threads share no job state.
                               Dm2500aJob(on).convert_file({file.path, file.name}, read);
                           });
}

}  // namespace grivlet::xml
