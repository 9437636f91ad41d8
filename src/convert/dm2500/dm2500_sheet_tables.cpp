/*
 * Gives each distinct file name one table slot, refills the slots for each sheet, and derives from
 * them what several layers would otherwise compute again: assembled polygon rings and attribute
 * lines found by ID. plan() must have run for the layers before read(), since read() decides from
 * the recorded plans which files are worth opening. Within read() the order is fixed: arcs,
 * features, text files, then indexes, because the later stages test or use tables filled by the
 * earlier ones.
 */
#include "convert/dm2500/dm2500_sheet_tables.h"

#include <algorithm>

#include "convert/dm2500/dm2500_job.h"
#include "platform/cp932.h"

namespace grivlet {

namespace {

// Linear search by exact name; an unknown name appends an entry. Callers keep the returned
// position rather than a reference, because a later append may move the entries.
template <class Files>
int slot_of(Files& files, std::string_view name) {
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].name == name) return static_cast<int>(i);
    files.emplace_back();
    files.back().name = std::string(name);
    return static_cast<int>(files.size()) - 1;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

Dm2500Reads Dm2500SheetTables::plan(const Dm2500Layer& def) {
    Dm2500Reads r;
    // The geometry files of a layer: an arc file first, then a node, point
    // or polygon file, either one optional.
    for (const char* file : def.files) {
        const std::string_view name(file);
        if (ends_with(name, ".ARC")) {
            r.arcs = slot_of(arcs_, name);
            continue;
        }
        r.features = slot_of(features_, name);
        FeatureFile& f = features_[static_cast<std::size_t>(r.features)];
        // A name that ends in neither .NOD nor .PNT counts as a polygon file.
        f.kind = ends_with(name, ".NOD") ? 'N' : ends_with(name, ".PNT") ? 'P' : 'A';
        // Taken from the .ARC name met earlier in this loop, so the arc file has to precede the
        // polygon file in def.files. The slot holds one arc file: layers that share a polygon file
        // must name the same arcs.
        if (f.kind == 'A') f.arcs = r.arcs;
        // Layers of other operations add no filter, and a polygon file without filters gets no
        // rings assembled.
        if (f.kind == 'A' && def.op == Dm2500Op::kAttributedPolygons) f.filters.push_back(def.filter);
    }
    if (def.attributes) r.text = slot_of(texts_, def.attributes);
    const bool on_arcs = def.op == Dm2500Op::kAttributedArcs;
    if (on_arcs || def.op == Dm2500Op::kAttributedPoints || def.op == Dm2500Op::kAttributedPolygons) {
        const int geometry = on_arcs ? r.arcs : r.features;
        // An index is shared when text slot, kind of geometry and geometry slot all agree. on_arcs
        // belongs to the key because arc slot 2 and feature slot 2 are different tables.
        for (std::size_t i = 0; i < indexes_.size() && r.index < 0; ++i)
            if (indexes_[i].text == r.text && indexes_[i].on_arcs == on_arcs && indexes_[i].geometry == geometry)
                r.index = static_cast<int>(i);
        if (r.index < 0) {
            indexes_.emplace_back();
            indexes_.back().text = r.text;
            indexes_.back().on_arcs = on_arcs;
            indexes_.back().geometry = geometry;
            r.index = static_cast<int>(indexes_.size()) - 1;
        }
    }
    planned_.push_back(r);
    return r;
}

// A slot of -1 counts as good, so a layer without geometry files passes.
bool Dm2500SheetTables::geometry_ok(const Dm2500Reads& r) const {
    if (r.arcs >= 0 && !arcs(r.arcs).ok) return false;
    return r.features < 0 || features(r.features).ok;
}

void Dm2500SheetTables::read(const Dm2500Sheet& sheet, Dm2500Reader& reader) {
    for (ArcFile& f : arcs_) reader.read_arc_file(sheet, dm2500_file(sheet.folder, f.name), f.table);
    for (std::size_t i = 0; i < features_.size(); ++i) {
        FeatureFile& f = features_[i];
        const bool wanted = std::any_of(planned_.begin(), planned_.end(), [&](const Dm2500Reads& r) {
            return r.features == static_cast<int>(i) && (r.arcs < 0 || arcs(r.arcs).ok);
        });
        // Cleared before the test, so that a file skipped or failing on this sheet does not keep
        // the rings of the sheet before.
        f.shapes.clear();
        if (!wanted) {
            f.table.clear();
            continue;
        }
        const std::filesystem::path path = dm2500_file(sheet.folder, f.name);
        if (f.kind == 'N')
            reader.read_node_file(sheet, path, f.table);
        else if (f.kind == 'P')
            reader.read_point_file(sheet, path, f.table);
        else if (reader.read_polygon_file(sheet, path, arcs(f.arcs), f.table))
            assemble(f);
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const bool wanted = std::any_of(planned_.begin(), planned_.end(), [&](const Dm2500Reads& r) {
            return r.text == static_cast<int>(i) && geometry_ok(r);
        });
        texts_[i].table.clear();
        if (wanted) reader.read_text_file(dm2500_file(sheet.folder, texts_[i].name), texts_[i].table);
    }
    for (IndexSlot& slot : indexes_) build_index(slot);
}

// Packs the rings of the written polygons into one point vector and one part vector. Part starts
// count from the polygon's own first point: if the first polygon has 5 points, the second has
// first_point 5 while its first part start is still 0.
void Dm2500SheetTables::assemble(FeatureFile& f) {
    const Dm2500ArcTable& arc_table = arcs(f.arcs);
    Dm2500PolygonShapes& out = f.shapes;
    // read() has emptied shapes, so each entry starts as kUnclosed and stays so when no filter
    // selects its record: with filters 3 and 7, a record of code 5 is passed over.
    out.shapes.resize(f.table.features.size());
    for (std::size_t i = 0; i < f.table.features.size(); ++i) {
        const FeatureRecord& r = f.table.features[i];
        const bool written = std::any_of(f.filters.begin(), f.filters.end(),
                                         [&](int filter) { return filter == 0 || filter == r.code; });
        if (!written) continue;
        Dm2500PolygonShapes::Shape& s = out.shapes[i];
        s.result = rings_.assemble(f.table.references.data() + r.ref_first, r.ref_count, arc_table);
        if (s.result != PolygonRings::Result::kClosed) continue;
        s.header = rings_.header();
        s.first_point = out.points.size();
        s.first_part = out.part_starts.size();
        // This is working storage of rings_ that the next polygon overwrites, so the rings are
        // turned in place here, before the copy.
        std::vector<ShapePoint>& points = rings_.points();
        ShapeWriter::orient_rings(s.header, s.header.part_count, rings_.part_starts().data(), points.data());
        out.points.insert(out.points.end(), points.begin(), points.end());
        out.part_starts.insert(out.part_starts.end(), rings_.part_starts().begin(), rings_.part_starts().end());
    }
    // Held until written, behind the groups read ahead: no room to spare.
    out.points.shrink_to_fit();
    out.part_starts.shrink_to_fit();
}

void Dm2500SheetTables::build_index(IndexSlot& slot) {
    Dm2500AttributeIndex& out = slot.table;
    out.clear();
    const Dm2500TextTable& text = texts_[static_cast<std::size_t>(slot.text)].table;
    const bool geometry_read = slot.on_arcs ? arcs(slot.geometry).ok : features(slot.geometry).ok;
    if (!text.opened || !geometry_read) return;
    // Sized for all lines, so that a line number found in lines indexes parsed directly; lines
    // without a match keep an empty entry.
    out.parsed.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view line = text.line(i);
        // The first character is dropped before the fields are split. The guard is needed because
        // substr(1) throws on an empty line.
        CommaFields f(line.empty() ? line : line.substr(1));
        const int code = f.next_int(), id = f.next_int();
        const int pos = slot.on_arcs ? arcs(slot.geometry).position(id) : features(slot.geometry).position(id);
        if (pos < 0) {
            out.unmatched.push_back({code, id, true});
            continue;
        }
        const auto at = static_cast<std::size_t>(pos);
        const int own = slot.on_arcs ? arcs(slot.geometry).arcs[at].code : features(slot.geometry).features[at].code;
        // A differing code is noted, but the line is still indexed and find() returns it for that
        // ID.
        if (own != code) out.unmatched.push_back({code, id, false});
        out.lines.add(id, static_cast<int>(i));
        Dm2500AttributeIndex::Line& parsed = out.parsed[i];
        const std::string_view trimmed = trim_right(line);
        CommaFields counted(trimmed.empty() ? trimmed : trimmed.substr(1));
        counted.next_int();
        counted.next_int();
        parsed.n = counted.next_int();
        // An offset, not a pointer, because values may move as it grows: with 5 values stored and
        // 3 on this line, first is 5 and count is 3. parsed.n is the number stated in the line and
        // is kept apart from count.
        parsed.first = static_cast<std::uint32_t>(out.values.size());
        dm2500_split_values(dm2500_value_list(trimmed), out.values);
        parsed.count = static_cast<std::uint32_t>(out.values.size()) - parsed.first;
    }
    out.values.shrink_to_fit();
    out.lines.finish();
}

// n and out are reset first, so a miss leaves nothing from an earlier call. A hit points into
// values, which the next read() rebuilds, so it must be used before then.
bool Dm2500AttributeIndex::find(int id, int& n, SplitValues& out) const {
    n = 0;
    out = SplitValues();
    const std::int64_t at = lines.find(id);
    if (at < 0) return false;
    const Line& l = parsed[static_cast<std::size_t>(at)];
    n = l.n;
    out = SplitValues(values.data() + l.first, l.count);
    return true;
}

}  // namespace grivlet
