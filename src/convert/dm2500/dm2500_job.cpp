/*
 * Converts the sheets of a 1:2,500 data set into output sets for the ticked layers, and their
 * building images into TIFF files with a catalogue table. load_sheet_table has to run first,
 * because the sheet list and joint extent it builds feed both later stages. run_layers then
 * creates the outputs, groups them by input folder, has workers read each sheet's groups, and
 * passes the tables in sheet order to write_sheet. Outputs share no writer, running numbers or
 * log, so groups can be written side by side. Their log lines are held until the sets are closed
 * in layer order.
 */
#include "convert/dm2500/dm2500_job.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "convert/common/ordered_lanes.h"
#include "convert/common/sheet_pipeline.h"
#include "convert/dm2500/building_image.h"
#include "convert/dm2500/dm2500_layers.h"
#include "convert/legacy/field_values.h"
#include "job/close_outputs.h"
#include "job/close_sets.h"
#include "job/run_frame.h"
#include "platform/cp932.h"
#include "platform/file_lookup.h"
#include "writers/output_options.h"

namespace grivlet {

namespace {

// The log and status texts of the job, as program text.
struct JobTexts {
    // Texts containing %s are printf formats, and the arguments given to addf must match their
    // placeholders in order and type. The others are whole messages or pieces joined around a path
    // or a layer label.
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

// The table is built on the first call. Initialisation of a local static is thread-safe, which
// matters because lanes writing different groups may come here at the same time.
const JobTexts& texts() {
    static const JobTexts t;
    return t;
}

// Stands in a number column when the arc or node it refers to cannot be resolved. The record is
// still written, so the reference can be told apart from a real running number only by this value.
constexpr int kUnresolved = 999999;
// The most folder groups read ahead of the one being written, and the most
// lanes writing groups at once.
constexpr int kDm2500GroupsAhead = 4;
// Upper bound only: run_layers also limits the lanes by the number of groups and of jobs.
constexpr std::size_t kDm2500Lanes = 4;

// Both conditions count: an arc of tag 6 with two points is left out of the line layers, one of
// tag 6 with three points is written.
bool is_connector(const ArcRecord& a) { return a.tag == 6 && a.count == 2; }
// An arc without points has no line to write.
bool written_as_line(const ArcRecord& a) { return a.tag != 5 && !is_connector(a) && a.count > 0; }
// A filter of 0 lets every code through, so 0 cannot be used to select records whose code is 0.
bool passes(int filter, int code) { return filter == 0 || code == filter; }

// Fields are defined in the order of the layer's list, and the writing methods address them by
// that position (slot 0 is the sheet name). Reordering a layer's fields therefore means changing
// the slot numbers used there.
void define_fields(ShapeWriter& w, const std::vector<Dm2500Field>& fields) {
    w.clear_fields(static_cast<int>(fields.size()));
    for (const Dm2500Field& f : fields) w.define_field(f.name, f.type, f.width, f.decimals);
}

// Table rows go through ShapeWriter::write_attributes, whose result (the
// values too wide for their fields) the writer also counts per field;
// close_table logs those counts, so each row's count needs no second report.

// "%lf" without the locale's decimal point.
std::string fixed6(double v) {
    // For example 12.5 becomes "12.500000", also where the C locale would print "12,500000".
    // snprintf cuts a longer number to the buffer instead of running past it.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lf", v);
    for (char* c = buf; *c; ++c)
        if (*c == ',') *c = '.';
    return buf;
}

}  // namespace

// When the lookup finds nothing, the path is returned as plainly joined, so the caller still has
// something to open and to name in its log line when opening fails.
std::filesystem::path dm2500_file(const std::filesystem::path& folder, std::string_view relative) {
    if (auto found = find_ci(folder, relative)) return *found;
    return folder / std::filesystem::path(std::string(relative));
}

// One output set of the run: a layer (or layer 1's names table), its
// writer, its tables' slots, the running numbers of the sheets before, and
// its log lines, held until the sets are closed in layer order.
struct Dm2500Job::Output {
    // Points at the layer definition handed to add_output, which must outlive the output.
    const Dm2500Layer* def = nullptr;
    // Progress units per sheet. The outputs of one layer should add up to 10, the figure
    // run_dm2500 uses for its total.
    int step = 10;
    // An output whose files could not be created stays in the list, so that its message is logged
    // in its place; loops that read or write must skip it.
    bool created = false;
    std::string status;  // progress text
    // Slots of this layer's tables within a Dm2500SheetTables, set by plan_groups. A negative arcs
    // or features slot means the layer reads no such file.
    Dm2500Reads reads;
    // Sums of the arcs and features numbered in the sheets already written. If those sheets held
    // 120 arcs, arc number 5 of the current sheet is written as 125.
    int arc_base = 0, feature_base = 0;
    ShapeWriter writer;
    Dm2500Problems log;
    // While a sheet's group is written: its tables, and the values of the
    // road name line being written. An output is written by one thread at a
    // time (its group's), so these are its own.
    const Dm2500SheetTables* tables = nullptr;
    // Kept between lines so that its memory is reused. It holds views into the line being written,
    // so its contents are of use only until the next line is split.
    std::vector<std::string_view> road_values;
};

Dm2500Job::Dm2500Job(Progress& progress, ErrorLog& log, std::filesystem::path output_folder)
    : progress_(progress), log_(log), output_folder_(std::move(output_folder)) {}

// Defined here because Output is complete only in this file, and destroying the held outputs needs
// its full definition.
Dm2500Job::~Dm2500Job() = default;

void Dm2500Job::load_sheet_table(const std::filesystem::path& input_folder, const std::vector<std::string>& names) {
    sheets_.clear();
    // The extent starts inside out, so the first sheet's box replaces all four values and later
    // ones can only widen it. With no sheet loaded it stays inside out.
    extent_[0] = extent_[1] = 99999999.0;
    extent_[2] = extent_[3] = -99999999.0;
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
        Dm2500Reader::read_header(in, h);
        // The same reader serves the next sheet, so the file is closed before the loop goes on.
        in.close();
        Dm2500Sheet s;
        s.name = name;
        s.folder = folder;
        s.datum = h.datum;
        s.zone = h.zone;
        // The box keeps the header's order: east min, north min, east max, north max. The extent
        // uses the same order, as the min and max steps below rely on.
        std::copy(h.box, h.box + 4, s.box);
        s.origin_east = h.origin_east;
        s.origin_north = h.origin_north;
        extent_[0] = std::min(extent_[0], s.box[0]);
        extent_[1] = std::min(extent_[1], s.box[1]);
        extent_[2] = std::max(extent_[2], s.box[2]);
        extent_[3] = std::max(extent_[3], s.box[3]);
        // Sheets keep the order of the names passed in. That order later decides the record order
        // and the running numbers, so sorting here would change the output.
        sheets_.push_back(std::move(s));
    }
}

// ---- arcs, nodes, connections -------------------------------------------------------

void Dm2500Job::write_plain_arcs(Output& o, const Dm2500Sheet& sheet) {
    // Writes arcs without attributes. The points of all arcs of the sheet lie in one array, from
    // which each arc takes count points starting at index first.
    const Dm2500ArcTable& t = o.tables->arcs(o.reads.arcs);
    ShapeWriter& w = o.writer;
    set_text(w.fields[0].value, sheet.name);
    for (const ArcRecord& a : t.arcs) {
        if (!written_as_line(a)) continue;
        set_text(w.fields[1].value, a.label);
        set_int(w.fields[2].value, a.tag);
        // The number within the sheet is fixed when the file is read, so arcs skipped above leave
        // gaps and do not shift the numbers of those after them.
        set_int(w.fields[3].value, o.arc_base + a.number);
        w.write_line(header_for(t.points.data() + a.first, a.count, kShapePolyline), t.points.data() + a.first);
    }
}

// Writes every node of the sheet with its running number, which is formed as write_connections
// forms its node references: the base of the sheets before plus the number within the sheet.
void Dm2500Job::write_nodes(Output& o, const Dm2500Sheet& sheet) {
    ShapeWriter& w = o.writer;
    set_text(w.fields[0].value, sheet.name);
    for (const FeatureRecord& n : o.tables->features(o.reads.features).features) {
        set_int(w.fields[1].value, o.feature_base + n.number);
        set_int(w.fields[2].value, n.tag);
        w.write_point(n.x, n.y);
    }
}

// Turns each line of arc id, start node id and end node id into a table row of running numbers.
// The arc and node tables of the same sheet must have been read, since the ids are looked up
// there.
void Dm2500Job::write_connections(Output& o, const Dm2500Sheet& sheet) {
    const JobTexts& t = texts();
    const Dm2500TextTable& in = o.tables->text(o.reads.text);
    const Dm2500ArcTable& arcs = o.tables->arcs(o.reads.arcs);
    const Dm2500FeatureTable& nodes = o.tables->features(o.reads.features);
    // Points into the table's own path text, which lives as long as the tables object, so it can
    // be used for the whole call.
    const char* p = in.path_text.c_str();
    if (!in.opened) {
        o.log.add(false, in.path_text + t.cannot_open);
        return;
    }
    ShapeWriter& w = o.writer;
    for (std::size_t r = 0; r < in.size(); ++r) {
        CommaFields f(in.line(r));
        // The declarators of one declaration are evaluated from left to right, so the three fields
        // are read in file order. Passing the three calls as arguments of one function would not
        // guarantee that.
        const int arc = f.next_int(), start = f.next_int(), end = f.next_int();
        set_text(w.fields[0].value, sheet.name);
        const int a = arcs.position(arc);
        const int s = nodes.position(start);
        const int e = nodes.position(end);
        // The three lookups are reported separately, so one line of the file can give up to three
        // messages, and its row is written all the same.
        if (a < 0) o.log.addf(false, t.tie_arc.c_str(), p, arc, start, end);
        if (s < 0) o.log.addf(false, t.tie_start.c_str(), p, arc, start, end);
        if (e < 0) o.log.addf(false, t.tie_end.c_str(), p, arc, start, end);
        // A found arc gives base plus number, such as 120 + 5 = 125; a missing one gives 999999.
        // The test must come before the indexing, since a negative position cast to size_t would
        // lie far outside the vector.
        set_int(w.fields[1].value, a < 0 ? kUnresolved : o.arc_base + arcs.arcs[static_cast<std::size_t>(a)].number);
        set_int(w.fields[2].value,
                s < 0 ? kUnresolved : o.feature_base + nodes.features[static_cast<std::size_t>(s)].number);
        set_int(w.fields[3].value,
                e < 0 ? kUnresolved : o.feature_base + nodes.features[static_cast<std::size_t>(e)].number);
        w.write_attributes();
    }
    // Logged after the rows, which are kept: a wrong record count does not discard the lines that
    // were read.
    if (!in.complete) o.log.add(false, in.path_text + t.wrong_count);
}

// Writes one table row per line that has a road name, linked to the road arc by its running
// number. The rows follow the order of the attribute file, not that of the arcs.
void Dm2500Job::write_road_names(Output& o, const Dm2500Sheet& sheet) {
    const JobTexts& t = texts();
    const Dm2500TextTable& in = o.tables->text(o.reads.text);
    const Dm2500ArcTable& arcs = o.tables->arcs(o.reads.arcs);
    const char* p = in.path_text.c_str();
    if (!in.opened) {
        o.log.add(false, in.path_text + t.cannot_open);
        return;
    }
    ShapeWriter& w = o.writer;
    for (std::size_t r = 0; r < in.size(); ++r) {
        const std::string_view line = trim_right(in.line(r));
        // The first character is not part of the code, so it is dropped before code, id and value
        // count are read. An empty line is passed on as it is, because substr(1) on an empty view
        // throws; it then reads as three zeros and is skipped by the count test.
        CommaFields f(line.empty() ? line : line.substr(1));
        const int code = f.next_int(), id = f.next_int(), n = f.next_int();
        if (n == 0) continue;
        const int a = arcs.position(id);
        // Without the arc there is no running number to link to, so the row is dropped. A
        // differing code, checked below, is only reported and the row is kept.
        if (a < 0) {
            o.log.addf(false, t.no_line.c_str(), p, code, id);
            continue;
        }
        const ArcRecord& arc = arcs.arcs[static_cast<std::size_t>(a)];
        if (arc.code != code) o.log.addf(false, t.line_code.c_str(), p, code, id);
        set_text(w.fields[0].value, sheet.name);
        set_int(w.fields[1].value, o.arc_base + arc.number);
        o.road_values.clear();
        // The values are taken from the whole line, as dm2500_value_list counts its commas from
        // the start. The split must follow the clear, since new values are appended.
        dm2500_split_values(dm2500_value_list(line), o.road_values);
        SplitValues values(o.road_values.data(), o.road_values.size());
        fill_slots(w, 2, n, values);
        // A line whose first value is blank gives no row. A negative count ends here too, because
        // fill_slots then clears every value slot.
        if (!w.fields[2].value.empty()) w.write_attributes();
    }
    if (!in.complete) o.log.add(false, in.path_text + t.wrong_count);
}

// ---- attribute files ----------------------------------------------------------------

bool Dm2500Job::check_attributes(Output& o, Kind kind, int filter) {
    // Reports what is wrong with the attribute file before any record is written. Only a file that
    // could not be opened returns false and stops the layer for this sheet; a short one is logged
    // and used as far as it goes.
    const JobTexts& t = texts();
    const Dm2500TextTable& in = o.tables->text(o.reads.text);
    if (!in.opened) {
        o.log.add(false, in.path_text + t.cannot_open);
        return false;
    }
    const std::string& missing = kind == Kind::kLine ? t.no_line : kind == Kind::kPoint ? t.no_point : t.no_polygon;
    const std::string& other =
        kind == Kind::kLine ? t.line_code : kind == Kind::kPoint ? t.point_code : t.polygon_code;
    // The mismatches were gathered when the index was built. They are filtered by code here, so a
    // layer that takes only one code does not report those of the others.
    for (const Dm2500AttributeIndex::Unmatched& u : o.tables->index(o.reads.index).unmatched)
        if (passes(filter, u.code))
            o.log.addf(false, (u.missing ? missing : other).c_str(), in.path_text.c_str(), u.code, u.id);
    if (!in.complete) o.log.add(false, in.path_text + t.too_few);
    return true;
}

// Puts the first n values into the slots from first on and clears the rest. With 8 slots, first 4
// and n 2, slots 4 and 5 take values while 6 and 7 are emptied; without the clearing they would
// keep the previous record's text. Values beyond the last slot stay in the list for next_group.
void Dm2500Job::fill_slots(ShapeWriter& w, int first, int n, SplitValues& values) {
    const int slots = w.declared_field_count();
    for (int i = first; i < slots; ++i) {
        if (i - first < n)
            set_text(w.fields[i].value, values.next());
        else
            w.fields[i].value.clear();
    }
}

// Refills only the last repeat slots and leaves those before them. With 6 slots, 3 of them for
// values, repeat 2 and n 7, the first record uses 3 values; consumed then goes from 3 to 5 to 7,
// which gives two more records before it stops.
bool Dm2500Job::next_group(ShapeWriter& w, int& consumed, int n, int repeat, SplitValues& values) {
    // Each further group of `repeat` values is one more record of the same
    // geometry; a list that ends before its count ends the records.
    if (repeat <= 0 || consumed >= n || values.exhausted()) return false;
    // The refill starts at slots - repeat, so repeat must not exceed the declared field count, or
    // the index would begin below 0.
    const int slots = w.declared_field_count();
    for (int i = slots - repeat; i < slots; ++i, ++consumed) set_text(w.fields[i].value, values.next());
    return true;
}

// Replaces the arc id held as text in the slot by that arc's running number, provided the arc
// exists and has the layer's reference code. Otherwise the slot gets the unresolved number and a
// message is logged. An empty slot reads as id 0 and is looked up like any other.
void Dm2500Job::resolve_reference(Output& o, std::string& slot, int code, int id) const {
    const JobTexts& t = texts();
    const Dm2500ArcTable& arcs = o.tables->arcs(o.reads.arcs);
    const std::string& p = o.tables->text(o.reads.text).path_text;
    // Must be read before set_int below overwrites the same slot.
    const int arc = dm2500_int(slot);
    const int pos = arcs.position(arc);
    int result = kUnresolved;
    if (pos < 0) {
        o.log.addf(false, t.no_centre.c_str(), p.c_str(), code, id, arc);
    } else if (arcs.arcs[static_cast<std::size_t>(pos)].code != o.def->reference_code) {
        o.log.addf(false, t.not_centre.c_str(), p.c_str(), code, id, arc);
    } else {
        result = o.arc_base + arcs.arcs[static_cast<std::size_t>(pos)].number;
    }
    set_int(slot, result);
}

// Goes through the arcs, not the attribute lines, so an arc without attributes is still written,
// and attribute lines without an arc appear only as messages from check_attributes.
void Dm2500Job::write_attributed_arcs(Output& o, const Dm2500Sheet& sheet, int filter) {
    if (!check_attributes(o, Kind::kLine, filter)) return;
    const Dm2500AttributeIndex& attributes = o.tables->index(o.reads.index);
    const Dm2500ArcTable& t = o.tables->arcs(o.reads.arcs);
    ShapeWriter& w = o.writer;
    const int slots = w.declared_field_count();
    const int reference_slot = o.def->reference_slot;
    for (const ArcRecord& a : t.arcs) {
        if (!passes(filter, a.code) || !written_as_line(a)) continue;
        // Count and values start out empty, so an arc for which the index supplies nothing gets
        // blank value slots.
        int n = 0;
        SplitValues values;
        attributes.find(a.id, n, values);
        set_text(w.fields[0].value, sheet.name);
        set_text(w.fields[1].value, a.label);
        set_int(w.fields[2].value, a.tag);
        set_int(w.fields[3].value, o.arc_base + a.number);
        fill_slots(w, 4, n, values);
        // Has to follow fill_slots, which puts the arc id into the slot to be resolved. A
        // reference slot outside the value slots, which start at 4, means there is nothing to
        // resolve.
        if (reference_slot >= 4 && reference_slot < slots)
            resolve_reference(o, w.fields[reference_slot].value, a.code, a.id);
        w.write_line(header_for(t.points.data() + a.first, a.count, kShapePolyline), t.points.data() + a.first);
    }
}

// Works like the arc version, but values start at slot 3, as there is no tag column, and one point
// may give several records.
void Dm2500Job::write_attributed_points(Output& o, const Dm2500Sheet& sheet) {
    if (!check_attributes(o, Kind::kPoint, 0)) return;
    const Dm2500AttributeIndex& attributes = o.tables->index(o.reads.index);
    ShapeWriter& w = o.writer;
    const int slots = w.declared_field_count();
    const int repeat = o.def->repeat;
    for (const FeatureRecord& r : o.tables->features(o.reads.features).features) {
        int n = 0;
        SplitValues values;
        attributes.find(r.id, n, values);
        set_text(w.fields[0].value, sheet.name);
        set_text(w.fields[1].value, r.label);
        set_int(w.fields[2].value, o.feature_base + r.number);
        fill_slots(w, 3, n, values);
        w.write_point(r.x, r.y);
        // Starts at slots - 3 because fill_slots has already taken that many values. Each further
        // record repeats the point and its running number, so the number is not unique in such a
        // layer.
        for (int consumed = slots - 3; next_group(w, consumed, n, repeat, values);) {
            set_int(w.fields[2].value, o.feature_base + r.number);
            w.write_point(r.x, r.y);
        }
    }
}

void Dm2500Job::write_attributed_polygons(Output& o, const Dm2500Sheet& sheet) {
    const Dm2500Layer& def = *o.def;
    if (!check_attributes(o, Kind::kPolygon, def.filter)) return;
    const Dm2500AttributeIndex& attributes = o.tables->index(o.reads.index);
    const JobTexts& t = texts();
    const std::string& p = o.tables->text(o.reads.text).path_text;
    const Dm2500FeatureTable& polygons = o.tables->features(o.reads.features);
    // Taken with the same slot as the features, so shapes[i] is the outline of features[i]; the
    // loop relies on this pairing.
    const Dm2500PolygonShapes& shapes = o.tables->shapes(o.reads.features);
    ShapeWriter& w = o.writer;
    const int slots = w.declared_field_count();
    for (std::size_t i = 0; i < polygons.features.size(); ++i) {
        const FeatureRecord& r = polygons.features[i];
        if (!passes(def.filter, r.code)) continue;
        int n = 0;
        SplitValues values;
        attributes.find(r.id, n, values);
        const Dm2500PolygonShapes::Shape& s = shapes.shapes[i];
        // A polygon whose rings do not close, or that has too many points, is logged and left out.
        // Its running number is not given to another polygon.
        if (s.result != PolygonRings::Result::kClosed) {
            o.log.addf(false, (s.result == PolygonRings::Result::kUnclosed ? t.unclosed : t.too_many_points).c_str(),
                       p.c_str(), r.code, r.id);
            continue;
        }
        set_text(w.fields[0].value, sheet.name);
        set_text(w.fields[1].value, r.label);
        set_int(w.fields[2].value, o.feature_base + r.number);
        fill_slots(w, 3, n, values);
        if (def.reference_slot >= 3 && def.reference_slot < slots)
            resolve_reference(o, w.fields[def.reference_slot].value, r.code, r.id);
        // Outlines of the whole sheet lie in shared arrays, and the shape holds the offsets of its
        // own part starts and points. The pointers stay good for the repeated records below, which
        // write the same outline again.
        const int parts = s.header.part_count;
        const int* starts = shapes.part_starts.data() + s.first_part;
        const ShapePoint* points = shapes.points.data() + s.first_point;
        w.write_polygon(s.header, parts, starts, points);
        for (int consumed = slots - 3; next_group(w, consumed, n, def.repeat, values);) {
            set_int(w.fields[2].value, o.feature_base + r.number);
            w.write_polygon(s.header, parts, starts, points);
        }
    }
}

// ---- layers ---------------------------------------------------------------------------

void Dm2500Job::write_sheet(Output& o, const Dm2500Sheet& sheet) {
    // Writes one sheet into one output. Called for the sheets in order, since the running numbers
    // build up from call to call.
    const Dm2500Layer& def = *o.def;
    const Dm2500Reads& r = o.reads;
    // The layer's files in its order, each only when the one before was
    // read whole; each file read advances the layer's running numbers.
    int arcs_numbered = 0, features_numbered = 0;
    bool ok = true;
    if (r.arcs >= 0) {
        const Dm2500ArcTable& t = o.tables->arcs(r.arcs);
        // Problems met in reading are stored with the table, not logged at once, because reading
        // happens on another thread and several layers may use the same table. Each layer copies
        // them to its own log here.
        t.problems.replay(def.report, o.log);
        // Taken whether or not the table was read whole, so the base still moves past the numbers
        // used in a file that broke off.
        arcs_numbered = t.numbered;
        ok = t.ok;
    }
    if (ok && r.features >= 0) {
        const Dm2500FeatureTable& t = o.tables->features(r.features);
        t.problems.replay(def.report, o.log);
        features_numbered = t.numbered;
        ok = t.ok;
    }
    if (ok) {
        switch (def.op) {
        case Dm2500Op::kPlainArcs: write_plain_arcs(o, sheet); break;
        case Dm2500Op::kNodes: write_nodes(o, sheet); break;
        case Dm2500Op::kConnections: write_connections(o, sheet); break;
        case Dm2500Op::kRoadNames: write_road_names(o, sheet); break;
        case Dm2500Op::kAttributedArcs:
            write_attributed_arcs(o, sheet, def.filter);
            // A second pass over the same arcs: the records of the second code follow all those of
            // the first within the sheet.
            if (def.second_filter) write_attributed_arcs(o, sheet, def.second_filter);
            break;
        case Dm2500Op::kAttributedPoints: write_attributed_points(o, sheet); break;
        case Dm2500Op::kAttributedPolygons: write_attributed_polygons(o, sheet); break;
        // Images have no output set; write_building_images handles them after the layers.
        case Dm2500Op::kImages: break;
        }
    }
    // Added only after writing, as this sheet's records need the sum of the sheets before it.
    // Outputs that read the same files in the same order reach the same bases, which lets their
    // records refer to one another by number.
    o.arc_base += arcs_numbered;
    o.feature_base += features_numbered;
}

void Dm2500Job::add_output(const Dm2500Layer& def, int step, const std::filesystem::path& base) {
    const JobTexts& t = texts();
    auto o = std::make_unique<Output>();
    o->def = &def;
    o->step = step;
    o->status = J(def.label) + t.processing;
    // The joint extent of all sheets is set before the files are created, so load_sheet_table must
    // have run.
    std::copy(extent_, extent_ + 4, o->writer.extent);
    define_fields(o->writer, def.fields);
    // Shape type 0 marks a layer that is a table without geometry; run_layers makes the same test
    // when it closes the set.
    const bool table_only = def.shape_type == 0;
    o->created = table_only ? o->writer.create_table_only(base) : o->writer.create(base, def.shape_type);
    if (!o->created) {
        if (def.op == Dm2500Op::kRoadNames)
            o->log.add(false, t.road_table_failed);
        else
            o->log.add(false, t.set_failed_head + J(def.label) + t.set_failed_tail);
    }
    // Kept even when creation failed, so that the message held in its log comes out in layer
    // order.
    outputs_.push_back(std::move(o));
}

namespace {

// The sheet folder a layer's files lie in ("GYOUSEI" of "GYOUSEI/SI_TYO.PGN").
std::string_view layer_folder(const Dm2500Layer& def) {
    // Takes the first listed file, else the attribute file, else an empty text. A name without a
    // slash comes back whole, since find then gives npos and substr runs to the end.
    const std::string_view first = !def.files.empty() ? def.files.front() : def.attributes ? def.attributes : "";
    return first.substr(0, first.find('/'));
}

}  // namespace

// Joins neighbouring created outputs that read from the same folder, so files they share are read
// once per sheet. If outputs 0, 1 and 3 read GYOUSEI and 2 was not created, the group is 0 up to
// but not including 4, which is why users of a group test created again. A folder that returns
// after another one starts a new group.
void Dm2500Job::plan_groups() {
    groups_.clear();
    std::string_view folder;
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const Output& o = *outputs_[i];
        if (!o.created) continue;
        const std::string_view f = layer_folder(*o.def);
        if (groups_.empty() || f != folder) groups_.push_back(Group{i, i + 1});
        groups_.back().end = i + 1;
        folder = f;
    }
    // The slots each layer reads, as every tables object of its group plans
    // them (new_tables plans the same layers in the same order).
    for (const Group& g : groups_) {
        // This object only serves to learn the slot numbers and is dropped unread.
        Dm2500SheetTables planned;
        for (std::size_t i = g.first; i < g.end; ++i)
            if (outputs_[i]->created) outputs_[i]->reads = planned.plan(*outputs_[i]->def);
    }
}

