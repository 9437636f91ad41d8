/*
 * Converts JMC map files into up to seven shape sets of lines, polygons and points. A folder scan
 * fills the sheet list from the first line of each file, and a run then reads the chosen sheets
 * one layer at a time. Each layer's tables are turned into records in batches that belong to that
 * sheet, while the output writers are set up separately by the run. The set number ties everything
 * together: it indexes the switches, file names, failure messages, field layouts and batches, so
 * these must keep one order.
 */
#include "convert/legacy/jmc_job.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "convert/legacy/sheet_sets_run.h"
#include "convert/legacy/signed_line_rings.h"
#include "convert/legacy/boundary_text.h"
#include "convert/legacy/field_values.h"
#include "platform/cp932.h"
#include "platform/file_lookup.h"

namespace grivlet {

namespace {

// One row per output set, indexed by set number; run_jmc takes both the shape type and the failure
// message from it, so a row moved here must move in define_set and field_count too.
struct SetDef {
    const char* message;  // creation failure
    int shape_type;
};

// In dialog order: all lines, administrative boundaries, roads, railways,
// rivers, administrative areas, annotations.
constexpr SetDef kSetDefs[JmcJob::kSets] = {
    {"シェープファイル （ライン）が作成できません。\n", kShapePolyline},
    {"シェープファイル 行政界（ライン）が作成できません。\n", kShapePolyline},
    {"シェープファイル 道路（ライン）が作成できません。\n", kShapePolyline},
    {"シェープファイル 鉄道（ライン）が作成できません。\n", kShapePolyline},
    {"シェープファイル 河川・湖沼（ライン）が作成できません。\n", kShapePolyline},
    {"シェープファイル 行政界（ポリゴン）が作成できません。\n", kShapePolygon},
    {"シェープファイル 注記（ポイント）が作成できません。\n", kShapePoint},
};

// The line set of a layer code besides set 0; -1 for none.
int line_set_of(int layer_code) {
    // Layer codes and set numbers part ways after 3: code 5 goes to set 4, while code 4 has no set
    // of its own and gives -1, as does code 7, whose annotations read_sheet handles separately.
    switch (layer_code) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 5: return 4;
    default: return -1;
    }
}

}  // namespace

// Replaces the list with one entry per *.dat file whose first line can be read. False means there
// is nothing to convert: either no file matched, which is shown in a message box, or every file
// was skipped, which is reported only through host.skipped.
bool scan_jmc_folder(const std::filesystem::path& folder, Host& host, std::vector<JmcSheet>& sheets) {
    sheets.clear();
    const auto files = list_ci(folder, "*.dat");
    if (files.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。"));
        return false;
    }
    std::string first;
    for (const auto& file : files) {
        if (!read_first_line(file, first)) {
            host.skipped(file, "cannot be read");
            continue;
        }
        JmcSheet sheet;
        sheet.code = std::string(field_text(first, 2, 4));
        sheet.path = file;
        primary_mesh_box(first, sheet.box);
        // The name is looked up from the code, so the code has to be set first.
        sheet.name = primary_mesh_name(sheet.code);
        sheets.push_back(std::move(sheet));
    }
    return !sheets.empty();
}

JmcJob::JmcJob(Host& host) : host_(host) {}

// Number of fields in a record of the set. read_sheet sizes its batches by this, so it must agree
// with the clear_fields count in define_set.
int JmcJob::field_count(int set) {
    switch (set) {
    case 0:
    case 1: return 6;
    case 5: return 2;
    default: return 4;
    }
}

// The order of the define_field calls is the field index the write functions use: fields[3] is
// LINECODE in a line set but NAME in the annotation set.
void JmcJob::define_set(int set) {
    ShapeWriter& w = writers_[static_cast<std::size_t>(set)];
    switch (set) {
    case 0:
    case 1:
        w.clear_fields(6);
        w.define_field("MESHID", 'N', 6, 0);
        w.define_field("LAYERCODE", 'N', 2, 0);
        w.define_field("DATACODE", 'N', 2, 0);
        w.define_field("LINECODE", 'N', 6, 0);
        w.define_field("LJISCODE", 'N', 5, 0);
        w.define_field("RJISCODE", 'N', 5, 0);
        break;
    case 2:
    case 3:
    case 4:
        w.clear_fields(4);
        w.define_field("MESHID", 'N', 6, 0);
        w.define_field("LAYERCODE", 'N', 2, 0);
        w.define_field("DATACODE", 'N', 2, 0);
        w.define_field("LINECODE", 'N', 6, 0);
        break;
    case 5:
        w.clear_fields(2);
        w.define_field("MESHID", 'N', 6, 0);
        w.define_field("JISCODE", 'N', 5, 0);
        break;
    default:
        w.clear_fields(4);
        w.define_field("MESHID", 'N', 6, 0);
        w.define_field("DATACODE", 'N', 2, 0);
        w.define_field("STYLE", 'N', 2, 0);
        w.define_field("NAME", 'C', 40, 0);
        break;
    }
}

