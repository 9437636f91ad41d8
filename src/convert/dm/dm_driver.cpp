/*
 * Creates one shapefile set for each requested item of a convertible type, then pours the elements
 * of the selected sheets into them. run_conversion builds the layers in item order and hands them
 * to a SheetWriter, which the sheet readers drive. For each sheet it starts a fresh LayerSink,
 * whose begin_group picks the target set of each data type and whose element methods fill the
 * fields by slot number and write the record. The slots are fixed by create_layer, so both sides
 * must agree on the field order. Sets that were opened are closed at the end, also when the
 * creation of another one failed.
 */
#include "convert/dm/dm_driver.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "convert/dm/dm_read_ahead.h"
#include "convert/dm/dm_reader.h"
#include "job/close_sets.h"
#include "job/run_frame.h"
#include "platform/cp932.h"
#include "writers/number_text.h"
#include "writers/output_options.h"
#include "writers/shape_writer.h"

namespace grivlet::dm {

namespace {

// Start of an inverted extent: the minima begin at plus this value and the maxima at minus it, so
// the first record written replaces all four.
constexpr double kExtentStart = 99999999.0;

// "シェープファイル（面）が作成できません。\n" and its kin, by data type.
std::string cannot_create_text(int type) {
    // The default stands for type 7: run_conversion turns away the types without a driver before
    // it asks for a text.
    switch (type) {
        case 1: return J("シェープファイル（面）が作成できません。\n");
        case 2: return J("シェープファイル（線）が作成できません。\n");
        case 5: return J("シェープファイル（点）が作成できません。\n");
        case 6: return J("シェープファイル（方向）が作成できません。\n");
        default: return J("シェープファイル（注記）が作成できません。\n");
    }
}

void set_int(ShapeField& f, int v) {
    // A 32-bit int needs at most 11 characters ("-2147483648"), so to_chars cannot run out of room
    // here and its error code is not looked at. It writes no terminator, hence the assignment by
    // pointer range.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    f.value.assign(buf, r.ptr);
}

// "%lf": fixed notation with six decimals.
void set_double(ShapeField& f, double v) {
    char buf[kNumberTextCapacity];
    std::size_t len = 0;
    if (fixed_text(v, 6, buf, len)) {
        f.value.assign(buf, len);
    } else {  // not finite: printf's own words
        const int n = std::snprintf(buf, sizeof buf, "%lf", v);
        // snprintf returns the length it wanted, not the length it wrote, so the count is held to
        // the buffer less its terminator; a negative return leaves the value empty.
        f.value.assign(buf, n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1) : 0);
    }
}

// One output set: the item and its writer.
struct Layer {
    // Points into RunInput::items, which must stay in place for the whole run; the layer does not
    // own it.
    const DmItem* item = nullptr;
    ShapeWriter writer;
    // Set from the result of create_layer. A layer that is not open is neither chosen as a target
    // nor closed.
    bool open = false;
    int attr_slot = -1;  // field slot of the item's attribute, -1 none
    int z_slot = -1;     // ZCOORD slot (点 with heights)
};

std::string attribute_field_name(const DmItem& item) {
    // A dBASE field name holds 10 bytes; an empty name becomes "DATA", as the
    // item dialog stores it.
    return item.attribute.empty() ? std::string("DATA") : cut_to_width(item.attribute, 10);
}

// Defines the fields of the item's type and creates the set.
bool create_layer(Layer& layer, const std::filesystem::path& folder) {
    const DmItem& item = *layer.item;
    ShapeWriter& w = layer.writer;
    // Annotations have no attribute field even when the item carries one, so their table stays at
    // the eight fields below.
    const bool attr = item.has_attribute && item.type != 7;
    int shape_type = kShapePoint;
    switch (item.type) {
        case 1:
        case 2: {
            shape_type = item.type == 1 ? kShapePolygon : kShapePolyline;
            // The count given to clear_fields must include the attribute field that is defined
            // after the switch. A line item with an attribute needs 2 + 1 + 1 = 4: LAYER, CODE,
            // LFLAG and the attribute.
            const int n = 2 + (item.type == 2 ? 1 : 0) + (attr ? 1 : 0);
            w.clear_fields(n);
            w.define_field("LAYER", 'N', 2, 0);
            w.define_field("CODE", 'N', 2, 0);
            if (item.type == 2) w.define_field("LFLAG", 'N', 2, 0);
            break;
        }
        case 5: {
            const int n = 2 + (item.has_height ? 1 : 0) + (attr ? 1 : 0);
            w.clear_fields(n);
            w.define_field("LAYER", 'N', 2, 0);
            w.define_field("CODE", 'N', 2, 0);
            if (item.has_height) {
                // Heights sit right after LAYER and CODE, in front of the attribute; point() finds
                // the field through this slot and skips it when it is -1.
                layer.z_slot = 2;
                w.define_field("ZCOORD", 'N', 12, 3);
            }
            break;
        }
        case 6:
            w.clear_fields(4 + (attr ? 1 : 0));
            w.define_field("LAYER", 'N', 2, 0);
            w.define_field("CODE", 'N', 2, 0);
            w.define_field("DIRECTION", 'N', 7, 2);
            w.define_field("ANGLE", 'N', 7, 2);
            break;
        default:  // 7
            // LayerSink::annotation fills these slots by number, 0 to 7, so a field moved or
            // inserted here must be moved there too.
            w.clear_fields(8);
            w.define_field("LAYER", 'N', 2, 0);
            w.define_field("CODE", 'N', 2, 0);
            w.define_field("VERTICAL", 'N', 1, 0);
            w.define_field("ANGLE", 'N', 7, 0);
            w.define_field("SIZE", 'N', 5, 0);
            w.define_field("THICKNESS", 'N', 2, 0);
            w.define_field("LINESIZE", 'N', 2, 0);
            w.define_field("STRING", 'C', 64, 0);
            break;
    }
    if (attr) {
        // The attribute is the last declared field whatever the type: with four declared fields it
        // takes slot 3.
        layer.attr_slot = w.declared_field_count() - 1;
        w.define_field(attribute_field_name(item), 'N', 8, 0);
    }
    w.extent[0] = w.extent[1] = kExtentStart;
    w.extent[2] = w.extent[3] = -kExtentStart;
    return w.create(folder / item.name, shape_type);
}

// Writes the elements of one sheet into the layers of their group.
class LayerSink : public ElementSink {
public:
    LayerSink(std::vector<std::unique_ptr<Layer>>& layers, const DmSheet& sheet)
        : layers_(layers), sheet_(sheet) {}