// Runs on reading workers while lanes may be changing the bases and logs of the same outputs. It
// looks only at created and def, which stay fixed during the run, so it needs no lock.
std::unique_ptr<Dm2500SheetTables> Dm2500Job::new_tables(const Group& g) const {
    auto t = std::make_unique<Dm2500SheetTables>();
    for (std::size_t i = g.first; i < g.end; ++i)
        if (outputs_[i]->created) t->plan(*outputs_[i]->def);
    return t;
}

// Reads one folder group of one sheet into fresh tables. Finished readers are kept for reuse, so
// there are about as many as there are reads going on at once.
std::unique_ptr<Dm2500SheetTables> Dm2500Job::read_group(const Dm2500Sheet& sheet, const Group& g) {
    std::unique_ptr<Dm2500SheetTables> tables = new_tables(g);
    std::unique_ptr<Dm2500Reader> reader;
    {
        // The lock covers only taking a reader from the list. Holding it during the read would
        // make the workers wait for one another.
        std::lock_guard lock(spare_mutex_);
        if (!spare_readers_.empty()) {
            reader = std::move(spare_readers_.back());
            spare_readers_.pop_back();
        }
    }
    if (!reader) reader = std::make_unique<Dm2500Reader>();
    tables->read(sheet, *reader);
    std::lock_guard lock(spare_mutex_);
    spare_readers_.push_back(std::move(reader));
    return tables;
}