void jmc_area_rings(const JmcReader& reader, const JmcArea& area, std::vector<ShapePoint>& out,
                    std::vector<int>& part_starts) {
    signed_line_rings(reader.points(), reader.serials(), reader.rings().data() + area.first_ring, area.ring_count,
                      [&](int serial) -> const JmcLine& { return reader.line(serial); }, out, part_starts);
}

namespace {

// The records of the layer just read, into a writer or a batch (Out: the
// record interface of ShapeWriter). The set's extent is widened by each record.

// Boxes of the lines of the layer just read, in used_serials order.
void line_headers(const JmcReader& reader, std::vector<ShapeHeader>& headers) {
    // One header is pushed per used serial, even for a line with data code 0, which gets an empty
    // one. This keeps headers[i] matched to used_serials()[i] in write_lines, which skips such
    // lines itself.
    headers.clear();
    const auto& points = reader.points();
    for (int serial : reader.used_serials()) {
        const JmcLine& line = reader.line(serial);
        headers.push_back(line.data_code == 0 ? ShapeHeader{}
                                              : header_for(points.data() + line.first, static_cast<int>(line.count),
                                                           kShapePolyline));
    }
}

// headers must come from line_headers for this same layer. with_codes may be true only for a set
// of six fields, since it fills fields[4] and fields[5].
template <class Out>
void write_lines(const JmcReader& reader, const std::vector<ShapeHeader>& headers, Out& w, bool with_codes) {
    const auto& points = reader.points();
    const auto& used = reader.used_serials();
    set_text(w.fields[0].value, reader.sheet_code());  // the same for every line of the layer
    // Made anew on each call, so the first record always sets its text, whatever an earlier layer
    // left there. After that only changes are converted: codes 3, 3, 4 convert twice.
    IntValue layer_code(w.fields[1].value), data_code(w.fields[2].value), line_code(w.fields[3].value);
    for (std::size_t i = 0; i < used.size(); ++i) {
        const JmcLine& line = reader.line(used[i]);
        if (line.data_code == 0 || line.count == 0) continue;  // a line without points is no shape
        const ShapePoint* p = points.data() + line.first;
        const ShapeHeader& h = headers[i];
        layer_code.set(line.layer_code);
        data_code.set(line.data_code);
        line_code.set(line.line_code);
        if (with_codes) {
            set_int(w.fields[4].value, line.left_code);
            set_int(w.fields[5].value, line.right_code);
        }
        widen_extent(w, h);
        w.write_line(h, p);
    }
}

template <class Out>
void write_polygons(const JmcReader& reader, Out& w, std::vector<ShapePoint>& ring_points,
                    std::vector<int>& part_starts) {
    for (const JmcArea& area : reader.areas()) {
        if (area.layer_code != 1) continue;
        jmc_area_rings(reader, area, ring_points, part_starts);
        // An area that yields no ring gives no record.
        if (part_starts.empty()) continue;
        ShapeHeader h = header_for(ring_points.data(), static_cast<int>(ring_points.size()), kShapePolygon);
        h.part_count = static_cast<int>(part_starts.size());
        set_text(w.fields[0].value, reader.sheet_code());
        set_int(w.fields[1].value, area.code);
        // Orientation works on ring_points in place, so it has to come before the write.
        ShapeWriter::orient_rings(h, h.part_count, part_starts.data(), ring_points.data());
        widen_extent(w, h);
        w.write_polygon(h, h.part_count, part_starts.data(), ring_points.data());
    }
}

template <class Out>
void write_annotations(const JmcReader& reader, Out& w) {
    for (const JmcAnnotation& a : reader.annotations()) {
        set_text(w.fields[0].value, reader.sheet_code());
        set_int(w.fields[1].value, a.data_code);
        set_text(w.fields[2].value, a.style);
        set_text(w.fields[3].value, a.name);
        ShapeHeader h;
        // The box of a point is the point itself, so widening the extent works as it does for
        // lines.
        h.xmin = h.xmax = a.position.x;
        h.ymin = h.ymax = a.position.y;
        widen_extent(w, h);
        w.write_point(a.position.x, a.position.y);
    }
}

}  // namespace