    // Must run before the elements of a group, since it decides where they go. A type without a
    // selected item keeps a null target, and its elements are dropped: with only the item of layer
    // 71 and type 2 selected, a group 71 fills target_[2] alone.
    void begin_group(int layer_code) override {
        target_.fill(nullptr);
        for (int type : {1, 2, 5, 6, 7}) {
            for (auto& l : layers_) {
                if (l->item->layer == layer_code && l->item->type == type) {
                    if (l->open) target_[type] = l.get();
                    break;  // the first item with this layer and type
                }
            }
        }
    }

    void line(const LineElement& e) override {
        // Type 1 goes to the polygon set and any other type to the line set.
        Layer* l = target_[e.type == 1 ? 1 : 2];
        if (!l) return;
        const std::vector<ShapePoint>& pts = *e.points;
        ShapeWriter& w = l->writer;
        ShapeHeader h = header_for(pts.data(), static_cast<int>(pts.size()),
                                   e.type == 1 ? kShapePolygon : kShapePolyline);
        set_int(w.fields[0], e.layer);
        set_int(w.fields[1], e.code);
        if (e.type == 2) set_int(w.fields[2], e.line_flag);
        if (l->attr_slot >= 0) set_int(w.fields[l->attr_slot], e.value);
        if (e.type == 1) {
            // One ring, clockwise as an outer ring of a shapefile polygon.
            static const int kStart = 0;
            // The element's points are read-only, so a copy is put in order. The box in h was
            // taken from the original points and stays right, as it does not depend on their
            // order.
            ring_.assign(pts.begin(), pts.end());
            ShapeWriter::orient_rings(h, 1, &kStart, ring_.data());
            w.write_polygon(h, 1, &kStart, ring_.data());
        } else {
            w.write_line(h, pts.data());
        }
        widen(w, h.xmin, h.ymin, h.xmax, h.ymax);
    }

