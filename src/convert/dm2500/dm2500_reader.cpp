/*
 * Reads the text files of a sheet folder into memory tables, turning northing and easting into map
 * coordinates and noting problems beside the data instead of writing them to the log. The geometry
 * readers share one course: begin_file opens the file and takes the record count from the header,
 * next_record delivers and checks the record lines, and finish() makes the ID index ready for
 * lookups. An arc table must be complete before the polygon file that refers to it is read. The
 * open file and its path text are members of the reader, so one reader serves one file and one
 * thread at a time.
 */
#include "convert/dm2500/dm2500_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/cp932.h"

namespace grivlet {

namespace {

// The log texts of the readers, as program text.
struct ReaderTexts {
    std::string cannot_open = J(" がオープン出来ません。\n");
    std::string zero_records = J(" のレコード数が０です。\n");
    std::string wrong_count = J(" のレコード数が違います。\n");
    std::string stopped_at = J(" の読み込み中に");
    // Differs from stopped_at only by the blank at its end; point files use this one.
    std::string stopped_at_blank = J(" の読み込み中に ");
    std::string stopped = J(" でストップしました。\n");
    std::string too_many_arcs = J(" を処理中にアーク数がオーバーしました。\n");
    std::string too_many_points = J(" を処理中にポイント数がオーバーしました。\n");
    std::string too_many_nodes = J(" を処理中にノード数がオーバーしました。\n");
    std::string too_many_polygons = J(" を処理中にポリゴン数がオーバーしました。\n");
    std::string too_many_references = J(" を処理中にポリライン数がオーバーしました。\n");
    std::string no_lines = J(" のライン数が０です。\n");
    std::string no_polygons = J(" のポリゴン数が０です。\n");
    // Used as a printf format by addf: the arguments must be a C string and three ints, in this
    // order.
    std::string missing_arc = J("%s :: CODE=%04d , ID=%d (ARCID=%d) に対するラインレコードがありません。\n");
};

// Built on the first call, which the language makes safe when several worker threads arrive
// together; afterwards it is only read.
const ReaderTexts& texts() {
    static const ReaderTexts t;
    return t;
}

// The files give northing first, while a shape point is x (east), then y (north), so the two
// change places here.
ShapePoint body_point(const Dm2500Sheet& sheet, double north, double east) {
    return {dm2500_coordinate(sheet.origin_east, east), dm2500_coordinate(sheet.origin_north, north)};
}

}  // namespace

// Call it once after the last add and before the first find. A second call without new entries
// would lose the IDs, because entries_ may have been given up by then.
void Dm2500IdIndex::finish() {
    const auto by_id = [](const auto& a, const auto& b) { return a.first < b.first; };
    // The sort must be stable: entries with equal IDs keep the order in which they were added,
    // which both kinds of lookup rely on to find the last one.
    if (!std::is_sorted(entries_.begin(), entries_.end(), by_id))
        std::stable_sort(entries_.begin(), entries_.end(), by_id);
    direct_.clear();
    if (entries_.empty()) return;
    first_ = entries_.front().first;
    // Worked out in 64 bits, since the distance between two int IDs can exceed an int.
    const std::int64_t span = static_cast<std::int64_t>(entries_.back().first) - first_ + 1;
    // Limits the memory spent on gaps: 100 entries allow a span of 1424, so IDs 1 to 100 get the
    // direct table, while two entries with IDs 1 and 5000 exceed their limit of 1032 and stay with
    // the search.
    if (span > 4 * static_cast<std::int64_t>(entries_.size()) + 1024) return;
    direct_.assign(static_cast<std::size_t>(span), -1);
    // In sorted order, so that of equal IDs the last added wins.
    for (const auto& [id, value] : entries_) direct_[static_cast<std::size_t>(id - first_)] = value;
    std::vector<std::pair<int, int>>().swap(entries_);  // the tables wait to be written: no memory kept idle
}

std::int64_t Dm2500IdIndex::search(int id) const {
    // The first entry beyond id is found and one step back gives the last entry that is not
    // greater. With (7,1), (7,4), (9,2), a search for 7 stops at (9,2) and steps back to value 4;
    // a search for 8 lands on the same entry and fails the comparison.
    auto it = std::upper_bound(entries_.begin(), entries_.end(), id,
                               [](int v, const auto& e) { return v < e.first; });
    if (it == entries_.begin()) return -1;
    --it;
    return it->first == id ? it->second : -1;
}

// At most five bytes are copied, which leaves room for the terminator in label. The text stays as
// written, so leading zeros that the parsed code loses are kept.
void copy_label(char (&label)[6], std::string_view line) {
    const std::size_t n = drop_half_character(line.substr(0, std::min<std::size_t>(5, line.size()))).size();
    std::copy_n(line.data(), n, label);
    label[n] = '\0';
}

// A Line left over from an earlier file is overwritten before a new one is made, so both of its
// members must be set here.
void Dm2500Problems::add(bool reported_only, const std::string& text) {
    if (used_ == lines_.size()) lines_.emplace_back();
    Line& l = lines_[used_++];
    l.reported_only = reported_only;
    l.text = text;
}

void Dm2500Problems::addf(bool reported_only, const char* format, ...) {
    char small[512];
    std::va_list ap;
    va_start(ap, format);
    std::va_list ap2;
    // The first vsnprintf uses up ap, so the copy is made beforehand for a possible second pass.
    va_copy(ap2, ap);
    const int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    std::string text;
    // A result of 511 bytes still fits beside the terminator; from 512 on the text is formatted
    // again at its full length. A negative result leaves the text empty, and an empty line is
    // added.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
    } else if (n > 0) {
        // One byte more than the text for the terminator that vsnprintf writes; the resize after
        // it takes that byte off again.
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, ap2);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(ap2);
    add(reported_only, text);
}

