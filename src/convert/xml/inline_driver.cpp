/*
 * Converts XML files whose features carry their geometry inline, guided by a table of layers and
 * element paths that the editions supply. run_inline hands the files to run_jpgis_files with a
 * callback that reads one file into its own JpgisFileRead. For each context element and each layer
 * switched on, the features are selected, their geometry is read and checked, and one or more
 * records are written to that layer's batch. Messages and progress go to the notes of the same
 * file.
 */
#include "convert/xml/inline_driver.h"

#include <algorithm>
#include <string>

#include "platform/cp932.h"

namespace grivlet::xml {
namespace {

// The format has to contain %s, as the position is used unchecked. The argument is inserted as
// plain text, so a percent sign in a file name has no effect.
std::string with_name(const char* utf8_format, const std::string& arg) {
    const std::string f = J(utf8_format);
    const std::size_t at = f.find("%s");
    return f.substr(0, at) + arg + f.substr(at + 2);
}

void widen(ShapeBatch& w, const ShapeHeader& h) {
    // A shape without points has no box, and merging its numbers would distort the layer's extent.
    if (h.point_count <= 0) return;
    w.extent[0] = std::min(w.extent[0], h.xmin);
    w.extent[1] = std::min(w.extent[1], h.ymin);
    w.extent[2] = std::max(w.extent[2], h.xmax);
    w.extent[3] = std::max(w.extent[3], h.ymax);
}

// One file into a JpgisFileRead; its own data only (any thread).
class InlineFileJob {
public:
    InlineFileJob(const InlineSettings& settings, JpgisRules& rules) : settings_(settings), rules_(rules) {}

    void convert_file(const JpgisFile& file, const std::vector<int>& on, JpgisFileRead& read) {
        SheetNotes& progress = read.notes;
        notes_ = &read.notes;
        progress.set_message(with_name("%s ファイルを処理しています", file.name));
        progress.advance(J("XMLファイルを読み込んでいます"), 0);
        XmlDocument doc;
        if (!doc.load(file.path, settings_.encoding)) {
            progress.log(with_name("入力ファイル %s が開けません。\n", path_to_text(file.path)));
            return;
        }
        file_text_ = path_to_text(file.path);
        const auto& layers = *settings_.layers;
        for (const std::string_view path : settings_.contexts) {
            const XmlNode context = select_one(doc, path);
            if (!context) {
                progress.log(missing_context_text(file_text_, path));
                continue;
            }
            for (std::size_t row = 0; row < layers.size(); ++row) {
                // Rows beyond the end of the list count as switched off; inline_run_of fills one
                // entry per row, so this concerns lists built elsewhere.
                if (row >= on.size() || !on[row]) continue;
                progress.set_done(0);
                progress.advance(with_name("%sを読み込み中・・・", utf8_to_cp932(layers[row].output_name)), 0);
                features_.clear();
                select_all(context, layers[row].element_path, features_);
                // Also keeps convert_layer from dividing by zero when it computes the share.
                if (features_.empty()) continue;
                progress.set_total(100);
                // Both contexts feed the same batch of the row, so features found under the second
                // one follow those of the first.
                convert_layer(layers[row], read.sets[row]);
            }
        }
    }

private:
    // Features of one row: one share of 10,000,000 each, a step per 100,000.
    void convert_layer(const LayerDef& layer, ShapeBatch& w) {
        SheetNotes& progress = *notes_;
        const std::string text = with_name("%sを変換しています", utf8_to_cp932(layer.output_name));
        // The steps add up to 100 for any count. Two features have a share of 5,000,000 and give
        // one step each, which leaves the threshold at 300,000 and (10,000,000 - 300,000) /
        // 100,000 + 1 = 98 steps for the end. Beyond 10,000,000 features the share is 0 and all
        // steps come at the end.
        const std::int64_t share = 10000000 / static_cast<std::int64_t>(features_.size());
        std::int64_t sum = 0;
        std::int64_t threshold = 100000;
        for (const XmlNode feature : features_) {
            convert_feature(layer, w, feature);
            sum += share;
            if (sum >= threshold) {
                progress.advance(text, 1);
                threshold += 100000;
            }
        }
        progress.advance(text, (10000000 - threshold) / 100000 + 1);
    }

