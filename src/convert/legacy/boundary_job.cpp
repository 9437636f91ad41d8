#include "convert/common/sheet_totals.h"
#include "convert/legacy/boundary_job.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "convert/legacy/boundary_text.h"
#include "convert/mesh/first_mesh_names.h"
#include "convert/legacy/field_values.h"
#include "job/close_outputs.h"
#include "job/run_frame.h"
#include "platform/cp932.h"
#include "platform/file_lookup.h"

namespace grivlet {

namespace {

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
        const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), position);
        if (r.ec != std::errc() || position < 0 || static_cast<std::size_t>(position) >= table.size())
            continue;
        chosen.push_back(table[static_cast<std::size_t>(position)]);
    }
    return chosen;
}

bool scan_boundary_folder(BoundaryScale scale, const std::filesystem::path& folder, Host& host,
                          std::vector<BoundarySheet>& sheets) {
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
        sheet.code = std::string(field_text(first, 2, 4));
        sheet.path = file;
        primary_mesh_box(first, sheet.box);
        if (scale == BoundaryScale::k200000)
            sheet.name = cut_to_width(field_text(first, 8, 10), 10);
        else
            sheet.name = primary_mesh_name(sheet.code);
        sheets.push_back(std::move(sheet));
    }
    return !sheets.empty();
}

BoundaryJob::BoundaryJob(BoundaryScale scale, Host& host)
    : scale_(scale), host_(host), reader_(scale) {}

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

void BoundaryJob::widen(int set, const ShapeHeader& h) {
    double* e = writers_[static_cast<std::size_t>(set)].extent;
    e[0] = std::min(e[0], h.xmin);
    e[1] = std::min(e[1], h.ymin);
    e[2] = std::max(e[2], h.xmax);
    e[3] = std::max(e[3], h.ymax);
}

void BoundaryJob::write_boundary_lines(int set) {
    ShapeWriter& w = writers_[static_cast<std::size_t>(set)];
    const auto& points = reader_.points();
    set_text(w.fields[0].value, reader_.mesh_id());  // the same for every line of the layer
    IntValue data_code(w.fields[1].value), line_code(w.fields[2].value);
    IntValue left_code(w.fields[3].value), right_code(w.fields[4].value);
    for (int serial : reader_.used_serials()) {
        const BoundaryLine& line = reader_.line(serial);
        if (line.data_code == 0 || line.count == 0) continue;  // a line without points is no shape
        const ShapePoint* p = points.data() + line.first;
        const ShapeHeader h = header_for(p, static_cast<int>(line.count), kShapePolyline);
        data_code.set(line.data_code);
        line_code.set(line.line_code);
        left_code.set(line.left_code);
        right_code.set(line.right_code);
        widen(set, h);
        w.write_line(h, p);
    }
}

void boundary_area_rings(const BoundaryReader& reader, const BoundaryArea& area,
                         std::vector<ShapePoint>& out, std::vector<int>& part_starts) {
    out.clear();
    part_starts.clear();
    const auto& points = reader.points();
    const auto& components = reader.components();
    const auto& serials = reader.serials();
    for (std::uint32_t c = 0; c < area.component_count; ++c) {
        const BoundaryComponent& comp = components[area.first_component + c];
        const auto start = static_cast<int>(out.size());
        for (std::uint32_t k = 0; k < comp.count; ++k) {
            const int serial = serials[comp.first + k];
            const BoundaryLine& line = reader.line(serial < 0 ? -serial : serial);
            const ShapePoint* p = points.data() + line.first;
            if (serial > 0)
                out.insert(out.end(), p, p + line.count);
            else
                for (std::uint32_t i = line.count; i-- > 0;) out.push_back(p[i]);
        }
        if (static_cast<int>(out.size()) == start) continue;
        // A ring whose lines do not meet again is closed by its first point.
        const ShapePoint first = out[static_cast<std::size_t>(start)];
        if (out.back().x != first.x || out.back().y != first.y) out.push_back(first);
        part_starts.push_back(start);
    }
}

void BoundaryJob::write_boundary_polygons(int set, int layer_code) {
    ShapeWriter& w = writers_[static_cast<std::size_t>(set)];
    for (const BoundaryArea& area : reader_.areas()) {
        boundary_area_rings(reader_, area, ring_points_, part_starts_);
        if (part_starts_.empty()) continue;
        ShapeHeader h = header_for(ring_points_.data(), static_cast<int>(ring_points_.size()),
                                   kShapePolygon);
        h.part_count = static_cast<int>(part_starts_.size());
        set_text(w.fields[0].value, reader_.mesh_id());
        set_int(w.fields[1].value, area.code);
        if (layer_code == 1) {
            set_text(w.fields[2].value, area.names[0]);
            set_text(w.fields[3].value, area.names[1]);
            set_text(w.fields[4].value, area.names[2]);
        } else {
            set_text(w.fields[2].value, area.names[0]);
        }
        ShapeWriter::orient_rings(h, h.part_count, part_starts_.data(), ring_points_.data());
        widen(set, h);
        w.write_polygon(h, h.part_count, part_starts_.data(), ring_points_.data());
    }
}