// The readers call this first, so a table can be filled again for another file; the vectors keep
// their storage.
void Dm2500ArcTable::clear() {
    arcs.clear();
    points.clear();
    index.clear();
    problems.clear();
    ok = false;
    numbered = 0;
}

void Dm2500FeatureTable::clear() {
    features.clear();
    references.clear();
    index.clear();
    problems.clear();
    ok = false;
    extended = false;
    numbered = 0;
}

Dm2500Reader::Dm2500Reader() = default;

void Dm2500TextTable::clear() {
    path_text.clear();
    opened = complete = false;
    bytes_.clear();
    lines_.clear();
}

void Dm2500TextTable::add(std::string_view line) {
    // The offset is taken before the bytes are appended: "ab" and then "cde" give (0,2) and (2,3).
    // Offsets stay valid when bytes_ moves to larger storage, whereas views from line() do not
    // outlive the next add.
    lines_.emplace_back(bytes_.size(), line.size());
    bytes_.append(line);
}

// Appends to out without clearing it, so the caller passes an empty table. The path text is set
// even when opening fails, so that a message can name the file.
void Dm2500Reader::read_text_file(const std::filesystem::path& path, Dm2500TextTable& out) {
    out.path_text = path_to_text(path);
    if (!in_.open(path)) return;
    out.opened = true;
    Dm2500Header h;
    read_header(in_, h);
    std::string_view line;
    int r = 0;
    for (; r < h.record_count && in_.next(line); ++r) out.add(line);
    // Lines beyond the declared count are not read and do not make the file incomplete.
    out.complete = r >= h.record_count;
    in_.close();
}

// On an empty file the header is reset as well, because the callers in this file go on with it
// without looking at the result.
bool Dm2500Reader::read_header(LineReader& in, Dm2500Header& header) {
    std::string_view line;
    if (!in.next(line)) {
        header = Dm2500Header{};
        return false;
    }
    header = parse_dm2500_header(line);
    return true;
}

bool Dm2500Reader::begin_file(const std::filesystem::path& path, Dm2500Problems& problems,
                              const std::string* zero_message, int& records, bool& extended) {
    // Set before anything can fail, since the messages of this file, those of next_record
    // included, begin with it.
    path_text_ = path_to_text(path);
    if (!in_.open(path)) {
        problems.add(true, path_text_ + texts().cannot_open);
        return false;
    }
    Dm2500Header h;
    read_header(in_, h);
    records = h.record_count;
    extended = h.extended;
    // Only a count of exactly 0 ends here; a negative one passes, and the reading loops then make
    // no rounds.
    if (records != 0) return true;
    if (zero_message) problems.add(true, path_text_ + *zero_message);
    return false;
}

bool Dm2500Reader::next_record(Dm2500Problems& problems, char letter, const std::string& stopped_at,
                               std::string_view& line) {
    // Problems found inside a file are added with false, so they are logged whether or not a layer
    // reads with the report flag.
    if (!in_.next(line)) {
        problems.add(false, path_text_ + texts().wrong_count);
        return false;
    }
    // The test for an empty line comes first, so line[0] exists, and callers that ask for a letter
    // may cut it off with substr(1).
    if (letter != '\0' && (line.empty() || line[0] != letter)) {
        problems.add(false, path_text_ + stopped_at + std::string(line) + texts().stopped);
        return false;
    }
    return true;
}