// Creates the outputs, plans the groups, reads and writes all sheets, then closes the sets. The
// order matters: groups refer to outputs by index and depend on created, so nothing may be added
// to the list after planning.
void Dm2500Job::run_layers(const std::array<int, kDm2500Layers>& layer_on,
                           const std::array<std::string, kDm2500Layers>& names, int zone) {
    outputs_.clear();
    for (int layer = 1; layer < kDm2500ImageLayer; ++layer) {
        const auto i = static_cast<std::size_t>(layer - 1);
        if (!layer_on[i]) continue;
        // Layer 1 goes through its sheets twice (lines, then the names
        // table), each pass with half the steps; without its lines no names.
        const int step = layer == 1 ? 5 : 10;
        add_output(dm2500_layer(layer), step, output_folder_ / names[i]);
        // Looks at the output just added, the layer's lines, so it must directly follow that
        // add_output call.
        if (layer == 1 && outputs_.back()->created)
            add_output(dm2500_road_name_layer(), step, output_folder_ / (names[i] + "name"));
    }
    plan_groups();

    // Each group of each sheet is read on a worker (sheet by sheet, group by
    // group); its progress steps are said here, in that order, and its
    // layers' records and log lines made here too, or, with jobs to spare, on
    // the lane of its group: the groups share no output, and each group's
    // sheets reach its lane in order. So every set and every output's log get
    // what reading and writing one after the other would give.
    const std::size_t groups = groups_.size();
    // Not into a GeoPackage: its layers share one GDAL dataset, written on
    // one thread.
    const int jobs = effective_jobs(output_options());
    // With 8 jobs and 3 groups there are min(3, 3, 4) = 3 lanes; with 4 jobs there is (4 - 2) / 2
    // = 1; with fewer jobs, or no group, there is none and this thread writes.
    const bool shapefiles = output_options().format != OutputFormat::gpkg;
    const std::size_t lane_count = jobs >= 4 && shapefiles
                                       ? std::min({groups, static_cast<std::size_t>((jobs - 2) / 2), kDm2500Lanes})
                                       : 0;
    // The unit numbers sheets and groups together: with 3 groups, unit 7 is group 1 of sheet 2,
    // both counted from 0.
    struct GroupWork {
        std::size_t unit = 0;
        std::unique_ptr<Dm2500SheetTables> tables;
    };
    const auto write_group = [&](GroupWork& w) {
        const Dm2500Sheet& sheet = sheets_[w.unit / groups];
        const Group& g = groups_[w.unit % groups];
        for (std::size_t i = g.first; i < g.end; ++i) {
            Output& o = *outputs_[i];
            if (!o.created) continue;
            // Lent for this call only. The pointer is cleared again below because the tables are
            // freed at the end of the group.
            o.tables = w.tables.get();
            write_sheet(o, sheet);
            o.tables = nullptr;
        }
        w.tables.reset();  // its memory serves the next reads
    };
    // Declared after write_group and the values it captures, so it is destroyed before them even
    // when an exception leaves the function.
    std::optional<OrderedLanes<GroupWork>> lanes;
    if (lane_count > 0) lanes.emplace(lane_count, 1, write_group);

    // Remembers the message on show, so it is set again only when the text changes. It points into
    // an output, which stays in place until outputs_ is cleared at the end.
    const std::string* status = nullptr;
    std::string folder;
    const auto read = [&](std::size_t u) { return read_group(sheets_[u / groups], groups_[u % groups]); };
    // Takes the units in order on this thread. A lane may be writing the same output for an
    // earlier sheet, so only created, status and step are read here, which writing leaves alone.
    const auto use = [&](std::size_t u, std::unique_ptr<Dm2500SheetTables>& tables) {
        const Dm2500Sheet& sheet = sheets_[u / groups];
        const Group& g = groups_[u % groups];
        // Converted once per sheet, at its first group; the later groups rely on the units
        // arriving in order.
        if (u % groups == 0) folder = path_to_text(sheet.folder);
        for (std::size_t i = g.first; i < g.end; ++i) {
            const Output& o = *outputs_[i];
            if (!o.created) continue;
            if (!status || *status != o.status) progress_.set_message(*(status = &o.status));
            progress_.advance(folder, o.step);
        }
        // Takes over the tables, so they live exactly until the group has been written, on
        // whichever thread that happens.
        GroupWork w{u, std::move(tables)};
        if (lanes)
            lanes->submit(u % groups, std::move(w));
        else
            write_group(w);
        return true;
    };
    // This thread is one of the jobs, and so is each lane: the others read
    // groups ahead, no more (the tables in flight set the memory of the run),
    // and never more than kDm2500GroupsAhead: a few readers keep up with the
    // writing, and the memory stays the same on a machine of many cores.
    const auto ahead = static_cast<std::size_t>(
        std::clamp(jobs - 1 - static_cast<int>(lane_count), 1, kDm2500GroupsAhead));
    // With 8 jobs and 3 lanes, 8 - 1 - 3 = 4 groups are read ahead; with 4 jobs and 1 lane, 2;
    // with a single job the clamp lifts 0 to 1. Without groups the count is 0, so no unit is ever
    // divided by zero.
    run_sheets_in_order<std::unique_ptr<Dm2500SheetTables>>(sheets_.size() * groups, jobs, read, use, ahead);
    // Waits for the lanes before the sets are closed, as they may still be writing records and log
    // lines.
    if (lanes) lanes->finish();
    groups_.clear();
    spare_readers_.clear();

    // The sets' files are finished together, then each output's held lines
    // and its set's report are logged in order.
    std::vector<ClosingSet> closing;
    for (const auto& o : outputs_)
        if (o->created)
            closing.push_back(o->def->shape_type == 0 ? ClosingSet::table_only(o->writer)
                                                      : ClosingSet::set(o->writer, zone));
    close_files(closing);
    // The closing list holds only created outputs, so this iterator moves on only for those. The
    // test below must stay the same as the one that filled the list, or reports would go to the
    // wrong set.
    auto closed = closing.begin();
    for (const auto& o : outputs_) {
        // Replayed for every output, including those not created, whose only line is the creation
        // failure.
        o->log.replay(true, log_);
        if (o->created) report_closed(*closed++, log_);
    }
    outputs_.clear();
}