void BoundaryJob::write_boundary_points(int set, int layer_code) {
    ShapeWriter& w = writers_[static_cast<std::size_t>(set)];
    for (const BoundaryArea& area : reader_.areas()) {
        set_text(w.fields[0].value, reader_.mesh_id());
        set_int(w.fields[1].value, area.code);
        if (layer_code == 1) {
            set_text(w.fields[2].value, area.names[0]);
            set_text(w.fields[3].value, area.names[1]);
            set_text(w.fields[4].value, area.names[2]);
        } else {
            set_text(w.fields[2].value, area.names[0]);
        }
        const ShapePoint& p = area.representative;
        ShapeHeader h;
        h.xmin = h.xmax = p.x;
        h.ymin = h.ymax = p.y;
        widen(set, h);
        w.write_point(p.x, p.y);
    }
}

bool BoundaryJob::run_boundaries(const std::vector<BoundarySheet>& sheets,
                                 const std::array<bool, kSets>& on,
                                 const std::array<std::string, kSets>& names,
                                 const std::filesystem::path& output_folder, bool output_sea,
                                 int zone) {
    RunFrame frame(host_, output_folder);
    if (!frame.begin()) return false;
    CWorkJobDlg& progress = frame.progress();
    ErrorLog& log = frame.log();

    const SheetTotals totals = sheet_totals(sheets);
    const double* box = totals.box;
    progress.total = totals.bytes;

    bool created = true;
    for (int i = 0; i < kSets && created; ++i) {
        if (!on[static_cast<std::size_t>(i)]) continue;
        define_set(i);
        ShapeWriter& w = writers_[static_cast<std::size_t>(i)];
        std::copy(box, box + 4, w.extent);
        if (!w.create(output_folder / names[static_cast<std::size_t>(i)],
                      kSetDefs[i].shape_type)) {
            log.log(J("シェープファイル ") + J(kSetDefs[i].label) + J("が作成できません。\n"));
            created = false;
        }
    }

    if (created) {
        reader_.log = [&log](const std::string& m) { log.log(m); };
        reader_.set_sea(output_sea);
        reader_.set_choice(1, {on[0], on[1], on[4]});
        reader_.set_choice(5, {on[2], on[3], on[5]});
        const std::string status = J("図郭 %s [%s] を処理しています。");
        const std::string item = J("シェープファイルに変換中・・・");
        const std::string cannot_open = J("入力ファイル %s が開けません。\n");
        for (const BoundarySheet& sheet : sheets) {
            progress.set_message(format_text(status.c_str(), sheet.code.c_str(), sheet.name.c_str()));
            progress.advance(item, 0);
            if (!reader_.open(sheet.path)) {
                log.log(format_text(cannot_open.c_str(), path_to_text(sheet.path).c_str()));
                continue;
            }
            std::uint64_t reported = 0;
            const int problems = log.count();
            int layers = 0;
            while (const int code = reader_.read_boundary_layer()) {
                ++layers;
                const std::uint64_t now = reader_.consumed();
                progress.advance(item, static_cast<std::int64_t>(now - reported));
                reported = now;
                const int base = code == 1 ? 0 : 2;
                const int point_set = code == 1 ? 4 : 5;
                if (on[static_cast<std::size_t>(base)]) write_boundary_lines(base);
                if (on[static_cast<std::size_t>(base + 1)]) write_boundary_polygons(base + 1, code);
                if (on[static_cast<std::size_t>(point_set)]) write_boundary_points(point_set, code);
            }
            reader_.close();
            if (layers == 0 && log.count() == problems) host_.skipped(sheet.path, kNoSheetHeader);
        }
        for (int i = 0; i < kSets; ++i)
            if (writers_[static_cast<std::size_t>(i)].set_open())
                close_set(writers_[static_cast<std::size_t>(i)], zone, log);
        reader_.log = nullptr;
    }
    // Sets created before a failed one are closed by their writers without a
    // projection file; being empty they leave no files.
    for (auto& w : writers_)
        if (w.set_open()) close_set(w, -1, log);

    return frame.finish();
}

bool BoundaryDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    return scan_boundary_folder(scale_, folder, host, sheets_);
}

std::vector<SheetRow> BoundaryDataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    rows.reserve(sheets_.size());
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        rows.push_back(boundary_sheet_row(sheets_[i], static_cast<int>(i)));
    return rows;
}

int BoundaryDataSet::zone_code(const ConvertRequest&) const { return 0; }

bool BoundaryDataSet::run(const ConvertRequest& request, Host& host) {
    static const char* const kDefaultNames[BoundaryJob::kSets] = {"lgyosei", "pgyosei", "lmizu",
                                                                  "pmizu",   "agyosei", "amizu"};
    std::array<bool, BoundaryJob::kSets> on{};
    std::array<std::string, BoundaryJob::kSets> names;
    for (std::size_t i = 0; i < BoundaryJob::kSets; ++i) {
        on[i] = i < request.layer_on.size() ? request.layer_on[i] != 0 : true;
        names[i] = i < request.layer_names.size() ? request.layer_names[i] : std::string(kDefaultNames[i]);
    }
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