bool Dm2500Reader::read_arc_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, Dm2500ArcTable& out) {
    const ReaderTexts& t = texts();
    out.clear();
    int records = 0;
    bool extended = false;
    if (!begin_file(path, out.problems, &t.zero_records, records, extended)) return false;
    std::string_view line;
    for (int r = 0; r < records; ++r) {
        if (!next_record(out.problems, 'L', t.stopped_at, line)) return false;
        if (out.arcs.size() >= Dm2500Limits::kArcs) {
            out.problems.add(false, path_text_ + t.too_many_arcs);
            return false;
        }
        ArcRecord a;
        copy_label(a.label, line);
        CommaFields f(line.substr(1));
        a.code = f.next_int();
        a.tag = f.next_int();
        a.id = f.next_int();
        const int n = f.next_int();
        // The number is given out before the points are read, so an arc that fails in its points
        // still uses one: if the third arc breaks off, arcs holds 2 and numbered is 3.
        a.number = ++out.numbered;
        a.first = static_cast<int>(out.points.size());
        // The position is that of the arc pushed after its points. When reading stops in between,
        // the entry points at nothing and the index is unsorted, so a table that is not ok must
        // not be searched.
        out.index.add(a.id, static_cast<int>(out.arcs.size()));
        for (int k = 0; k < n; ++k) {
            if (out.points.size() >= Dm2500Limits::kArcPoints) {
                out.problems.add(false, path_text_ + t.too_many_points);
                return false;
            }
            // A file that ends inside an arc's points is as short as one
            // that ends before a record.
            if (!in_.next(line)) {
                out.problems.add(false, path_text_ + t.wrong_count);
                return false;
            }
            CommaFields c(line);
            const double north = c.next_real();
            const double east = c.next_real();
            out.points.push_back(body_point(sheet, north, east));
        }
        // Counted from the pool, not taken from n, so a negative n gives 0. After a first arc of 3
        // points the next one has first 3.
        a.count = static_cast<int>(out.points.size()) - a.first;
        out.arcs.push_back(a);
    }
    in_.close();
    out.index.finish();
    // Reached only with a negative declared count, since 0 ended in begin_file and a completed
    // round adds an arc.
    if (out.arcs.empty()) {
        out.problems.add(true, path_text_ + t.no_lines);
        return false;
    }
    out.ok = true;
    return true;
}

bool Dm2500Reader::read_node_file(const Dm2500Sheet& sheet, const std::filesystem::path& path,
                                  Dm2500FeatureTable& out) {
    const ReaderTexts& t = texts();
    out.clear();
    int records = 0;
    // No message for a count of 0: a node file without records is not noted, unlike an arc or
    // polygon file.
    if (!begin_file(path, out.problems, nullptr, records, out.extended)) return false;
    std::string_view line;
    for (int r = 0; r < records; ++r) {
        if (!next_record(out.problems, '\0', t.stopped_at, line)) return false;
        CommaFields f(line);
        FeatureRecord n;
        n.id = f.next_int();
        n.tag = f.next_int();
        // In the extended layout k stands before the northing and has to be consumed there, or the
        // coordinates would be read one field too early: "12,1,2,500,600" has k 2 and northing
        // 500.
        n.extra = out.extended ? std::max(0, f.next_int()) : 0;
        const double north = f.next_real();
        const double east = f.next_real();
        const ShapePoint at = body_point(sheet, north, east);
        n.x = at.x;
        n.y = at.y;
        // These lines must be passed over, or the next round would take the first of them for a
        // node.
        for (int k = 0; k < n.extra; ++k)
            if (!in_.next(line)) {
                out.problems.add(false, path_text_ + t.wrong_count);
                return false;
            }
        if (out.features.size() >= Dm2500Limits::kFeatures) {
            out.problems.add(false, path_text_ + t.too_many_nodes);
            return false;
        }
        // Given out after the checks, so a node that fails, unlike an arc, uses no number.
        n.number = ++out.numbered;
        out.index.add(n.id, static_cast<int>(out.features.size()));
        out.features.push_back(n);
    }
    in_.close();
    out.index.finish();
    out.ok = !out.features.empty();
    return out.ok;
}