    void point(const PointElement& e) override {
        Layer* l = target_[5];
        if (!l) return;
        ShapeWriter& w = l->writer;
        set_int(w.fields[0], e.layer);
        set_int(w.fields[1], e.code);
        if (l->z_slot >= 0) set_double(w.fields[l->z_slot], e.height);
        if (l->attr_slot >= 0) set_int(w.fields[l->attr_slot], e.value);
        w.write_point(e.x, e.y);
        widen(w, e.x, e.y, e.x, e.y);
    }

    void direction(const DirectionElement& e) override {
        Layer* l = target_[6];
        if (!l) return;
        ShapeWriter& w = l->writer;
        set_int(w.fields[0], e.layer);
        set_int(w.fields[1], e.code);
        set_double(w.fields[2], e.direction);
        set_double(w.fields[3], e.angle);
        if (l->attr_slot >= 0) set_int(w.fields[l->attr_slot], e.value);
        w.write_point(e.x, e.y);
        widen(w, e.x, e.y, e.x, e.y);
    }

    void annotation(const AnnotationElement& e) override {
        Layer* l = target_[7];
        if (!l) return;
        ShapeWriter& w = l->writer;
        set_int(w.fields[0], e.layer);
        set_int(w.fields[1], e.code);
        set_int(w.fields[2], e.vertical);
        set_int(w.fields[3], e.angle);
        set_int(w.fields[4], e.size);
        set_int(w.fields[5], e.thickness);
        set_int(w.fields[6], e.line_size);
        w.fields[7].value = e.text;
        w.write_point(e.x, e.y);
        widen(w, e.x, e.y, e.x, e.y);
    }

private:
    // Every record widens the set's extent by the sheet's rectangle, and by the
    // record's own box so that the header covers features drawn beyond the
    // sheet's edge as well.
    void widen(ShapeWriter& w, double xmin, double ymin, double xmax, double ymax) {
        // A sheet counts only through its records: a set that gets nothing from a sheet is not
        // widened by that sheet's rectangle. With a sheet from 0 to 400 and a line reaching 412,
        // the eastern limit becomes 412.
        w.extent[0] = std::min({w.extent[0], sheet_.west, xmin});
        w.extent[1] = std::min({w.extent[1], sheet_.south, ymin});
        w.extent[2] = std::max({w.extent[2], sheet_.east, xmax});
        w.extent[3] = std::max({w.extent[3], sheet_.north, ymax});
    }

    std::vector<std::unique_ptr<Layer>>& layers_;
    const DmSheet& sheet_;
    // Indexed directly by data type, 1 to 7; entries 0, 3 and 4 stay null.
    std::array<Layer*, 8> target_{};
    std::vector<ShapePoint> ring_;  // the polygon being oriented, reused
};

// Where the sheets read ahead are written: per sheet the status line, then its
// elements into the layers.
class SheetWriter : public SheetTarget {
public:
    SheetWriter(const std::vector<DmSheet>& sheets, std::vector<std::unique_ptr<Layer>>& layers,
                Progress& progress)
        : sheets_(sheets), layers_(layers), progress_(progress),
          status_(J("図郭 %s [%s] を処理しています。")), item_text_(J(GroupReader::kProgressItem)) {}

