#include "convert/dm2500/dm2500_reader.h"

#include <algorithm>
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
    std::string stopped_at_blank = J(" の読み込み中に ");
    std::string stopped = J(" でストップしました。\n");
    std::string too_many_arcs = J(" を処理中にアーク数がオーバーしました。\n");
    std::string too_many_points = J(" を処理中にポイント数がオーバーしました。\n");
    std::string too_many_nodes = J(" を処理中にノード数がオーバーしました。\n");
    std::string too_many_polygons = J(" を処理中にポリゴン数がオーバーしました。\n");
    std::string too_many_references = J(" を処理中にポリライン数がオーバーしました。\n");
    std::string no_lines = J(" のライン数が０です。\n");
    std::string no_polygons = J(" のポリゴン数が０です。\n");
    std::string missing_arc = J("%s :: CODE=%04d , ID=%d (ARCID=%d) に対するラインレコードがありません。\n");
};

const ReaderTexts& texts() {
    static const ReaderTexts t;
    return t;
}

ShapePoint body_point(const Dm2500Sheet& sheet, double north, double east) {
    return {dm2500_coordinate(sheet.origin_east, east), dm2500_coordinate(sheet.origin_north, north)};
}

}  // namespace

void Dm2500IdIndex::finish() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::int64_t Dm2500IdIndex::find(int id) const {
    auto it = std::upper_bound(entries_.begin(), entries_.end(), id,
                               [](int v, const auto& e) { return v < e.first; });
    if (it == entries_.begin()) return -1;
    --it;
    return it->first == id ? it->second : -1;
}

void copy_label(char (&label)[6], std::string_view line) {
    const std::size_t n = std::min<std::size_t>(5, line.size());
    std::copy_n(line.data(), n, label);
    label[n] = '\0';
}

Dm2500Reader::Dm2500Reader(ErrorLog& log) : log_(log) {
    arcs_.reserve(Dm2500Limits::kArcs);
    arc_points_.reserve(Dm2500Limits::kArcPoints);
    features_.reserve(Dm2500Limits::kFeatures);
    references_.reserve(Dm2500Limits::kReferences);
}

void Dm2500Reader::reset_indexes() {
    arc_index_.clear();
    feature_index_.clear();
}

void Dm2500Reader::problem(const std::string& path_text, const std::string& suffix) {
    log_.log(path_text + suffix);
}

bool Dm2500Reader::read_header(LineReader& in, Dm2500Header& header) {
    std::string_view line;
    if (!in.next(line)) {
        header = Dm2500Header{};
        return false;
    }
    header = parse_dm2500_header(line);
    extended_ = header.extended;
    return true;
}

void Dm2500Reader::clear_features() {
    features_.clear();
    references_.clear();
    feature_index_.clear();
}

bool Dm2500Reader::begin_file(const std::filesystem::path& path, bool report, const std::string* zero_message,
                              std::string& p, int& records) {
    p = path_to_text(path);
    if (!in_.open(path)) {
        if (report) problem(p, texts().cannot_open);
        return false;
    }
    Dm2500Header h;
    read_header(in_, h);
    records = h.record_count;
    if (records != 0) return true;
    if (report && zero_message) problem(p, *zero_message);
    return false;
}

bool Dm2500Reader::next_record(const std::string& p, char letter, const std::string& stopped_at,
                               std::string_view& line) {
    if (!in_.next(line)) {
        problem(p, texts().wrong_count);
        return false;
    }
    if (letter != '\0' && (line.empty() || line[0] != letter)) {
        log_.log(p + stopped_at + std::string(line) + texts().stopped);
        return false;
    }
    return true;
}

bool Dm2500Reader::read_arc_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, bool report) {
    const ReaderTexts& t = texts();
    arcs_.clear();
    arc_points_.clear();
    arc_index_.clear();
    std::string p;
    int records = 0;
    if (!begin_file(path, report, &t.zero_records, p, records)) return false;
    std::string_view line;
    for (int r = 0; r < records; ++r) {
        if (!next_record(p, 'L', t.stopped_at, line)) return false;
        if (arcs_.size() >= Dm2500Limits::kArcs) {
            problem(p, t.too_many_arcs);
            return false;
        }
        ArcRecord a;
        copy_label(a.label, line);
        CommaFields f(line.substr(1));
        a.code = f.next_int();
        a.tag = f.next_int();
        a.id = f.next_int();
        const int n = f.next_int();
        a.number = ++arc_counter_;
        a.first = static_cast<int>(arc_points_.size());
        arc_index_.add(a.id, static_cast<std::int64_t>(arcs_.size()));
        for (int k = 0; k < n; ++k) {
            if (arc_points_.size() >= Dm2500Limits::kArcPoints) {
                problem(p, t.too_many_points);
                return false;
            }
            // A file that ends inside an arc's points is as short as one
            // that ends before a record.
            if (!in_.next(line)) {
                problem(p, t.wrong_count);
                return false;
            }
            CommaFields c(line);
            const double north = c.next_real();
            const double east = c.next_real();
            arc_points_.push_back(body_point(sheet, north, east));
        }
        a.count = static_cast<int>(arc_points_.size()) - a.first;
        arcs_.push_back(a);
    }
    in_.close();
    arc_index_.finish();
    if (arcs_.empty()) {
        if (report) problem(p, t.no_lines);
        return false;
    }
    return true;
}