void Dm2500Reader::read_feature_line(const Dm2500Sheet& sheet, std::string_view line, bool counted,
                                     FeatureRecord& out, int& n, int& counter) {
    copy_label(out.label, line);
    CommaFields f(line.substr(1));
    out.code = f.next_int();
    out.id = f.next_int();
    // Only polygon lines have a count between ID and northing; for a point line nothing may be
    // consumed here. "A5121,7,3,..." gives code 5121, ID 7 and n 3.
    n = counted ? f.next_int() : 0;
    const double north = f.next_real();
    const double east = f.next_real();
    const ShapePoint at = body_point(sheet, north, east);
    out.x = at.x;
    out.y = at.y;
    // counter is the table's numbered, so it also holds the last number given out.
    out.number = ++counter;
}

bool Dm2500Reader::read_point_file(const Dm2500Sheet& sheet, const std::filesystem::path& path,
                                   Dm2500FeatureTable& out) {
    const ReaderTexts& t = texts();
    out.clear();
    int records = 0;
    if (!begin_file(path, out.problems, nullptr, records, out.extended)) return false;
    std::string_view line;
    for (int r = 0; r < records; ++r) {
        if (!next_record(out.problems, 'P', t.stopped_at_blank, line)) return false;
        if (out.features.size() >= Dm2500Limits::kFeatures) {
            out.problems.add(false, path_text_ + t.too_many_points);
            return false;
        }
        FeatureRecord pt;
        int unused = 0;
        // The line has no count field, so unused comes back as 0.
        read_feature_line(sheet, line, false, pt, unused, out.numbered);
        out.index.add(pt.id, static_cast<int>(out.features.size()));
        out.features.push_back(pt);
    }
    in_.close();
    out.index.finish();
    out.ok = !out.features.empty();
    return out.ok;
}

// arcs must be finished, as each reference is looked up in its index. A reference to an absent arc
// drops that polygon alone and reading goes on; a short file, a wrong letter or a full table ends
// the reading.
bool Dm2500Reader::read_polygon_file(const Dm2500Sheet& sheet, const std::filesystem::path& path,
                                     const Dm2500ArcTable& arcs, Dm2500FeatureTable& out) {
    const ReaderTexts& t = texts();
    out.clear();
    int records = 0;
    if (!begin_file(path, out.problems, &t.zero_records, records, out.extended)) return false;
    std::string_view line;
    for (int r = 0; r < records; ++r) {
        if (!next_record(out.problems, 'A', t.stopped_at, line)) return false;
        if (out.features.size() >= Dm2500Limits::kFeatures) {
            out.problems.add(false, path_text_ + t.too_many_polygons);
            return false;
        }
        FeatureRecord pg;
        int n = 0;
        // A polygon dropped later keeps its number, which leaves a gap: of three polygons with the
        // second dropped, the others are 1 and 3.
        read_feature_line(sheet, line, true, pg, n, out.numbered);
        pg.ref_first = static_cast<int>(out.references.size());
        bool kept = true;
        for (int k = 0; k < n; ++k) {
            // A dropped polygon adds nothing to the pool, so its remaining lines are not held to
            // the limit.
            if (kept && out.references.size() >= Dm2500Limits::kReferences) {
                out.problems.add(false, path_text_ + t.too_many_references);
                return false;
            }
            if (!in_.next(line)) {
                out.problems.add(false, path_text_ + t.wrong_count);
                return false;
            }
            // The lines still have to be read to reach the next record, but further absent arcs
            // are not noted: one message per polygon.
            if (!kept) continue;  // the rest of a dropped polygon's references
            const int ref = dm2500_int(line);
            // The sign gives only the direction of travel, so -12 is looked up as arc 12; the
            // signed value is what gets stored.
            const int arc = ref < 0 ? -ref : ref;
            if (arcs.position(arc) < 0) {
                out.problems.addf(false, t.missing_arc.c_str(), path_text_.c_str(), pg.code, pg.id, arc);
                kept = false;
                // Takes back the references this polygon has already added. If the pool held 10
                // before it and 2 were added, it returns to 10, and the next polygon starts there.
                out.references.resize(static_cast<std::size_t>(pg.ref_first));
                continue;
            }
            out.references.push_back(ref);
        }
        if (!kept) continue;
        pg.ref_count = static_cast<int>(out.references.size()) - pg.ref_first;
        // Only a polygon that is kept enters the index: a dropped one leaves
        // no ID behind that points at another polygon's slot.
        out.index.add(pg.id, static_cast<int>(out.features.size()));
        out.features.push_back(pg);
    }
    in_.close();
    out.index.finish();
    // Also reached when the file was read to its end but all its polygons were dropped.
    if (out.features.empty()) {
        out.problems.add(true, path_text_ + t.no_polygons);
        return false;
    }
    out.ok = true;
    return true;
}

}  // namespace grivlet
