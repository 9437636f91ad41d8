/*
 * Turns a folder of boundary and coastline files into up to six shapefile sets. A scan takes the
 * first line of each file into a table of sheets, and the list rows carry a hidden position by
 * which a run finds the chosen sheets again. read_sheet then goes through a file layer by layer
 * and makes the records of the wanted sets in memory, apart from the job's own writers. The set
 * number, 0 to 5, ties it together: one index serves the tick, the name, the label, the writer and
 * the batch of a set.
 */
#include "convert/legacy/boundary_job.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "convert/legacy/sheet_sets_run.h"
#include "convert/legacy/signed_line_rings.h"
#include "convert/legacy/boundary_text.h"
#include "convert/mesh/first_mesh_names.h"
#include "convert/legacy/field_values.h"
#include "platform/cp932.h"
#include "platform/file_lookup.h"

namespace grivlet {

namespace {

// The position of an entry in kSetDefs is its set number, so the order there must agree with
// define_set, field_count, the indexes in read_sheet and the default names in
// BoundaryDataSet::run.
struct SetDef {
    const char* label;  // used in messages
    int shape_type;
    int source_layer;   // 1 or 5
};

// In dialog order: lines, polygons of layer 1; lines, polygons of layer 5;
// representative points of layer 1 and of layer 5.
constexpr SetDef kSetDefs[BoundaryJob::kSets] = {
    {"行政界・海岸線（ライン）", kShapePolyline, 1},
    {"行政界・海岸線（ポリゴン）", kShapePolygon, 1},
    {"河川・湖沼（ライン）", kShapePolyline, 5},
    {"河川・湖沼（ポリゴン）", kShapePolygon, 5},
    {"行政界・海岸線（ポイント）", kShapePoint, 1},
    {"河川・湖沼（ポイント）", kShapePoint, 5},
};

}  // namespace

// With the digits 5339 from column 2 on, p is 53 and q is 39: x runs from 139 to 140 and y from 53
// / 1.5 = 35.333 to 36.
void primary_mesh_box(std::string_view first_line, double box[4]) {
    const int p = field_int(first_line, 2, 2);
    const int q = field_int(first_line, 4, 2);
    box[0] = q + 100;
    box[1] = p / 1.5;
    box[2] = box[0] + 1;
    box[3] = box[1] + 2.0 / 3.0;
}

std::string primary_mesh_name(std::string_view code) {
    return first_mesh_name(field_int(code, 0, 4));
}

SheetRow boundary_sheet_row(const BoundarySheet& sheet, int position) {
    SheetRow row;
    row.cells.push_back(sheet.code);
    row.cells.push_back(sheet.name);
    row.cells.push_back(format_text("%.3lf , %.3lf  %.3lf , %.3lf", sheet.box[0], sheet.box[1],
                                    sheet.box[2], sheet.box[3]));
    // This cell must stay the fourth one and hold the index in the scanned table:
    // boundary_chosen_sheets reads it back from there.
    row.cells.push_back(format_text("%06d", position));
    return row;
}

std::vector<BoundarySheet> boundary_chosen_sheets(const std::vector<BoundarySheet>& table,
                                                  const std::vector<SheetRow>& rows) {
    std::vector<BoundarySheet> chosen;
    for (const SheetRow& row : rows) {
        if (row.cells.size() < 4) continue;
        const std::string& cell = row.cells[3];
        int position = -1;
        // The leading zeros do no harm, as the number is read in base ten: "000012" gives 12. An
        // empty cell or one without a leading number gives an error code, and the row is passed
        // over.
        const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), position);
        if (r.ec != std::errc() || position < 0 || static_cast<std::size_t>(position) >= table.size())
            continue;
        // A row that occurs twice gives its sheet twice; nothing here removes duplicates.
        chosen.push_back(table[static_cast<std::size_t>(position)]);
    }
    return chosen;
}