    void convert_feature(const LayerDef& layer, ShapeBatch& w, XmlNode feature) {
        const InlinePaths& paths = settings_.paths;
        switch (layer.kind) {
            case kTableOnly: break;
            case kPoints: {
                XmlPosition p;
                // A point without its position is passed over quietly.
                if (!read_inline_point(feature, paths, p)) return;
                // The header is reused across layers, so it is reset to drop values such as the
                // part count of an earlier polygon.
                header_ = ShapeHeader{};
                header_.shape_type = kShapePoint;
                header_.xmin = header_.xmax = p.x;
                header_.ymin = header_.ymax = p.y;
                header_.point_count = 1;
                break;
            }
            case kLines:
                // Unlike a point, a line or polygon without usable geometry is reported with its
                // id; either way no record is written.
                if (!read_inline_line(feature, paths, points_)) return skip(feature);
                header_ = header_for(points_.data(), static_cast<int>(points_.size()), kShapePolyline);
                break;
            case kPolygons:
                if (!read_inline_polygon(feature, paths, points_, starts_)) return skip(feature);
                header_ = header_for(points_.data(), static_cast<int>(points_.size()), kShapePolygon);
                header_.part_count = static_cast<int>(starts_.size());
                // Shapefile order whatever the file's direction: outer rings
                // clockwise, holes counter-clockwise.
                ShapeWriter::orient_rings(header_, header_.part_count, starts_.data(), points_.data());
                break;
            default: return;
        }
        // For a table row header_ still holds whatever shape was read before it, which must not
        // enter the extent.
        if (layer.kind != kTableOnly) widen(w, header_);
        // At least one record is written even if the rules answer 0. Each record repeats the whole
        // geometry, so a feature with six records gives six equal shapes that differ in their
        // attributes.
        const int records = std::max(1, rules_.record_count(layer, feature));
        for (int rec = 0; rec < records; ++rec) {
            // Field 0 belongs to the driver; a feature without an id gets an empty text.
            w.fields[0].value = attribute_text(feature, "id").value_or("");
            rules_.field_values(layer, feature, rec, std::data(w.fields));
            // The writer keeps write failures and overflows; close reports them.
            switch (layer.kind) {
                case kTableOnly: w.write_attributes(); break;
                case kPoints: w.write_point(header_.xmin, header_.ymin); break;
                case kLines: w.write_line(header_, points_.data()); break;
                case kPolygons: w.write_polygon(header_, header_.part_count, starts_.data(), points_.data()); break;
                default: break;
            }
        }
    }

    void skip(XmlNode feature) {
        notes_->log(skipped_feature_text(file_text_, attribute_text(feature, "id").value_or(""),
                                              J("形状の要素がありません")));
    }

    // Settings and rules are held by reference and have to outlive the job. The containers below
    // are working storage reused from feature to feature, so a job can handle only one file at a
    // time.
    const InlineSettings& settings_;
    JpgisRules& rules_;
    SheetNotes* notes_ = nullptr;  // of the file being read
    std::string file_text_;
    std::vector<XmlNode> features_;
    std::vector<ShapePoint> points_;
    std::vector<int> starts_;
    ShapeHeader header_;
};

}  // namespace

std::string missing_context_text(const std::string& file, std::string_view path) {
    return J("入力ファイル ") + file + J(" に要素 ") + utf8_to_cp932(path) + J(" がありません。\n");
}

JpgisRun inline_run_of(const std::vector<XmlSheet>& sheets, const ConvertRequest& request,
                       const char* const* default_names, std::size_t rows) {
    JpgisRun run;
    for (const XmlSheet& s : xml_chosen_sheets(sheets, request.sheets)) run.files.push_back({s.path, s.name, s.title, 0});
    for (std::size_t i = 0; i < rows; ++i) {
        // A request that says nothing about a layer leaves it on and under its default name.
        // default_names therefore needs at least as many entries as rows.
        run.layer_on.push_back(i < request.layer_on.size() ? request.layer_on[i] : 1);
        run.layer_names.push_back(i < request.layer_names.size() ? request.layer_names[i] : default_names[i]);
    }
    run.output_folder = request.output_folder;
    run.zone = request.zone;
    return run;
}

bool run_inline(const InlineSettings& settings, MakeRules make_rules, const JpgisRun& run, Host& host) {
    return run_jpgis_files(*settings.layers, false, run, host,
                           [&](const JpgisFile& file, const std::vector<int>& on, JpgisFileRead& read) {
                               // Each file gets its own rules object and job, so no working state
                               // is shared between files that are read on different threads; the
                               // settings are shared, but only read.
                               const std::unique_ptr<JpgisRules> rules = make_rules();
                               InlineFileJob(settings, *rules).convert_file(file, on, read);
                           });
}

}  // namespace grivlet::xml