bool Dm2500Reader::read_node_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, bool report) {
    const ReaderTexts& t = texts();
    clear_features();
    std::string p;
    int records = 0;
    if (!begin_file(path, report, nullptr, p, records)) return false;
    std::string_view line;
    for (int r = 0; r < records; ++r) {
        if (!next_record(p, '\0', t.stopped_at, line)) return false;
        CommaFields f(line);
        FeatureRecord n;
        n.id = f.next_int();
        n.tag = f.next_int();
        n.extra = extended_ ? std::max(0, f.next_int()) : 0;
        const double north = f.next_real();
        const double east = f.next_real();
        const ShapePoint at = body_point(sheet, north, east);
        n.x = at.x;
        n.y = at.y;
        for (int k = 0; k < n.extra; ++k)
            if (!in_.next(line)) {
                problem(p, t.wrong_count);
                return false;
            }
        if (features_.size() >= Dm2500Limits::kFeatures) {
            problem(p, t.too_many_nodes);
            return false;
        }
        n.number = ++feature_counter_;
        feature_index_.add(n.id, static_cast<std::int64_t>(features_.size()));
        features_.push_back(n);
    }
    in_.close();
    feature_index_.finish();
    return !features_.empty();
}

bool Dm2500Reader::read_point_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, bool report) {
    const ReaderTexts& t = texts();
    clear_features();
    std::string p;
    int records = 0;
    if (!begin_file(path, report, nullptr, p, records)) return false;
    std::string_view line;
    for (int r = 0; r < records; ++r) {
        if (!next_record(p, 'P', t.stopped_at_blank, line)) return false;
        if (features_.size() >= Dm2500Limits::kFeatures) {
            problem(p, t.too_many_points);
            return false;
        }
        FeatureRecord pt;
        copy_label(pt.label, line);
        CommaFields f(line.substr(1));
        pt.code = f.next_int();
        pt.id = f.next_int();
        const double north = f.next_real();
        const double east = f.next_real();
        const ShapePoint at = body_point(sheet, north, east);
        pt.x = at.x;
        pt.y = at.y;
        pt.number = ++feature_counter_;
        feature_index_.add(pt.id, static_cast<std::int64_t>(features_.size()));
        features_.push_back(pt);
    }
    in_.close();
    feature_index_.finish();
    return !features_.empty();
}

bool Dm2500Reader::read_polygon_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, bool report) {
    const ReaderTexts& t = texts();
    clear_features();
    std::string p;
    int records = 0;
    if (!begin_file(path, report, &t.zero_records, p, records)) return false;
    std::string_view line;
    for (int r = 0; r < records; ++r) {
        if (!next_record(p, 'A', t.stopped_at, line)) return false;
        if (features_.size() >= Dm2500Limits::kFeatures) {
            problem(p, t.too_many_polygons);
            return false;
        }
        FeatureRecord pg;
        copy_label(pg.label, line);
        CommaFields f(line.substr(1));
        pg.code = f.next_int();
        pg.id = f.next_int();
        const int n = f.next_int();
        const double north = f.next_real();
        const double east = f.next_real();
        const ShapePoint at = body_point(sheet, north, east);
        pg.x = at.x;
        pg.y = at.y;
        pg.number = ++feature_counter_;
        pg.ref_first = static_cast<int>(references_.size());
        bool kept = true;
        for (int k = 0; k < n; ++k) {
            if (kept && references_.size() >= Dm2500Limits::kReferences) {
                problem(p, t.too_many_references);
                return false;
            }
            if (!in_.next(line)) {
                problem(p, t.wrong_count);
                return false;
            }
            if (!kept) continue;  // the rest of a dropped polygon's references
            const int ref = dm2500_int(line);
            const int arc = ref < 0 ? -ref : ref;
            if (arc_index_.find(arc) < 0) {
                log_.logf(t.missing_arc.c_str(), p.c_str(), pg.code, pg.id, arc);
                kept = false;
                references_.resize(static_cast<std::size_t>(pg.ref_first));
                continue;
            }
            references_.push_back(ref);
        }
        if (!kept) continue;
        pg.ref_count = static_cast<int>(references_.size()) - pg.ref_first;
        // Only a polygon that is kept enters the index: a dropped one leaves
        // no ID behind that points at another polygon's slot.
        feature_index_.add(pg.id, static_cast<std::int64_t>(features_.size()));
        features_.push_back(pg);
    }
    in_.close();
    feature_index_.finish();
    if (features_.empty()) {
        if (report) problem(p, t.no_polygons);
        return false;
    }
    return true;
}

}  // namespace grivlet