bool scan_boundary_folder(BoundaryScale scale, const std::filesystem::path& folder, Host& host,
                          std::vector<BoundarySheet>& sheets) {
    // Emptied before the folder is looked at, so a scan that finds nothing leaves no sheets of an
    // earlier folder behind.
    sheets.clear();
    const auto files = list_ci(folder, scale == BoundaryScale::k200000 ? "*.sby" : "*.mby");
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
        BoundarySheet sheet;
        // The same columns 2 to 5 give the code and the box. A line that ends earlier gives a
        // shorter code, since field_text cuts at the end of the line.
        sheet.code = std::string(field_text(first, 2, 4));
        sheet.path = file;
        primary_mesh_box(first, sheet.box);
        // The 1:200,000 files carry their name in columns 8 to 17 of the first line; for 1:25,000
        // the name is looked up by the mesh code.
        if (scale == BoundaryScale::k200000)
            sheet.name = cut_to_width(field_text(first, 8, 10), 10);
        else
            sheet.name = primary_mesh_name(sheet.code);
        sheets.push_back(std::move(sheet));
    }
    // Also false when files were found but none could be read; the host has then had a skipped
    // notice for each and no message box.
    return !sheets.empty();
}

BoundaryJob::BoundaryJob(BoundaryScale scale, Host& host) : scale_(scale), host_(host) {}

// read_sheet sizes its batches by this number without asking a writer, so a field added in
// define_set must be counted here too. Sets 3 and 5 have three fields because the areas of layer 5
// have a single name.
int BoundaryJob::field_count(int set) { return set == 3 || set == 5 ? 3 : 5; }  // as define_set makes them

// The order of the fields is fixed by the code that fills them by index: write_boundary_lines for
// sets 0 and 2, set_area_fields for the others. The number given to clear_fields goes with the
// definitions after it.
void BoundaryJob::define_set(int set) {
    ShapeWriter& w = writers_[static_cast<std::size_t>(set)];
    switch (set) {
    case 0:
    case 2:
        w.clear_fields(5);
        w.define_field("MESHID", 'N', 4, 0);
        w.define_field("DATACODE", 'N', 2, 0);
        w.define_field("LINECODE", 'N', 5, 0);
        w.define_field("LJISCODE", 'N', 5, 0);
        w.define_field("RJISCODE", 'N', 5, 0);
        break;
    case 1:
    case 4:
        w.clear_fields(5);
        w.define_field("MESHID", 'N', 4, 0);
        w.define_field("JISCODE", 'N', 5, 0);
        w.define_field("NAME1", 'C', 20, 0);
        w.define_field("NAME2", 'C', 20, 0);
        w.define_field("NAME3", 'C', 20, 0);
        break;
    default:
        w.clear_fields(3);
        w.define_field("MESHID", 'N', 4, 0);
        w.define_field("JISCODE", 'N', 5, 0);
        w.define_field("NAME", 'C', 40, 0);
        break;
    }
}

void boundary_area_rings(const BoundaryReader& reader, const BoundaryArea& area,
                         std::vector<ShapePoint>& out, std::vector<int>& part_starts) {
    signed_line_rings(reader.points(), reader.serials(), reader.components().data() + area.first_component,
                      area.component_count, [&](int serial) -> const BoundaryLine& { return reader.line(serial); },
                      out, part_starts);
}

