#include "convert/dm2500/dm2500_job.h"

#include <algorithm>
#include <cstdio>

#include "convert/dm2500/building_image.h"
#include "convert/dm2500/dm2500_layers.h"
#include "convert/legacy/field_values.h"
#include "job/close_outputs.h"
#include "job/run_frame.h"
#include "platform/cp932.h"
#include "platform/file_lookup.h"

namespace grivlet {

namespace {

// The log and status texts of the job, as program text.
struct JobTexts {
    std::string file = J("ファイル ");
    std::string cannot_open_sheet = J(" がオープンできません。\n");
    std::string cannot_open = J(" がオープン出来ません。\n");
    std::string too_few = J(" のレコード数が足りません。\n");
    std::string wrong_count = J(" のレコード数が違います。\n");
    std::string no_line = J("%s :: CODE=%04d , ID=%d に対するラインレコードがありません。\n");
    std::string no_polygon = J("%s :: CODE=%04d , ID=%d に対するポリゴンレコードがありません。\n");
    std::string no_point = J("%s :: CODE=%04d , ID=%d に対するポイントレコードがありません。\n");
    std::string line_code = J("%s :: CODE=%04d , ID=%d に対するラインの図式分類コードが違います。\n");
    std::string polygon_code = J("%s :: CODE=%04d , ID=%d に対するポリゴンの図式分類コードが違います。\n");
    std::string point_code = J("%s :: CODE=%04d , ID=%d に対するポイントの図式分類コードが違います。\n");
    std::string no_centre = J("%s :: CODE=%04d , ID=%d , ARCID=%d に対する中心線がありません。\n");
    std::string not_centre = J("%s :: CODE=%04d , ID=%d , ARCID=%d に対するラインが中心線ではありません。\n");
    std::string tie_arc = J("%s :: ARCID=%d , NODE=%d-%d に対するラインがありません。\n");
    std::string tie_start = J("%s :: ARCID=%d , NODE=%d-%d に対する始点ノードがありません。\n");
    std::string tie_end = J("%s :: ARCID=%d , NODE=%d-%d に対する終点ノードがありません。\n");
    std::string unclosed = J("%s :: CODE=%04d , ID=%d ポリゴンが閉じていません。\n");
    std::string too_many_points = J("%s :: CODE=%04d , ID=%d ポリゴンの点数が多すぎます。\n");
    std::string set_failed_head = J("シェープファイル ");
    std::string set_failed_tail = J("が作成できません。\n");
    std::string road_table_failed = J("シェープファイル 道路線（DBF）が作成できません。\n");
    std::string processing = J("を処理中です。");
    std::string images = J("建物イメージを処理中です。");
    std::string catalogue_failed = J("建物イメージカタログ（DBF）が作成できません。\n");
    std::string image_short = J(" のイメージデータが足りません。\n");
    std::string image_zone = J(" の系番号が正しくないため、建物イメージを変換できません。\n");
};

const JobTexts& texts() {
    static const JobTexts t;
    return t;
}

constexpr int kUnresolved = 999999;

bool is_connector(const ArcRecord& a) { return a.tag == 6 && a.count == 2; }
// An arc without points has no line to write.
bool written_as_line(const ArcRecord& a) { return a.tag != 5 && !is_connector(a) && a.count > 0; }
bool passes(int filter, int code) { return filter == 0 || code == filter; }

void define_fields(ShapeWriter& w, const std::vector<Dm2500Field>& fields) {
    w.clear_fields(static_cast<int>(fields.size()));
    for (const Dm2500Field& f : fields) w.define_field(f.name, f.type, f.width, f.decimals);
}

// The next attribute value; a value that ends in half a double-byte
// character (a damaged file) loses that byte.
std::string_view next_value(ValueList& values) { return drop_half_character(values.next()); }

// Table rows go through ShapeWriter::write_attributes, whose result (the
// values too wide for their fields) the writer also counts per field;
// close_table logs those counts, so each row's count needs no second report.

// "%lf" without the locale's decimal point.
std::string fixed6(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lf", v);
    for (char* c = buf; *c; ++c)
        if (*c == ',') *c = '.';
    return buf;
}

}  // namespace

std::filesystem::path dm2500_file(const std::filesystem::path& folder, std::string_view relative) {
    if (auto found = find_ci(folder, relative)) return *found;
    return folder / std::filesystem::path(std::string(relative));
}

Dm2500Job::Dm2500Job(Progress& progress, ErrorLog& log, std::filesystem::path output_folder)
    : progress_(progress), log_(log), output_folder_(std::move(output_folder)), reader_(log) {}

void Dm2500Job::load_sheet_table(const std::filesystem::path& input_folder, const std::vector<std::string>& names) {
    sheets_.clear();
    writer_.extent[0] = writer_.extent[1] = 99999999.0;
    writer_.extent[2] = writer_.extent[3] = -99999999.0;
    LineReader in;
    for (const std::string& name : names) {
        const std::filesystem::path folder = input_folder / text_to_path(name);
        const std::filesystem::path arc = dm2500_file(folder, "GYOUSEI/GYOUSEI.ARC");
        if (!in.open(arc)) {
            // Without its GYOUSEI.ARC a sheet has no origin: it is left out of
            // the whole run, and the run reports it.
            log_.log(texts().file + path_to_text(arc) + texts().cannot_open_sheet);
            continue;
        }
        Dm2500Header h;
        reader_.read_header(in, h);
        in.close();
        Dm2500Sheet s;
        s.name = name;
        s.folder = folder;
        s.datum = h.datum;
        s.zone = h.zone;
        std::copy(h.box, h.box + 4, s.box);
        s.origin_east = h.origin_east;
        s.origin_north = h.origin_north;
        writer_.extent[0] = std::min(writer_.extent[0], s.box[0]);
        writer_.extent[1] = std::min(writer_.extent[1], s.box[1]);
        writer_.extent[2] = std::max(writer_.extent[2], s.box[2]);
        writer_.extent[3] = std::max(writer_.extent[3], s.box[3]);
        sheets_.push_back(std::move(s));
    }
}

// ---- arcs, nodes, connections -------------------------------------------------------

void Dm2500Job::write_plain_arcs(const Dm2500Sheet& sheet) {
    const auto& arcs = reader_.arcs();
    const auto& points = reader_.arc_points();
    set_text(writer_.fields[0].value, sheet.name);
    for (const ArcRecord& a : arcs) {
        if (!written_as_line(a)) continue;
        set_text(writer_.fields[1].value, drop_half_character(a.label));
        set_int(writer_.fields[2].value, a.tag);
        set_int(writer_.fields[3].value, a.number);
        writer_.write_line(header_for(points.data() + a.first, a.count, kShapePolyline), points.data() + a.first);
    }
}

void Dm2500Job::write_nodes(const Dm2500Sheet& sheet) {
    set_text(writer_.fields[0].value, sheet.name);
    for (const FeatureRecord& n : reader_.features()) {
        set_int(writer_.fields[1].value, n.number);
        set_int(writer_.fields[2].value, n.tag);
        writer_.write_point(n.x, n.y);
    }
}

void Dm2500Job::write_connections(const Dm2500Sheet& sheet, const std::filesystem::path& path) {
    const JobTexts& t = texts();
    const std::string p = path_to_text(path);
    LineReader& in = attr_;
    if (!in.open(path)) {
        log_.log(p + t.cannot_open);
        return;
    }
    Dm2500Header h;
    reader_.read_header(in, h);
    std::string_view line;
    for (int r = 0; r < h.record_count; ++r) {
        if (!in.next(line)) {
            log_.log(p + t.wrong_count);
            break;
        }
        CommaFields f(line);
        const int arc = f.next_int(), start = f.next_int(), end = f.next_int();
        set_text(writer_.fields[0].value, sheet.name);
        const int a = reader_.arc_position(arc);
        const int s = reader_.feature_position(start);
        const int e = reader_.feature_position(end);
        if (a < 0) log_.logf(t.tie_arc.c_str(), p.c_str(), arc, start, end);
        if (s < 0) log_.logf(t.tie_start.c_str(), p.c_str(), arc, start, end);
        if (e < 0) log_.logf(t.tie_end.c_str(), p.c_str(), arc, start, end);
        set_int(writer_.fields[1].value, a < 0 ? kUnresolved : reader_.arcs()[static_cast<std::size_t>(a)].number);
        set_int(writer_.fields[2].value,
                s < 0 ? kUnresolved : reader_.features()[static_cast<std::size_t>(s)].number);
        set_int(writer_.fields[3].value,
                e < 0 ? kUnresolved : reader_.features()[static_cast<std::size_t>(e)].number);
        writer_.write_attributes();
    }
    in.close();
}

void Dm2500Job::write_road_names(const Dm2500Sheet& sheet, const std::filesystem::path& path) {
    const JobTexts& t = texts();
    const std::string p = path_to_text(path);
    LineReader& in = attr_;
    if (!in.open(path)) {
        log_.log(p + t.cannot_open);
        return;
    }
    Dm2500Header h;
    reader_.read_header(in, h);
    std::string_view line;
    for (int r = 0; r < h.record_count; ++r) {
        if (!in.next(line)) {
            log_.log(p + t.wrong_count);
            break;
        }
        line = trim_right(line);
        CommaFields f(line.empty() ? line : line.substr(1));
        const int code = f.next_int(), id = f.next_int(), n = f.next_int();
        if (n == 0) continue;
        const int a = reader_.arc_position(id);
        if (a < 0) {
            log_.logf(t.no_line.c_str(), p.c_str(), code, id);
            continue;
        }
        const ArcRecord& arc = reader_.arcs()[static_cast<std::size_t>(a)];
        if (arc.code != code) log_.logf(t.line_code.c_str(), p.c_str(), code, id);
        set_text(writer_.fields[0].value, sheet.name);
        set_int(writer_.fields[1].value, arc.number);
        ValueList values(dm2500_value_list(line));
        fill_slots(2, n, values);
        if (!writer_.fields[2].value.empty()) writer_.write_attributes();
    }
    in.close();
}

// ---- attribute files ----------------------------------------------------------------

bool Dm2500Job::index_attributes(const std::filesystem::path& path, Kind kind, int filter) {
    const JobTexts& t = texts();
    const std::string p = path_to_text(path);
    attribute_index_.clear();
    if (!attr_.open(path)) {
        log_.log(p + t.cannot_open);
        return false;
    }
    Dm2500Header h;
    reader_.read_header(attr_, h);
    std::string_view line;
    for (int r = 0; r < h.record_count; ++r) {
        const std::uint64_t at = attr_.position();
        if (!attr_.next(line)) {
            log_.log(p + t.too_few);
            break;
        }
        CommaFields f(line.empty() ? line : line.substr(1));
        const int code = f.next_int(), id = f.next_int();
        if (kind == Kind::kPoint) {
            if (!passes(filter, code)) continue;
            const int pos = reader_.feature_position(id);
            if (pos < 0) {
                log_.logf(t.no_point.c_str(), p.c_str(), code, id);
                continue;
            }
            if (reader_.features()[static_cast<std::size_t>(pos)].code != code)
                log_.logf(t.point_code.c_str(), p.c_str(), code, id);
            attribute_index_.add(id, static_cast<std::int64_t>(at));
            continue;
        }
        const bool line_kind = kind == Kind::kLine;
        const int pos = line_kind ? reader_.arc_position(id) : reader_.feature_position(id);
        if (pos < 0) {
            if (passes(filter, code)) log_.logf((line_kind ? t.no_line : t.no_polygon).c_str(), p.c_str(), code, id);
            continue;
        }
        const int own = line_kind ? reader_.arcs()[static_cast<std::size_t>(pos)].code
                                  : reader_.features()[static_cast<std::size_t>(pos)].code;
        if (passes(filter, code) && own != code)
            log_.logf((line_kind ? t.line_code : t.polygon_code).c_str(), p.c_str(), code, id);
        attribute_index_.add(id, static_cast<std::int64_t>(at));
    }
    attribute_index_.finish();
    return true;
}

bool Dm2500Job::fetch(int id, int& n, std::string_view& values) {
    n = 0;
    values = {};
    const std::int64_t at = attribute_index_.find(id);
    std::string_view line;
    if (at < 0 || !attr_.seek(static_cast<std::uint64_t>(at)) || !attr_.next(line)) return false;
    line = trim_right(line);
    CommaFields f(line.empty() ? line : line.substr(1));
    f.next_int();
    f.next_int();
    n = f.next_int();
    values = dm2500_value_list(line);
    return true;
}

void Dm2500Job::fill_slots(int first, int n, ValueList& values) {
    const int slots = writer_.declared_field_count();
    for (int i = first; i < slots; ++i) {
        if (i - first < n)
            set_text(writer_.fields[i].value, next_value(values));
        else
            writer_.fields[i].value.clear();
    }
}

bool Dm2500Job::next_group(int& consumed, int n, int repeat, ValueList& values) {
    // Each further group of `repeat` values is one more record of the same
    // geometry; a list that ends before its count ends the records.
    if (repeat <= 0 || consumed >= n || values.exhausted()) return false;
    const int slots = writer_.declared_field_count();
    for (int i = slots - repeat; i < slots; ++i, ++consumed) set_text(writer_.fields[i].value, next_value(values));
    return true;
}

void Dm2500Job::resolve_reference(std::string& slot, const std::string& path_text, int code, int id,
                                  int reference_code) {
    const JobTexts& t = texts();
    const int arc = dm2500_int(slot);
    const int pos = reader_.arc_position(arc);
    int result = kUnresolved;
    if (pos < 0) {
        log_.logf(t.no_centre.c_str(), path_text.c_str(), code, id, arc);
    } else if (reader_.arcs()[static_cast<std::size_t>(pos)].code != reference_code) {
        log_.logf(t.not_centre.c_str(), path_text.c_str(), code, id, arc);
    } else {
        result = reader_.arcs()[static_cast<std::size_t>(pos)].number;
    }
    set_int(slot, result);
}

void Dm2500Job::write_attributed_arcs(const Dm2500Sheet& sheet, const std::filesystem::path& path, int filter,
                                      int reference_slot, int reference_code) {
    if (!index_attributes(path, Kind::kLine, filter)) return;
    const std::string p = path_to_text(path);
    const auto& points = reader_.arc_points();
    const int slots = writer_.declared_field_count();
    for (const ArcRecord& a : reader_.arcs()) {
        if (!passes(filter, a.code) || !written_as_line(a)) continue;
        int n = 0;
        std::string_view list;
        fetch(a.id, n, list);
        ValueList values(list);
        set_text(writer_.fields[0].value, sheet.name);
        set_text(writer_.fields[1].value, drop_half_character(a.label));
        set_int(writer_.fields[2].value, a.tag);
        set_int(writer_.fields[3].value, a.number);
        fill_slots(4, n, values);
        if (reference_slot >= 4 && reference_slot < slots)
            resolve_reference(writer_.fields[reference_slot].value, p, a.code, a.id, reference_code);
        writer_.write_line(header_for(points.data() + a.first, a.count, kShapePolyline), points.data() + a.first);
    }
    attr_.close();
}

void Dm2500Job::write_attributed_points(const Dm2500Sheet& sheet, const std::filesystem::path& path, int repeat) {
    if (!index_attributes(path, Kind::kPoint, 0)) return;
    const int slots = writer_.declared_field_count();
    for (const FeatureRecord& r : reader_.features()) {
        int n = 0;
        std::string_view list;
        fetch(r.id, n, list);
        ValueList values(list);
        set_text(writer_.fields[0].value, sheet.name);
        set_text(writer_.fields[1].value, drop_half_character(r.label));
        set_int(writer_.fields[2].value, r.number);
        fill_slots(3, n, values);
        writer_.write_point(r.x, r.y);
        for (int consumed = slots - 3; next_group(consumed, n, repeat, values);) {
            set_int(writer_.fields[2].value, r.number);
            writer_.write_point(r.x, r.y);
        }
    }
    attr_.close();
}

void Dm2500Job::write_attributed_polygons(const Dm2500Sheet& sheet, const std::filesystem::path& path, int filter,
                                          int repeat, int reference_slot, int reference_code) {
    if (!index_attributes(path, Kind::kPolygon, filter)) return;
    const JobTexts& t = texts();
    const std::string p = path_to_text(path);
    const int slots = writer_.declared_field_count();
    for (const FeatureRecord& r : reader_.features()) {
        if (!passes(filter, r.code)) continue;
        int n = 0;
        std::string_view list;
        fetch(r.id, n, list);
        const auto result = rings_.assemble(reader_.references().data() + r.ref_first, r.ref_count, reader_);
        if (result != PolygonRings::Result::kClosed) {
            log_.logf((result == PolygonRings::Result::kUnclosed ? t.unclosed : t.too_many_points).c_str(),
                      p.c_str(), r.code, r.id);
            continue;
        }
        ShapeHeader header = rings_.header();
        ValueList values(list);
        set_text(writer_.fields[0].value, sheet.name);
        set_text(writer_.fields[1].value, drop_half_character(r.label));
        set_int(writer_.fields[2].value, r.number);
        fill_slots(3, n, values);
        if (reference_slot >= 3 && reference_slot < slots)
            resolve_reference(writer_.fields[reference_slot].value, p, r.code, r.id, reference_code);
        std::vector<ShapePoint>& points = rings_.points();
        const int parts = header.part_count;
        ShapeWriter::orient_rings(header, parts, rings_.part_starts().data(), points.data());
        writer_.write_polygon(header, parts, rings_.part_starts().data(), points.data());
        for (int consumed = slots - 3; next_group(consumed, n, repeat, values);) {
            set_int(writer_.fields[2].value, r.number);
            writer_.write_polygon(header, parts, rings_.part_starts().data(), points.data());
        }
    }
    attr_.close();
}

// ---- layers ---------------------------------------------------------------------------

void Dm2500Job::read_and_write(int layer, const Dm2500Sheet& sheet) {
    const Dm2500Layer& def = dm2500_layer(layer);
    for (const char* file : def.files) {
        const std::filesystem::path path = dm2500_file(sheet.folder, file);
        const std::string_view name(file);
        const std::string_view ext = name.substr(name.size() - 4);
        bool ok = false;
        if (ext == ".ARC")
            ok = reader_.read_arc_file(sheet, path, def.report);
        else if (ext == ".NOD")
            ok = reader_.read_node_file(sheet, path, def.report);
        else if (ext == ".PNT")
            ok = reader_.read_point_file(sheet, path, def.report);
        else
            ok = reader_.read_polygon_file(sheet, path, def.report);
        if (!ok) return;
    }
    const std::filesystem::path attributes = def.attributes ? dm2500_file(sheet.folder, def.attributes)
                                                            : std::filesystem::path();
    switch (def.op) {
    case Dm2500Op::kPlainArcs: write_plain_arcs(sheet); break;
    case Dm2500Op::kNodes: write_nodes(sheet); break;
    case Dm2500Op::kConnections: write_connections(sheet, attributes); break;
    case Dm2500Op::kAttributedArcs:
        write_attributed_arcs(sheet, attributes, def.filter, def.reference_slot, def.reference_code);
        if (def.second_filter)
            write_attributed_arcs(sheet, attributes, def.second_filter, def.reference_slot, def.reference_code);
        break;
    case Dm2500Op::kAttributedPoints: write_attributed_points(sheet, attributes, def.repeat); break;
    case Dm2500Op::kAttributedPolygons:
        write_attributed_polygons(sheet, attributes, def.filter, def.repeat, def.reference_slot,
                                  def.reference_code);
        break;
    case Dm2500Op::kImages: break;
    }
}

void Dm2500Job::run_layer(int layer, const std::string& name, int zone) {
    const JobTexts& t = texts();
    const Dm2500Layer& def = dm2500_layer(layer);
    const std::string label = J(def.label);
    define_fields(writer_, def.fields);
    const std::filesystem::path base = output_folder_ / name;
    const bool table_only = def.shape_type == 0;
    const bool created = table_only ? writer_.create_table_only(base) : writer_.create(base, def.shape_type);
    if (!created) {
        log_.log(t.set_failed_head + label + t.set_failed_tail);
        return;
    }
    progress_.set_message(label + t.processing);
    reader_.reset_counters();
    // Layer 1 goes through its sheets twice (lines, then the names table),
    // each pass with half the steps.
    const int step = layer == 1 ? 5 : 10;
    for (const Dm2500Sheet& sheet : sheets_) {
        reader_.reset_indexes();
        progress_.advance(path_to_text(sheet.folder), step);
        read_and_write(layer, sheet);
    }
    if (table_only)
        close_table(writer_, log_);
    else
        close_set(writer_, zone, log_);
    if (layer != 1) return;

    define_fields(writer_, dm2500_road_name_fields());
    if (!writer_.create_table_only(output_folder_ / (name + "name"))) {
        log_.log(t.road_table_failed);
        return;
    }
    reader_.reset_counters();
    for (const Dm2500Sheet& sheet : sheets_) {
        reader_.reset_indexes();
        progress_.advance(path_to_text(sheet.folder), step);
        if (reader_.read_arc_file(sheet, dm2500_file(sheet.folder, "ROAD/ROADNTWK.ARC"), false))
            write_road_names(sheet, dm2500_file(sheet.folder, "ROAD/ROAD.ATR"));
    }
    close_table(writer_, log_);
}

void Dm2500Job::write_building_images() {
    const JobTexts& t = texts();
    progress_.set_message(t.images);
    writer_.clear_fields(5);
    writer_.define_field("IMAGE", 'C', 96, 0);
    writer_.define_field("XMIN", 'N', 13, 3);
    writer_.define_field("YMIN", 'N', 13, 3);
    writer_.define_field("XMAX", 'N', 13, 3);
    writer_.define_field("YMAX", 'N', 13, 3);
    if (!writer_.create_table_only(output_folder_ / "tatemonoimg")) {
        log_.log(t.catalogue_failed);
        return;
    }
    for (const Dm2500Sheet& sheet : sheets_) {
        const auto image = find_ci(sheet.folder, "TATEMONO/TATEMONO.IMG");
        if (!image) {
            progress_.advance("", 10);
            continue;
        }
        // Only the file name is upper-cased; the output folder stays as given.
        const std::string file_name = upper_cp932("img" + sheet.name + ".tif");
        const std::filesystem::path tiff = output_folder_ / text_to_path(file_name);
        const std::string image_text = path_to_text(*image);
        switch (convert_building_image(sheet, *image, tiff, &progress_, path_to_text(sheet.folder))) {
        case ImageResult::kWritten: break;
        case ImageResult::kShortInput: log_.log(image_text + t.image_short); break;
        case ImageResult::kCannotOpen: log_.log(image_text + t.cannot_open); break;
        case ImageResult::kNoZone: log_.log(image_text + t.image_zone); break;
        case ImageResult::kWriteFailed: log_.log(write_failed_text(file_name)); break;
        }
        set_text(writer_.fields[0].value, file_name);
        set_text(writer_.fields[1].value, fixed6(sheet.box[0]));
        set_text(writer_.fields[2].value, fixed6(sheet.box[1]));
        set_text(writer_.fields[3].value, fixed6(sheet.box[2]));
        set_text(writer_.fields[4].value, fixed6(sheet.box[3]));
        writer_.write_attributes();
    }
    close_table(writer_, log_);
}

// ---- the run ----------------------------------------------------------------------------

bool run_dm2500(const Dm2500Request& request, Host& host) {
    RunFrame frame(host, request.output_folder);
    if (!frame.begin()) return false;
    CWorkJobDlg& progress = frame.progress();
    Dm2500Job job(progress, frame.log(), request.output_folder);
    job.load_sheet_table(request.input_folder, request.sheet_names);
    // A sheet left out for want of its GYOUSEI.ARC stays a counted problem.
    const auto ticked = std::count_if(request.layer_on.begin(), request.layer_on.end(), [](int on) { return on; });
    progress.total = static_cast<std::int64_t>(ticked) * static_cast<std::int64_t>(job.sheets().size()) * 10;
    progress.done = 0;
    for (int layer = 1; layer <= kDm2500Layers; ++layer) {
        if (!request.layer_on[static_cast<std::size_t>(layer - 1)]) continue;
        if (layer == kDm2500ImageLayer)
            job.write_building_images();
        else
            job.run_layer(layer, request.layer_names[static_cast<std::size_t>(layer - 1)], request.zone);
    }
    return frame.finish();
}

}  // namespace grivlet
