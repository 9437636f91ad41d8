/*
 * Turns feature elements into shape and table sets, one set per row of a layer table.
 * run_jpgis_files frames the run: JpgisOutputs creates the writers, files are read into
 * JpgisFileRead batches, perhaps on several threads, and the batches then go to the writers.
 * Within a file, JpgisFileJob makes two passes with the same Walk and match_rows:
 * collect_referables must run first, since convert_features needs its index and its feature
 * counts. The convert methods leave geometry in points_, starts_ and header_, which write_records
 * then reads, so one job can work on only one file at a time.
 */
#include "convert/xml/jpgis_driver.h"

#include <algorithm>
#include <cstdio>

#include "convert/common/sheet_pipeline.h"
#include "job/close_sets.h"
#include "platform/cp932.h"
#include "writers/output_options.h"

namespace grivlet::xml {
namespace {

// Must lie beyond the largest coordinate the data can hold, or a box started from it would keep
// this value as an edge.
constexpr double kBoxStart = 9999999999.0;

// "/GI/dataset" gives "GI" and "dataset"; an empty path gives no steps, and a trailing slash adds
// none. The steps are views into the caller's text, so that text must outlive them.
std::vector<std::string_view> split_steps(std::string_view path) {
    std::vector<std::string_view> steps;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        steps.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return steps;
}

// Replaces the first "%s" only; a format without one comes back unchanged. The argument is
// inserted and not scanned, so a file name that itself holds "%s" appears as it is.
std::string format1(const char* utf8_format, const std::string& arg) {
    const std::string f = J(utf8_format);
    std::string out;
    const std::size_t at = f.find("%s");
    if (at == std::string::npos) return f;
    out = f.substr(0, at) + arg + f.substr(at + 2);
    return out;
}

// kNone has no text of its own and falls through to the empty string.
std::string missing_reason(Missing why) {
    switch (why) {
        case Missing::kReference: return J("参照先の要素がありません");
        case Missing::kIdref: return J("参照に idref 属性がありません");
        case Missing::kExterior: return J("面に外周がありません");
        case Missing::kGeometry: return J("形状の要素がありません");
        case Missing::kNone: break;
    }
    return {};
}

// Starts the box inside out, minima high and maxima low, so that the first real box replaces all
// four edges: an x range of 139 to 140 turns 9999999999 and -9999999999 into 139 and 140.
void reset_extent(ShapeWriter& w) {
    w.extent[0] = w.extent[1] = kBoxStart;
    w.extent[2] = w.extent[3] = -kBoxStart;
}

// The extent is ordered xmin, ymin, xmax, ymax. A shape without points has no box of its own and
// must not pull the set's extent towards whatever its header holds.
void widen(ShapeBatch& set, const ShapeHeader& h) {
    if (h.point_count <= 0) return;
    set.extent[0] = std::min(set.extent[0], h.xmin);
    set.extent[1] = std::min(set.extent[1], h.ymin);
    set.extent[2] = std::max(set.extent[2], h.xmax);
    set.extent[3] = std::max(set.extent[3], h.ymax);
}

}  // namespace

std::string skipped_feature_text(const std::string& file, const std::string& id, const std::string& reason) {
    return J("入力ファイル ") + file + J(" の地物 ") + id + J(" を変換できません（") + reason + J("）。\n");
}

std::string incomplete_feature_text(const std::string& file, const std::string& id, const std::string& reason) {
    return J("入力ファイル ") + file + J(" の地物 ") + id + J(" は一部を欠いて変換しました（") + reason + J("）。\n");
}

// --- rules -------------------------------------------------------------------

int JpgisRules::record_count(const LayerDef&, XmlNode) { return 1; }

// fields must have at least as many entries as the layer has fields. The search for coded fields
// goes through the member nodes_, so one rules object must not serve two threads at once.
void JpgisRules::field_values(const LayerDef& layer, XmlNode feature, int, ShapeField* fields) {
    for (std::size_t j = 1; j < layer.fields.size(); ++j) {
        const FieldDef& f = layer.fields[j];
        std::string& value = fields[j].value;
        // The same field array is used from feature to feature. Without the clear, a coded field
        // that finds no match would keep the value of the feature before.
        value.clear();
        if (f.reference == 0) {
            value = node_text(select_one(feature, f.xml_name));
        } else if (f.code.empty()) {
            value = attribute_text(select_one(feature, f.xml_name), "idref").value_or("");
        } else {
            // The first reference that carries the field's own code: a section
            // with a bridge and a tunnel keeps both.
            nodes_.clear();
            select_all(feature, f.xml_name, nodes_);
            for (const XmlNode n : nodes_) {
                const auto idref = attribute_utf8(n, "idref");
                // The code is compared with the UTF-8 text and the whole idref is stored, not just
                // the rest. With code "B" and references "T01", "B07", "B09" the value is "B07".
                if (idref && idref->starts_with(f.code)) {
                    value = utf8_to_cp932(*idref);
                    break;
                }
            }
        }
    }
}

// --- the outputs -------------------------------------------------------------

JpgisOutputs::JpgisOutputs(const std::vector<LayerDef>& layers, bool skip_table_only)
    : layers_(layers), skip_table_only_(skip_table_only) {}

// The per-row vectors get their full length before the loop, so a row that is passed over keeps an
// unopened writer, flag 0 and field count 0, and the row number stays a valid index into each of
// them. A return of false leaves the sets made so far open; run_jpgis_files still calls close for
// them.
bool JpgisOutputs::create(const JpgisRun& run, ErrorLog& log) {
    const std::size_t n = layers_.size();
    writers_ = std::vector<ShapeWriter>(n);
    on_.assign(n, 0);
    field_counts_.assign(n, 0);
    for (std::size_t row = 0; row < n; ++row) {
        const LayerDef& layer = layers_[row];
        const bool kind_ok = layer.kind == kTableOnly || layer.kind == kPoints || layer.kind == kLines ||
                             layer.kind == kPolygons;
        // A row beyond the end of layer_on counts as not selected.
        if (row >= run.layer_on.size() || !run.layer_on[row] || !kind_ok) continue;
        if (layer.kind == kTableOnly && skip_table_only_) continue;
        ShapeWriter& w = writers_[row];
        // The fields are declared before the create calls below, in table order, so field j of the
        // set is field j of the layer; the code that fills values relies on this.
        w.clear_fields(static_cast<int>(layer.fields.size()));
        for (const FieldDef& f : layer.fields)
            w.define_field(std::string(f.dbf_name), f.type, f.width, f.decimals);
        const std::string& name = row < run.layer_names.size() ? run.layer_names[row] : std::string();
        const std::filesystem::path base = run.output_folder / name;
        const std::string shown = path_to_text(std::filesystem::path(name));
        if (layer.kind == kTableOnly) {
            if (!w.create_table_only(base)) {
                log.log(format1("DBFファイル（%s.dbf）が作成できません。\n", shown));
                return false;
            }
        } else {
            // Only sets with shapes have an extent; a table on its own needs no box.
            reset_extent(w);
            if (!w.create(base, layer.kind)) {
                log.log(format1("シェープファイル（%s.shp）が作成できません。\n", shown));
                return false;
            }
        }
        // Set only after the files exist, so write passes over a row whose creation failed.
        on_[row] = 1;
        field_counts_[row] = w.declared_field_count();
    }
    return true;
}

JpgisFileRead JpgisOutputs::empty_read() const {
    JpgisFileRead read;
    read.sets.reserve(field_counts_.size());
    // Rows that are off get a batch of 0 fields instead of being left out, which keeps the
    // position in sets equal to the table row.
    for (const int count : field_counts_) read.sets.emplace_back(count);
    return read;
}

void JpgisOutputs::write(JpgisFileRead& read, RunFrame& frame) {
    // The notes go out before the records, so the log lines of one read come before those of the
    // next one written.
    read.notes.replay(frame.progress(), frame.log());
    for (std::size_t row = 0; row < writers_.size() && row < read.sets.size(); ++row)
        if (on_[row]) read.sets[row].write_into(writers_[row]);
}

bool JpgisOutputs::close(int zone, ErrorLog& log) { return close_open_sets(writers_, zone, log); }

// --- one file ----------------------------------------------------------------

// Progress of one row within the current file: each row with features adds
// 100 steps, rationed to one per feature.
struct JpgisFileJob::LayerProgress {
    std::int64_t count = 0;  // features of the row in the file
    // Units in which 10,000,000 is the whole row and 100,000 one step: with 250 features each one
    // adds 40,000, so a step falls due about every two and a half features.
    std::int64_t share = 0;
    std::int64_t sum = 0;
    std::int64_t threshold = 100000;
    bool started = false;
    std::string text;  // "%sを変換しています"
};

// Settings, rules and on are kept as references and must outlive the job. on needs an entry for
// each table row, because convert_features indexes it by row directly.
JpgisFileJob::JpgisFileJob(const JpgisSettings& settings, JpgisRules& rules, const std::vector<int>& on)
    : settings_(settings), rules_(rules), on_(on) {
    const auto& layers = *settings_.layers;
    curve_reference_.assign(layers.size(), {});
    progress_ = std::make_unique<LayerProgress[]>(layers.size());
    for (std::size_t row = 0; row < layers.size(); ++row)
        if (row < on_.size() && on_[row])
            progress_[row].text = format1("%sを変換しています", utf8_to_cp932(layers[row].output_name));
}

// Defined here because LayerProgress is complete only in this file, and destroying the unique_ptr
// array needs the complete type.
JpgisFileJob::~JpgisFileJob() = default;

void JpgisFileJob::convert_file(const JpgisFile& file, JpgisFileRead& read) {
    // skip and note_incomplete log through this pointer, so they may be called only while
    // convert_file runs; it is cleared at the end because read belongs to the caller.
    notes_ = &read.notes;
    read.notes.set_message(format1("%s ファイルを処理しています", file.name));
    read.notes.advance(J("XMLファイルを読み込んでいます"), 0);
    for (std::size_t row = 0; row < curve_reference_.size(); ++row) {
        progress_[row].count = 0;
        progress_[row].started = false;
        // An empty name makes convert_line take it anew, so the first feature of one file does not
        // decide the name for the next.
        curve_reference_[row].clear();
    }
    // This is false for a file that cannot be opened and also for one that turns out to be
    // malformed further on. No feature has been converted by then, so a broken file leaves no
    // partial records behind.
    if (!collect_referables(file)) {
        read.notes.log(format1("入力ファイル %s が開けません。\n", path_to_text(file.path)));
    } else {
        convert_features(file, read);
    }
    notes_ = nullptr;
}

namespace {

// Where the walk over a file stands: the names of the open elements, and the
// dataset element (the first one only) that the relative paths start from.
class Walk {
public:
    explicit Walk(std::string_view dataset_path) : dataset_(split_steps(dataset_path)) {}