namespace {

// The records of the layer just read, into a writer or a batch (Out: the
// record interface of ShapeWriter). The set's extent is widened by each record.

template <class Out>
void write_boundary_lines(const BoundaryReader& reader, Out& w) {
    const auto& points = reader.points();
    set_text(w.fields[0].value, reader.mesh_id());  // the same for every line of the layer
    IntValue data_code(w.fields[1].value), line_code(w.fields[2].value);
    IntValue left_code(w.fields[3].value), right_code(w.fields[4].value);
    // The serials are ascending, so the records of a layer come out in serial order, not in the
    // order of the file.
    for (int serial : reader.used_serials()) {
        const BoundaryLine& line = reader.line(serial);
        if (line.data_code == 0 || line.count == 0) continue;  // a line without points is no shape
        const ShapePoint* p = points.data() + line.first;
        const ShapeHeader h = header_for(p, static_cast<int>(line.count), kShapePolyline);
        data_code.set(line.data_code);
        line_code.set(line.line_code);
        left_code.set(line.left_code);
        right_code.set(line.right_code);
        widen_extent(w, h);
        w.write_line(h, p);
    }
}

void set_area_fields(ShapeField* fields, const std::string& mesh_id, const BoundaryArea& area, int layer_code) {
    set_text(fields[0].value, mesh_id);
    set_int(fields[1].value, area.code);
    set_text(fields[2].value, area.names[0]);
    // Only layer 1 sets have fields 3 and 4. The batches of layer 5 areas end at field 2, so
    // writing the other names there would run past their fields.
    if (layer_code == 1) {
        set_text(fields[3].value, area.names[1]);
        set_text(fields[4].value, area.names[2]);
    }
}

template <class Out>
void write_boundary_polygons(const BoundaryReader& reader, Out& w, int layer_code,
                             std::vector<ShapePoint>& ring_points, std::vector<int>& part_starts) {
    for (const BoundaryArea& area : reader.areas()) {
        boundary_area_rings(reader, area, ring_points, part_starts);
        // An area without any ring gives no polygon record, yet write_boundary_points still writes
        // its point; the two sets of a layer may therefore differ in length.
        if (part_starts.empty()) continue;
        ShapeHeader h = header_for(ring_points.data(), static_cast<int>(ring_points.size()), kShapePolygon);
        // header_for is told only of the points, so the number of rings is entered here, before
        // the header is used further.
        h.part_count = static_cast<int>(part_starts.size());
        set_area_fields(std::data(w.fields), reader.mesh_id(), area, layer_code);
        // Works on the same arrays that write_polygon takes next, so it must come first: in a
        // shapefile the direction of a ring tells an outer ring from a hole.
        ShapeWriter::orient_rings(h, h.part_count, part_starts.data(), ring_points.data());
        widen_extent(w, h);
        w.write_polygon(h, h.part_count, part_starts.data(), ring_points.data());
    }
}

template <class Out>
void write_boundary_points(const BoundaryReader& reader, Out& w, int layer_code) {
    for (const BoundaryArea& area : reader.areas()) {
        set_area_fields(std::data(w.fields), reader.mesh_id(), area, layer_code);
        const ShapePoint& p = area.representative;
        ShapeHeader h;
        // The box of a single point is the point itself, which is all that widen_extent needs
        // here.
        h.xmin = h.xmax = p.x;
        h.ymin = h.ymax = p.y;
        widen_extent(w, h);
        w.write_point(p.x, p.y);
    }
}

}  // namespace

// Uses a reader of its own, puts everything into the returned SheetRead and takes only scale_ from
// the job. Keep it so: sheets may be read on several threads, and touching writers_ or host_ here
// would share them between threads.
BoundaryJob::SheetRead BoundaryJob::read_sheet(const BoundarySheet& sheet, const std::array<bool, kSets>& on,
                                               bool output_sea) const {
    SheetRead read;
    // Batches are made for unticked sets as well, so that a set number is always a valid index;
    // those simply stay empty.
    for (int i = 0; i < kSets; ++i) read.sets[static_cast<std::size_t>(i)] = ShapeBatch(field_count(i));
    BoundaryReader reader(scale_);
    // The function holds read by reference, so read has to be declared before reader and outlive
    // it. Each message is kept as a note and counted.
    reader.log = [&read](const std::string& m) { read.notes.log(m); ++read.problems; };
    reader.set_sea(output_sea);
    // The choice is in the order lines, polygons, points: sets 0, 1 and 4 for layer 1, and 2, 3
    // and 5 for layer 5.
    reader.set_choice(1, {on[0], on[1], on[4]});
    reader.set_choice(5, {on[2], on[3], on[5]});
    if (!reader.open(sheet.path)) {
        read.notes.log(format_text(J("入力ファイル %s が開けません。\n").c_str(), path_to_text(sheet.path).c_str()));
        // Counted by hand, because this message goes straight to the notes and not through
        // reader.log.
        ++read.problems;
        return read;
    }
    const std::string item = J("シェープファイルに変換中・・・");
    std::vector<ShapePoint> ring_points;
    std::vector<int> part_starts;
    std::uint64_t reported = 0;
    // Ends at the end of the file or at a header error; layers read before that keep their
    // records. The reader empties its tables at the start of each layer, so all records of a layer
    // must be made before the next call.
    while (const int code = reader.read_boundary_layer()) {
        ++read.layers;
        const std::uint64_t now = reader.consumed();
        // consumed() is a running position while the notes take steps: positions 4000 and then
        // 9000 are passed on as 4000 and 5000.
        read.notes.advance(item, static_cast<std::int64_t>(now - reported));
        reported = now;
        // Lines and polygons of a layer are neighbours, the points stand apart at the end: layer 5
        // has base 2, so its lines go to set 2, its polygons to set 3 and its points to set 5.
        const std::size_t base = code == 1 ? 0 : 2;
        const std::size_t point_set = code == 1 ? 4 : 5;
        if (on[base]) write_boundary_lines(reader, read.sets[base]);
        if (on[base + 1]) write_boundary_polygons(reader, read.sets[base + 1], code, ring_points, part_starts);
        if (on[point_set]) write_boundary_points(reader, read.sets[point_set], code);
    }
    reader.close();
    return read;
}