// Needs the sheet list but none of the layer outputs. If the catalogue table cannot be created, no
// image is converted either.
void Dm2500Job::write_building_images() {
    const JobTexts& t = texts();
    progress_.set_message(t.images);
    ShapeWriter writer;
    std::copy(extent_, extent_ + 4, writer.extent);
    writer.clear_fields(5);
    writer.define_field("IMAGE", 'C', 96, 0);
    writer.define_field("XMIN", 'N', 13, 3);
    writer.define_field("YMIN", 'N', 13, 3);
    writer.define_field("XMAX", 'N', 13, 3);
    writer.define_field("YMAX", 'N', 13, 3);
    if (!writer.create_table_only(output_folder_ / "tatemonoimg")) {
        log_.log(t.catalogue_failed);
        return;
    }
    for (const Dm2500Sheet& sheet : sheets_) {
        const auto image = find_ci(sheet.folder, "TATEMONO/TATEMONO.IMG");
        if (!image) {
            // A sheet without an image gets no catalogue row, but its ten steps are still counted
            // so that the progress reaches its total.
            progress_.advance("", 10);
            continue;
        }
        // Only the file name is upper-cased; the output folder stays as given.
        const std::string file_name = upper_cp932("img" + sheet.name + ".tif");
        const std::filesystem::path tiff = output_folder_ / text_to_path(file_name);
        const std::string image_text = path_to_text(*image);
        // The conversion reports the sheet's ten progress steps itself, so none are added here.
        switch (convert_building_image(sheet, *image, tiff, &progress_, path_to_text(sheet.folder))) {
        case ImageResult::kWritten: break;
        case ImageResult::kShortInput: log_.log(image_text + t.image_short); break;
        case ImageResult::kCannotOpen: log_.log(image_text + t.cannot_open); break;
        case ImageResult::kNoZone: log_.log(image_text + t.image_zone); break;
        case ImageResult::kWriteFailed: log_.log(write_failed_text(file_name)); break;
        }
        set_text(writer.fields[0].value, file_name);
        // The box order, east min, north min, east max, north max, matches the fields XMIN, YMIN,
        // XMAX, YMAX.
        set_text(writer.fields[1].value, fixed6(sheet.box[0]));
        set_text(writer.fields[2].value, fixed6(sheet.box[1]));
        set_text(writer.fields[3].value, fixed6(sheet.box[2]));
        set_text(writer.fields[4].value, fixed6(sheet.box[3]));
        writer.write_attributes();
    }
    close_table(writer, log_);
}