    // Updates the state for the reader's current element. Returns its depth
    // relative to the dataset element (1 for its children), 0 for the dataset
    // element itself, -1 outside it.
    int enter(const XmlStreamReader& r) {
        const int depth = r.depth();
        // The slots keep their storage from element to element.
        const std::size_t slot = static_cast<std::size_t>(depth);
        if (stack_.size() <= slot) stack_.resize(slot + 1);
        stack_[slot].assign(r.name());
        const int d = static_cast<int>(dataset_.size()) - 1;
        // An empty dataset path matches nothing: off_path then answers true as well, so the loops
        // skip the whole document.
        if (d < 0) return -1;
        if (depth == d) {
            if (matches_dataset()) {
                // A second element with the dataset's path ends the walk for good instead of being
                // entered.
                if (done_ || inside_) {
                    done_ = true;
                    inside_ = false;
                } else {
                    inside_ = true;
                    return 0;
                }
            } else if (inside_) {
                inside_ = false;
                done_ = true;
            }
            return -1;
        }
        // An element above the dataset's level means the dataset element has been left.
        if (depth < d) {
            if (inside_) {
                inside_ = false;
                done_ = true;
            }
            return -1;
        }
        return inside_ ? depth - d : -1;
    }
    // An element outside the dataset whose subtree cannot hold it.
    bool off_path(const XmlStreamReader& r) const {
        const std::size_t depth = static_cast<std::size_t>(r.depth());
        if (done_ || depth >= dataset_.size()) return true;
        for (std::size_t i = 0; i <= depth; ++i)
            if (stack_[i] != dataset_[i]) return true;
        return false;
    }
    // The name of the element at relative depth k (1 = child of the dataset).
    std::string_view relative(int k) const { return stack_[dataset_.size() - 1 + static_cast<std::size_t>(k)]; }

private:
    bool matches_dataset() const {
        for (std::size_t i = 0; i < dataset_.size(); ++i)
            if (stack_[i] != dataset_[i]) return false;
        return true;
    }
    std::vector<std::string_view> dataset_;
    std::vector<std::string> stack_;
    bool inside_ = false;
    bool done_ = false;
};

enum class Relation { kOther, kPrefix, kFeature };

// The rows (those on, when on is given) whose element path the current
// element at relative depth k matches whole go to rows; true when it is the
// beginning of a longer path of such a row.
bool match_rows(const Walk& walk, int k, const std::vector<std::vector<std::string_view>>& paths,
                const std::vector<int>* on, std::vector<std::size_t>& rows) {
    rows.clear();
    bool prefix = false;
    const auto depth = static_cast<std::size_t>(k);
    for (std::size_t row = 0; row < paths.size(); ++row) {
        const auto& p = paths[row];
        // A path shorter than the current depth can neither match nor lead further down.
        if ((on && !(*on)[row]) || p.size() < depth) continue;
        bool same = true;
        for (std::size_t i = 0; i < depth && same; ++i) same = walk.relative(static_cast<int>(i) + 1) == p[i];
        if (!same) continue;
        // Several rows may share a path, and one row's path may begin another's: with "a" and
        // "a/b", element a puts the first row into rows and also returns true.
        if (p.size() == depth)
            rows.push_back(row);
        else
            prefix = true;
    }
    return prefix;
}

}  // namespace

// Sorts the dataset's descendants into features, which are counted, elements leading to features,
// which are entered, and the rest, which may be referable. Afterwards progress_ holds the feature
// count of each row and referables_ is ready for resolve.
bool JpgisFileJob::collect_referables(const JpgisFile& file) {
    const auto& layers = *settings_.layers;
    // The first argument asks for one shared index. In those scopes each entry is added as kPoint
    // even if it is a curve or a surface, while resolve asks for the kind it needs.
    referables_.reset(settings_.scope != ReferenceScope::kKinds, settings_.paths, settings_.record_form);
    std::vector<std::vector<std::string_view>> paths;
    for (const LayerDef& l : layers) paths.push_back(split_steps(l.element_path));

    XmlStreamReader r;
    if (!r.open(file.path)) return false;
    Walk walk(settings_.dataset_path);
    std::vector<std::size_t> rows;
    bool more = r.next_element();
    while (more) {
        const int k = walk.enter(r);
        if (k <= 0) {
            more = k < 0 && walk.off_path(r) ? r.skip_element() : r.next_element();
            continue;
        }
        // How the element stands to the layer paths.
        const bool prefix = match_rows(walk, k, paths, nullptr, rows);
        for (const std::size_t row : rows) ++progress_[row].count;
        const Relation rel = !rows.empty() ? Relation::kFeature : prefix ? Relation::kPrefix : Relation::kOther;
        // An element on the way to features is only entered; its own identifier is not recorded.
        if (rel == Relation::kPrefix) {
            more = r.next_element();
            continue;
        }
        const std::optional<std::string> id = r.attribute(settings_.id_attribute);
        if (rel == Relation::kFeature) {
            // Features are referable by identifier too, but hold no geometry
            // a reference reads; in a whole-document scope they are searched
            // for the identified elements they hold.
            if (id && settings_.scope != ReferenceScope::kKinds) referables_.add_empty(RefKind::kPoint, *id);
            more = settings_.scope == ReferenceScope::kDocument ? r.next_element() : r.skip_element();
            continue;
        }
        switch (settings_.scope) {
            case ReferenceScope::kDatasetChildren:
                if (k == 1 && id) {
                    referables_.add(RefKind::kPoint, *id, r.expand());
                    more = r.next_element();
                } else {
                    more = r.skip_element();
                }
                break;
            case ReferenceScope::kKinds: {
                int kind = -1;
                // The index found is cast to RefKind below, so kind_names must stay in the order
                // of that enum's values. An empty name switches its kind off.
                for (int i = 0; i < 4; ++i)
                    if (k == 1 && !settings_.kind_names[i].empty() && r.name() == settings_.kind_names[i]) kind = i;
                if (kind >= 0 && id) {
                    referables_.add(static_cast<RefKind>(kind), *id, r.expand());
                    more = r.next_element();
                } else {
                    more = r.skip_element();
                }
                break;
            }
            case ReferenceScope::kDocument:
                if (id) {
                    referables_.add(RefKind::kPoint, *id, r.expand());
                    more = r.next_element();
                } else {
                    more = r.next_element();
                }
                break;
        }
    }
    // Comes after the last add and before the first lookup, which convert_features makes.
    referables_.finish();
    // The loop ends in the same way at the end of the file and at an error; only this tells them
    // apart.
    return !r.failed();
}

void JpgisFileJob::convert_features(const JpgisFile& file, JpgisFileRead& read) {
    const auto& layers = *settings_.layers;
    std::vector<std::vector<std::string_view>> paths;
    for (const LayerDef& l : layers) paths.push_back(split_steps(l.element_path));
    SheetNotes& progress = read.notes;

    // Every selected row with features adds 100 steps to the bar of this file.
    std::int64_t rows_with_features = 0;
    for (std::size_t row = 0; row < layers.size(); ++row) {
        LayerProgress& p = progress_[row];
        if (!on_[row] || p.count == 0) continue;
        ++rows_with_features;
        // Rows without features are passed over above, which also keeps this division from having
        // a zero divisor. The result is rounded down; the last loop of the method makes up for the
        // remainder.
        p.share = 10000000 / p.count;
        p.sum = 0;
        p.threshold = 100000;
    }
    progress.set_done(0);
    // Three rows with features make a total of 300; a file with none still gets 100, so the total
    // is never zero.
    progress.set_total(100 * std::max<std::int64_t>(rows_with_features, 1));

    XmlStreamReader r;
    if (!r.open(file.path)) return;
    Walk walk(settings_.dataset_path);
    std::vector<std::size_t> rows;
    bool more = r.next_element();
    while (more) {
        const int k = walk.enter(r);
        if (k <= 0) {
            more = k < 0 && walk.off_path(r) ? r.skip_element() : r.next_element();
            continue;
        }
        // Here rows that are off are filtered out, so their elements are skipped without being
        // expanded unless a selected row's path leads through them.
        const bool prefix = match_rows(walk, k, paths, &on_, rows);
        if (rows.empty()) {
            more = prefix ? r.next_element() : r.skip_element();
            continue;
        }
        const XmlNode feature = r.expand();
        if (!feature) break;
        // The element is expanded once, and all matching rows take their records from it before
        // the reader moves on.
        for (const std::size_t row : rows) {
            LayerProgress& p = progress_[row];
            if (!p.started) {
                p.started = true;
                progress.advance(format1("%sを読み込み中・・・", utf8_to_cp932(layers[row].output_name)), 0);
            }
            convert_feature(row, feature, file, read.sets[row]);
            p.sum += p.share;
            // An if and not a loop, so a feature gives at most one step even when its share is
            // worth many; the steps left over are given at the end.
            if (p.sum >= p.threshold) {
                progress.advance(p.text, 1);
                p.threshold += 100000;
            }
        }
        more = r.next_element();
    }
    for (std::size_t row = 0; row < layers.size(); ++row) {
        LayerProgress& p = progress_[row];
        // Brings the row to exactly 100 steps. Three features give 3 steps and leave the threshold
        // at 400,000, so 96 + 1 = 97 remain; with 250 features the threshold ends at 10,100,000
        // and 0 remain.
        if (p.started) progress.advance(p.text, (10000000 - p.threshold) / 100000 + 1);
    }
}

void JpgisFileJob::skip(const JpgisFile& file, XmlNode feature, Missing why) {
    notes_->log(skipped_feature_text(path_to_text(file.path), attribute_text(feature, "id").value_or(""),
                                          missing_reason(why)));
}

// Logs the reason itself, so a caller that gets -1 just returns. The reasons follow the order of
// the lookup: no such element, an element without idref, an idref that names nothing in the index.
std::int32_t JpgisFileJob::resolve(XmlNode feature, std::string_view element, RefKind kind, const JpgisFile& file) {
    const XmlNode ref = select_one(feature, element);
    const auto idref = attribute_utf8(ref, "idref");
    const std::int32_t entry = idref ? referables_.find(kind, *idref) : -1;
    if (entry < 0) skip(file, feature, !ref ? Missing::kGeometry : !idref ? Missing::kIdref : Missing::kReference);
    return entry;
}

void JpgisFileJob::note_incomplete(const JpgisFile& file, XmlNode feature, Missing why) {
    notes_->log(incomplete_feature_text(path_to_text(file.path), attribute_text(feature, "id").value_or(""),
                                             missing_reason(why)));
}

void JpgisFileJob::convert_feature(std::size_t row, XmlNode feature, const JpgisFile& file, ShapeBatch& w) {
    const LayerDef& layer = (*settings_.layers)[row];
    switch (layer.kind) {
        case kTableOnly: write_records(layer, w, feature, kTableOnly); break;
        case kPoints: convert_point(layer, w, feature, file); break;
        case kLines: convert_line(row, layer, w, feature, file); break;
        case kPolygons: convert_polygon(layer, w, feature, file); break;
        default: break;
    }
}

// Field values and one write per record of the feature; the geometry is in
// points_ / starts_ / header_ (points: header_'s box corner).
void JpgisFileJob::write_records(const LayerDef& layer, ShapeBatch& w, XmlNode feature, int shape_kind) {
    // A rule that answers 0 or less still gets one record, so a feature with valid geometry is not
    // lost.
    const int records = std::max(1, rules_.record_count(layer, feature));
    for (int rec = 0; rec < records; ++rec) {
        // The ID is in place before the rules run, and they receive the whole array, so a rule
        // that writes field 0 overrides it.
        w.fields[0].value = attribute_text(feature, "id").value_or("");
        rules_.field_values(layer, feature, rec, std::data(w.fields));
        switch (shape_kind) {
            case kTableOnly: w.write_attributes(); break;
            // The shape writes carry the record's row.
            case kPoints: w.write_point(header_.xmin, header_.ymin); break;
            case kLines: w.write_line(header_, points_.data()); break;
            case kPolygons: w.write_polygon(header_, header_.part_count, starts_.data(), points_.data()); break;
            default: break;
        }
    }
}

// The inline position wins; the reference is tried only when it is absent and the settings allow
// references.
void JpgisFileJob::convert_point(const LayerDef& layer, ShapeBatch& w, XmlNode feature, const JpgisFile& file) {
    const std::string label(layer.geometry_label);
    XmlPosition p;
    bool found = false;
    if (const XmlNode c = select_one(feature, label + "/" + std::string(settings_.paths.point_coordinate))) {
        p = parse_position(node_text_utf8(c));
        found = true;
    } else if (settings_.points_by_reference) {
        const std::int32_t entry = resolve(feature, label, RefKind::kPoint, file);
        // resolve has already logged this case; the check further down covers a reference that was
        // found but gives no position, and a missing position where references are not in use.
        if (entry < 0) return;
        found = referables_.point(entry, p);
    }
    if (!found) {
        skip(file, feature, Missing::kGeometry);
        return;
    }
    header_ = ShapeHeader{};
    // The point is kept as a box without size, both corners equal, because write_records takes the
    // position from xmin and ymin.
    header_.shape_type = kShapePoint;
    header_.xmin = header_.xmax = p.x;
    header_.ymin = header_.ymax = p.y;
    header_.point_count = 1;
    widen(w, header_);
    write_records(layer, w, feature, kPoints);
}

void JpgisFileJob::convert_line(std::size_t row, const LayerDef& layer, ShapeBatch& w, XmlNode feature,
                            const JpgisFile& file) {
    // Kept for the row until the next file: if the first feature is named "road", later features
    // of the row look for "road.edge" too, whatever their own name.
    std::string& ref_name = curve_reference_[row];
    if (ref_name.empty())
        ref_name = settings_.curve_reference_from_first_feature ? node_name(feature) + ".edge"
                                                                : std::string(layer.geometry_label);
    const std::int32_t curve = resolve(feature, ref_name, RefKind::kCurve, file);
    if (curve < 0) return;
    points_.clear();
    Missing missing = Missing::kNone;
    referables_.append_curve(curve, false, false, points_, missing);
    // A point reference that names nothing leaves its position out; the line
    // is written with the others and the gap is logged.
    if (missing != Missing::kNone) note_incomplete(file, feature, missing);
    // Built after the points are complete, since it describes the array as it stands. If no
    // position was left, the line is still written and widen leaves the extent alone.
    header_ = header_for(points_.data(), static_cast<int>(points_.size()), kShapePolyline);
    widen(w, header_);
    write_records(layer, w, feature, kLines);
}

void JpgisFileJob::convert_polygon(const LayerDef& layer, ShapeBatch& w, XmlNode feature, const JpgisFile& file) {
    const bool coverage = layer.surface_form == SurfaceForm::kCoverage;
    const std::int32_t surface = resolve(
        feature, coverage ? std::string_view("jps:CV_GeometryValuePair.geometry") : layer.geometry_label,
        RefKind::kSurface, file);
    if (surface < 0) return;
    points_.clear();
    starts_.clear();
    Missing missing = Missing::kNone;
    // False means there is no usable surface and the feature is dropped; true with a reason set
    // means it is written with a part left out.
    if (!referables_.append_surface(surface, points_, starts_, missing)) {
        skip(file, feature, missing);
        return;
    }
    if (missing != Missing::kNone) note_incomplete(file, feature, missing);
    // Each polygon needs at least one part, and the first part starts at point 0.
    if (starts_.empty()) starts_.push_back(0);
    header_ = header_for(points_.data(), static_cast<int>(points_.size()), kShapePolygon);
    // starts_ holds the index of each ring's first point: an outer ring of 5 points and a hole of
    // 4 give 0 and 5, so part_count is 2.
    header_.part_count = static_cast<int>(starts_.size());
    // Shapefile order whatever the file's direction: outer rings clockwise,
    // holes counter-clockwise.
    ShapeWriter::orient_rings(header_, header_.part_count, starts_.data(), points_.data());
    widen(w, header_);
    // A coverage element does not go through write_records: the JpgisRules are not asked, and it
    // gives exactly one record.
    if (!coverage) {
        write_records(layer, w, feature, kPolygons);
        return;
    }
    // Coverage: the fields come from the record that the value reference names.
    std::int32_t record = -1;
    const XmlNode value = select_one(feature, "jps:CV_GeometryValuePair.value");
    const auto value_ref = attribute_utf8(value, "idref");
    if (value_ref) record = referables_.find(RefKind::kRecord, *value_ref);
    // The polygon is still written when its record is missing, with the ID but without the other
    // values. A value element that is absent is logged in the same way as one without idref.
    if (record < 0) note_incomplete(file, feature, value_ref ? Missing::kReference : Missing::kIdref);
    w.fields[0].value = attribute_text(feature, "id").value_or("");
    coverage_fields(layer, w, record);
    w.write_polygon(header_, header_.part_count, starts_.data(), points_.data());
}

// Matches by name, so the record may list its entries in another order than the table. A name that
// comes twice in the record keeps its last value; of two table fields with the same xml_name only
// the first is filled. record may be -1, so record_size has to accept that.
void JpgisFileJob::coverage_fields(const LayerDef& layer, ShapeBatch& w, std::int32_t record) {
    for (std::size_t j = 1; j < layer.fields.size(); ++j) w.fields[j].value.clear();
    const std::size_t n = referables_.record_size(record);
    for (std::size_t k = 0; k < n; ++k) {
        const std::string_view name = referables_.record_name(record, k);
        for (std::size_t j = 1; j < layer.fields.size(); ++j) {
            if (layer.fields[j].xml_name != name) continue;
            w.fields[j].value = utf8_to_cp932(referables_.record_value(record, k));
            break;
        }
    }
}

namespace {
constexpr int kMostStreamingJobs = 8;
}  // namespace

// Keeps the order of files, because the index handed to the read callback selects the file to
// read.
std::vector<std::uint64_t> file_sizes(const std::vector<JpgisFile>& files) {
    std::vector<std::uint64_t> sizes;
    sizes.reserve(files.size());
    for (const JpgisFile& f : files) sizes.push_back(input_bytes(f.path));
    return sizes;
}

bool run_jpgis_files(const std::vector<LayerDef>& layers, bool skip_table_only, const JpgisRun& run, Host& host,
                     const ReadJpgisFile& read_file) {
    RunFrame frame(host, run.output_folder);
    // Nothing has been created yet at this point, so there is nothing to close.
    if (!frame.begin()) return false;
    JpgisOutputs outputs(layers, skip_table_only);
    if (outputs.create(run, frame.log())) {
        // The files are streamed (XmlStreamReader), and every streamed
        // document takes libxml2's process-wide dictionary lock: past about
        // eight threads they queue on it (a folder of 3,428 small files: 0.07 s
        // with 8 jobs, 0.33 s with 15), so no more are used.
        const int jobs = std::min(effective_jobs(output_options()), kMostStreamingJobs);
        // Must be asked with the same file count and job number as the call that runs the sheets:
        // the answer decides whether notes go straight to the frame, which only fits reading and
        // writing in turn on one thread.
        const bool at_once = sheet_pipeline_is_sequential(run.files.size(), jobs);
        // A group of files is read into one JpgisFileRead: their notes one
        // after another, their records appended to the same batches.
        const auto make = [&] {
            JpgisFileRead r = outputs.empty_read();
            if (at_once) r.notes = SheetNotes(frame.progress(), frame.log());
            return r;
        };
        // May run on a worker thread, so it uses the run and the row flags for reading only and
        // changes nothing but its own r. The frame is left to the write step.
        const auto read = [&](std::size_t i, JpgisFileRead& r) { read_file(run.files[i], outputs.on(), r); };
        const auto use = [&](JpgisFileRead& r) {
            outputs.write(r, frame);
            return true;
        };
        run_sheets_gathered<JpgisFileRead>(file_sizes(run.files), jobs, make, read, use);
    }
    // Also reached when create failed, so that sets opened before the failing row are closed.
    outputs.close(run.zone, frame.log());
    return frame.finish();
}

bool run_jpgis(const JpgisSettings& settings, MakeRules make_rules, const JpgisRun& run, Host& host) {
    return run_jpgis_files(*settings.layers, settings.skip_table_only, run, host,
                           [&](const JpgisFile& file, const std::vector<int>& on, JpgisFileRead& read) {
                               // Rules and job are made anew for each file because both hold
                               // working buffers that threads must not share. The rules are
                               // declared first, as the job refers to them.
                               const std::unique_ptr<JpgisRules> rules = make_rules();
                               JpgisFileJob(settings, *rules, on).convert_file(file, read);
                           });
}

}  // namespace grivlet::xml