bool BoundaryJob::run_boundaries(const std::vector<BoundarySheet>& sheets,
                                 const std::array<bool, kSets>& on,
                                 const std::array<std::string, kSets>& names,
                                 const std::filesystem::path& output_folder, bool output_sea,
                                 int zone) {
    // Prepares the writer of one set: the fields are declared first, then the files are created.
    // On failure the label of the set goes to the log and the caller gets false.
    const auto create = [&](std::size_t i, ErrorLog& log) {
        define_set(static_cast<int>(i));
        if (writers_[i].create(output_folder / names[i], kSetDefs[i].shape_type)) return true;
        log.log(J("シェープファイル ") + J(kSetDefs[i].label) + J("が作成できません。\n"));
        return false;
    };
    return run_sheet_sets<SheetRead>(
        host_, sheets, on, output_folder, zone, writers_, create,
        [&](const BoundarySheet& sheet) { return read_sheet(sheet, on, output_sea); }, kNoSheetHeader);
}

bool BoundaryDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    return scan_boundary_folder(scale_, folder, host, sheets_);
}

std::vector<SheetRow> BoundaryDataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    rows.reserve(sheets_.size());
    // The positions are indexes into the present sheets_. A new scan replaces that table, so rows
    // made before it no longer name the same sheets.
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        rows.push_back(boundary_sheet_row(sheets_[i], static_cast<int>(i)));
    return rows;
}

// No zone is taken from these files; run passes on the zone of the request.
int BoundaryDataSet::zone_code(const ConvertRequest&) const { return 0; }

bool BoundaryDataSet::run(const ConvertRequest& request, Host& host) {
    static const char* const kDefaultNames[BoundaryJob::kSets] = {"lgyosei", "pgyosei", "lmizu",
                                                                  "pmizu",   "agyosei", "amizu"};
    std::array<bool, BoundaryJob::kSets> on{};
    std::array<std::string, BoundaryJob::kSets> names;
    for (std::size_t i = 0; i < BoundaryJob::kSets; ++i) {
        // Sets beyond the end of the request's list count as ticked: with four entries, sets 4 and
        // 5 are converted. A missing name falls back to the default, but an empty name that was
        // given is kept.
        on[i] = i < request.layer_on.size() ? request.layer_on[i] != 0 : true;
        names[i] = i < request.layer_names.size() ? request.layer_names[i] : std::string(kDefaultNames[i]);
    }
    // The option counts the other way round from the flag: 0, or no option at all, writes the sea
    // areas; any other value leaves them out.
    const bool output_sea = request.options.empty() || request.options[0] == 0;
    BoundaryJob job(scale_, host);
    return job.run_boundaries(boundary_chosen_sheets(sheets_, request.sheets), on, names,
                              request.output_folder, output_sea, request.zone);
}

std::unique_ptr<DataSet> make_boundary25000_dataset() {
    return std::make_unique<BoundaryDataSet>(BoundaryScale::k25000);
}

std::unique_ptr<DataSet> make_boundary200000_dataset() {
    return std::make_unique<BoundaryDataSet>(BoundaryScale::k200000);
}

}  // namespace grivlet