// ---- the run ----------------------------------------------------------------------------

bool run_dm2500(const Dm2500Request& request, Host& host) {
    // Nothing is read or written unless the frame starts; from then on the result comes from
    // finish().
    RunFrame frame(host, request.output_folder);
    if (!frame.begin()) return false;
    CWorkJobDlg& progress = frame.progress();
    Dm2500Job job(progress, frame.log(), request.output_folder);
    job.load_sheet_table(request.input_folder, request.sheet_names);
    // A sheet left out for want of its GYOUSEI.ARC stays a counted problem.
    const auto ticked = std::count_if(request.layer_on.begin(), request.layer_on.end(), [](int on) { return on; });
    // Ten steps per ticked layer and sheet: 3 layers and 5 sheets give 150. It counts the sheets
    // actually loaded, so it must come after load_sheet_table. The factors are widened first, so
    // the product is formed in 64 bits.
    progress.total = static_cast<std::int64_t>(ticked) * static_cast<std::int64_t>(job.sheets().size()) * 10;
    progress.done = 0;
    job.run_layers(request.layer_on, request.layer_names, request.zone);
    // Layers count from 1 and the array from 0. The image layer is asked for here because the loop
    // in run_layers stops short of it.
    if (request.layer_on[static_cast<std::size_t>(kDm2500ImageLayer - 1)]) job.write_building_images();
    return frame.finish();
}

}  // namespace grivlet