    // Has to come before sink() for each sheet, because sink_ is empty until the first call. A
    // long sheet name is cut to fit the message buffer.
    void sheet_begins(std::size_t index) override {
        const DmSheet& sheet = sheets_[index];
        char message[512];
        std::snprintf(message, sizeof message, status_.c_str(), sheet.number.c_str(), sheet.name.c_str());
        progress_.set_message(message);
        progress_.advance(item_text_, 0);
        // LayerSink holds a reference to its sheet and cannot be assigned, so it is built anew;
        // this also clears the targets left by the last group of the previous sheet.
        sink_.emplace(layers_, sheet);
    }
    ElementSink& sink() override { return *sink_; }
    void advance(const std::string& item, std::int64_t steps) override { progress_.advance(item, steps); }
    void set_message(const std::string& text) override { progress_.set_message(text); }

private:
    const std::vector<DmSheet>& sheets_;
    std::vector<std::unique_ptr<Layer>>& layers_;
    Progress& progress_;
    const std::string status_;
    const std::string item_text_;
    std::optional<LayerSink> sink_;
};

}  // namespace

// A set that cannot be created is reported in the log and does not end the run early: the sheets
// are skipped, but the frame is still finished and gives the result.
bool run_conversion(const RunInput& input, Host& host) {
    RunFrame frame(host, input.output_folder);
    if (!frame.begin()) return false;
    CWorkJobDlg& progress = frame.progress();
    ErrorLog& log = frame.log();

    std::uint64_t total = 0;
    for (const DmSheet& s : input.sheets) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(s.path, ec);
        // On an error file_size returns the largest value of its type, which would ruin the sum,
        // so such a file adds nothing.
        if (!ec) total += size;
    }
    // At least 1, so the total is not zero even when no sheet has a readable size.
    progress.total = static_cast<std::int64_t>(std::max<std::uint64_t>(total, 1));
    progress.done = 0;

    // The layers, items in order.
    std::vector<std::unique_ptr<Layer>> layers;
    bool create_failed = false;
    const std::string unsupported = J("データタイプ %s には対応していません。\n");
    for (const DmItem& item : input.items) {
        if (!is_converted_type(item.type)) {
            // Types 3, 4, 8 and 9 cost only a log line; the other items are converted as usual.
            log.logf(unsupported.c_str(), type_name(item.type).c_str());
            continue;
        }
        // Each layer has its own allocation, so the pointers that LayerSink takes stay good and
        // the writer is never moved.
        auto layer = std::make_unique<Layer>();
        layer->item = &item;
        layer->open = create_layer(*layer, input.output_folder);
        if (!layer->open) {
            log.log(cannot_create_text(item.type));
            // The loop goes on after a failure so that every set that cannot be created is logged
            // in one run.
            create_failed = true;
        }
        layers.push_back(std::move(layer));
    }

    // A single missing set keeps all sheets from being read, so no set is filled while another is
    // lacking.
    if (!create_failed) {
        // With several jobs the sheets are read in parts on the workers while
        // their elements are written here; with one, both on this thread.
        SheetWriter writer(input.sheets, layers, progress);
        const std::string cannot_open = J("入力ファイル %s が開けません。\n");
        const int jobs = effective_jobs(output_options());
        if (jobs > 1)
            read_sheets_ahead(input.sheets, log, cannot_open, writer, jobs);
        else
            read_sheets_in_turn(input.sheets, log, cannot_open, writer);
    }

    // The closing entries refer to the writers inside layers, so layers must live until close_sets
    // returns. Sets already opened before a failed creation are closed here as well.
    std::vector<ClosingSet> closing;
    for (auto& l : layers)
        if (l->open) closing.push_back(ClosingSet::set(l->writer, input.zone, cannot_create_text(l->item->type)));
    close_sets(closing, log);
    return frame.finish();
}

}  // namespace grivlet::dm