// Reads one whole sheet into its own batches and notes. It leaves writers_ and the host alone;
// messages and progress are kept in the result. A file that does not open still returns a result,
// with empty batches, a note and one problem counted.
JmcJob::SheetRead JmcJob::read_sheet(const JmcSheet& sheet, const std::array<bool, kSets>& on, bool output_sea) {
    SheetRead read;
    for (int i = 0; i < kSets; ++i) read.sets[static_cast<std::size_t>(i)] = ShapeBatch(field_count(i));
    JmcReader reader;
    reader.log = [&read](const std::string& m) { read.notes.log(m); ++read.problems; };
    reader.set_sea(output_sea);
    if (!reader.open(sheet.path)) {
        read.notes.log(format_text(J("入力ファイル %s が開けません。\n").c_str(), path_to_text(sheet.path).c_str()));
        ++read.problems;
        return read;
    }
    const std::string item = J("シェープファイルに変換中・・・");
    std::vector<ShapePoint> ring_points;
    std::vector<int> part_starts;
    std::vector<ShapeHeader> headers;
    std::uint64_t reported = 0;
    while (const int code = reader.read_jmc_layer()) {
        ++read.layers;
        const std::uint64_t now = reader.consumed();
        // consumed() is a running total, so only the growth is passed on: totals of 1000 and then
        // 2500 bytes advance by 1000 and 1500.
        read.notes.advance(item, static_cast<std::int64_t>(now - reported));
        reported = now;
        const int line_set = line_set_of(code);
        // The test for -1 comes first, as line_set is used as an index right after it. The boxes
        // are computed once and serve both set 0 and the layer's own set.
        if (line_set >= 0 && (on[0] || on[static_cast<std::size_t>(line_set)])) {
            line_headers(reader, headers);
            if (on[0]) write_lines(reader, headers, read.sets[0], true);
            // line_set is at least 1 here, so the left and right codes go only to set 1; sets 2 to
            // 4 have no fields for them.
            if (on[static_cast<std::size_t>(line_set)])
                write_lines(reader, headers, read.sets[static_cast<std::size_t>(line_set)], line_set <= 1);
        }
        // Layer 1 can feed three sets: its lines go to sets 0 and 1, its areas to set 5.
        if (code == 1 && on[5]) write_polygons(reader, read.sets[5], ring_points, part_starts);
        if (code == 7 && on[6]) write_annotations(reader, read.sets[6]);
    }
    reader.close();
    return read;
}

bool JmcJob::run_jmc(const std::vector<JmcSheet>& sheets, const std::array<bool, kSets>& on,
                     const std::array<std::string, kSets>& names,
                     const std::filesystem::path& output_folder, bool output_sea, int zone) {
    const auto create = [&](std::size_t i, ErrorLog& log) {
        // The fields are defined before the file is created with them.
        define_set(static_cast<int>(i));
        if (writers_[i].create(output_folder / names[i], kSetDefs[i].shape_type)) return true;
        log.log(J(kSetDefs[i].message));
        return false;
    };
    return run_sheet_sets<SheetRead>(
        host_, sheets, on, output_folder, zone, writers_, create,
        [&](const JmcSheet& sheet) { return read_sheet(sheet, on, output_sea); }, kNoSheetHeader);
}

bool JmcDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    return scan_jmc_folder(folder, host, sheets_);
}

std::vector<SheetRow> JmcDataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    rows.reserve(sheets_.size());
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        rows.push_back(boundary_sheet_row(sheets_[i], static_cast<int>(i)));
    return rows;
}

// Gives 0 whatever is asked; run passes on the zone of the request instead.
int JmcDataSet::zone_code(const ConvertRequest&) const { return 0; }

bool JmcDataSet::run(const ConvertRequest& request, Host& host) {
    static const char* const kDefaultNames[JmcJob::kSets] = {"all",   "gyosei",     "road", "tetsudo",
                                                             "kasen", "gyoseipoly", "chuki"};
    std::array<bool, JmcJob::kSets> on{};
    std::array<std::string, JmcJob::kSets> names;
    for (std::size_t i = 0; i < JmcJob::kSets; ++i) {
        // A request with too few entries is filled up: a missing switch counts as on and a missing
        // name takes the default. With two switches given, sets 2 to 6 are all written.
        on[i] = i < request.layer_on.size() ? request.layer_on[i] != 0 : true;
        names[i] = i < request.layer_names.size() ? request.layer_names[i] : std::string(kDefaultNames[i]);
    }
    // Option 0 works in reverse: 0 or no options at all turns the sea on, any other value turns it
    // off.
    const bool output_sea = request.options.empty() || request.options[0] == 0;
    JmcJob job(host);
    return job.run_jmc(boundary_chosen_sheets(sheets_, request.sheets), on, names,
                       request.output_folder, output_sea, request.zone);
}

std::unique_ptr<DataSet> make_jmc_dataset() { return std::make_unique<JmcDataSet>(); }

}  // namespace grivlet
