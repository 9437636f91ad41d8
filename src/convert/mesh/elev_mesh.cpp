// Elevation meshes 1 km, 250 m and 50 m: one point per cell centre with its
// elevation in ELEV, in latitude/longitude on the Tokyo datum.
//
// Mesh file: line 1 is the header (chars 1-6 the mesh code, 59-78 the sheet
// name, 226 onward one flag per row from north to south, "1" = a record
// follows); then one record per flagged row, chars 10 onward N values of five
// characters, west to east, in tenths of a metre; -9999 = no data (sea).
#include <cstdio>
#include <vector>

#include "convert/common/sheet_notes.h"
#include "convert/common/sheet_pipeline.h"
#include "convert/mesh/mesh_common.h"
#include "convert/mesh/mesh_datasets.h"
#include "convert/mesh/mesh_geometry.h"
#include "convert/mesh/mesh_io.h"
#include "job/close_outputs.h"
#include "job/run_frame.h"
#include "platform/cp932.h"
#include "platform/file_lookup.h"
#include "writers/ascii_grid.h"
#include "writers/output_options.h"
#include "writers/shape_writer.h"

namespace grivlet {

namespace {


constexpr int kNoData = -9999;
constexpr std::size_t kFlagStart = 225;  // char 226: flag of the northernmost row
constexpr std::size_t kValueStart = 9;   // char 10: first value of a record
constexpr std::size_t kNameStart = 58;   // chars 59-78: sheet name
constexpr std::size_t kNameWidth = 20;
constexpr std::size_t kListNameWidth = 67;

struct ElevSpec {
    const char* list_missing;   // the list file cannot be opened
    const char* file_format;    // data file name of a code
    const char* data_pattern;   // files searched without the list file
    int code_digits;            // code from a found file's first line
    mesh::CellGrid cells;
    mesh::SheetSize sheet;
    const char* progress_text;
};

const ElevSpec& spec_of(ElevMeshDataSet::Kind kind) {
    static const ElevSpec k1km{"標高データの図郭名一覧が開けません。", "%04d.TEM", "*.TEM", 4,
                               mesh::kCells1km, mesh::kFirstOrderSheet,
                               "１ｋｍ標高（ポイント）を処理中です。"};
    static const ElevSpec k250m{"標高データのファイル名一覧が開けません。", "%04d.SEM", "*.SEM",
                                4, mesh::kCells250m, mesh::kFirstOrderSheet,
                                "２５０ｍ標高（ポイント）を処理中です。"};
    static const ElevSpec k50m{"標高データのファイル名一覧が開けません。", "%06d.MEM", "*.MEM", 6,
                               mesh::kCells50m, mesh::kSecondOrderSheet,
                               "５０ｍ標高（ポイント）を処理中です。"};
    switch (kind) {
    case ElevMeshDataSet::Kind::k1km: return k1km;
    case ElevMeshDataSet::Kind::k250m: return k250m;
    default: return k50m;
    }
}

// The data folder of a listed code, relative to the input folder.
std::string data_folder(ElevMeshDataSet::Kind kind, int code) {
    switch (kind) {
    case ElevMeshDataSet::Kind::k1km: return "DATA/1KM";
    case ElevMeshDataSet::Kind::k250m: return "DATA/250M";
    default: return mesh::format("DATA/%04d", code / 100);
    }
}

// The sheet name of a header line: chars 59-78, without a line end that a
// short line leaves in them, cut on a character boundary.
std::string header_name(std::string_view line) {
    if (line.size() <= kNameStart) return std::string();
    std::string_view s = line.substr(kNameStart, kNameWidth);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return cut_to_width(s, kNameWidth);
}

}  // namespace

ElevMeshDataSet::ElevMeshDataSet(Kind kind) : kind_(kind) {}

bool ElevMeshDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    const ElevSpec& def = spec_of(kind_);
    sheets_.clear();
    kind_available_ = false;

    if (auto list = find_ci(folder, "zumei.csv")) {
        mesh::LineReader reader;
        if (!reader.open(*list)) {
            host.message_box(J(def.list_missing));
            return false;
        }
        kind_available_ = kind_ == Kind::k1km;
        std::string_view line;
        while (reader.next(line)) {
            auto cn = mesh::scan_code_name(line);
            if (!cn) continue;  // a line without a code (blank line) names no sheet
            if (kind_ == Kind::k50m) {
                if (cn->code <= 0) continue;
                const auto comma = cn->name.find(',');
                if (comma != std::string::npos) cn->name.resize(comma);
            }
            MeshSheet e;
            e.code = static_cast<int>(cn->code);
            e.name = cut_to_width(cn->name, kListNameWidth);
            e.file_name = mesh::format(def.file_format, e.code);
            e.folder = mesh::resolve_ci(folder, data_folder(kind_, e.code));
            const bool keep = kind_ == Kind::k250m ||
                              find_ci(e.folder, e.file_name).has_value();
            if (keep)
                sheets_.push_back(std::move(e));
            else
                host.skipped(e.folder / e.file_name, "named in zumei.csv but not found");
        }
        return true;
    }

    for (const auto& p : list_ci(folder, def.data_pattern)) {
        auto first = mesh::read_first_line(p);
        if (!first) {
            host.skipped(p, mesh::kCannotBeRead);
            continue;
        }
        MeshSheet e;
        e.code = mesh::group_int(*first, 0, static_cast<std::size_t>(def.code_digits));
        e.name = header_name(*first);
        e.file_name = p.filename().string();
        e.folder = folder;
        sheets_.push_back(std::move(e));
    }
    if (sheets_.empty()) {
        host.message_box(J("数値地図が見つかりません。"));
        return false;
    }
    return true;
}

SheetRow ElevMeshDataSet::row_for(int index) const {
    const MeshSheet& e = sheets_.at(static_cast<std::size_t>(index));
    return SheetRow{{mesh::format("%04d", e.code), e.name, mesh::format("%06d", index)}};
}

int ElevMeshDataSet::zone_code(const ConvertRequest&) const { return mesh::kZoneTokyoGeographic; }

bool ElevMeshDataSet::option_available(std::size_t group) const {
    return kind_ != Kind::k1km || group != 1 || kind_available_;
}

bool ElevMeshDataSet::run(const ConvertRequest& request, Host& host) {
    const ElevSpec& def = spec_of(kind_);
    RunFrame frame(host, request.output_folder);
    if (!frame.begin()) return false;
    CWorkJobDlg& progress = frame.progress();
    ErrorLog& log = frame.log();

    std::vector<MeshSheet> sel;
    for (int i : selected_indexes(request)) sel.push_back(sheets_[static_cast<std::size_t>(i)]);
    // 平均標高: the same sheets from DATA\1KMAV.
    if (kind_ == Kind::k1km && kind_available_ && mesh::option(request, 1) == 1) {
        const auto mean_folder = mesh::resolve_ci(request.input_folder, "DATA/1KMAV");
        for (auto& e : sel) {
            e.file_name = mesh::format("%04dAV.TEM", e.code);
            e.folder = mean_folder;
        }
    }

    // Extent pass: each sheet that opens adds its bytes and its rectangle,
    // taken from the code in its header line.
    mesh::Extent extent;
    std::uint64_t bytes = 0;
    std::vector<mesh::Rect> rects(sel.size());
    for (std::size_t i = 0; i < sel.size(); ++i) {
        mesh::LineReader reader;
        if (!reader.open(mesh::resolve_ci(sel[i].folder, sel[i].file_name))) continue;
        bytes += reader.size();
        std::string_view line;
        if (!reader.next(line)) continue;  // an empty file places nothing
        rects[i] = mesh::sheet_from_header(line, def.sheet);
        extent.widen(rects[i]);
    }
    progress.total = static_cast<std::int64_t>(5 * bytes);

    const int sea = mesh::option(request, 0);
    ShapeWriter writer;
    writer.clear_fields(1);
    writer.define_field("ELEV", 'N', 8, 1);
    if (!writer.create(mesh::output_base(request), kShapePoint)) {
        mesh::log_cannot_create_shape(log);
    } else {
        progress.set_message(J(def.progress_text));
        extent.copy_to(writer.extent);
        const int n = def.cells.n;
        // A sheet is read ahead (on a worker thread when sheets are read in
        // parallel): its values and, per record read, the index of its first
        // value and its row (the points follow from them when written).
        struct Record {
            std::size_t first;
            int j;
        };
        struct SheetRead {
            SheetNotes notes;
            bool opened = false;
            int problems = 0;  // messages among the notes
            int records = 0;
            std::uint64_t reached = 0;
            std::vector<Record> records_read;
            std::vector<int> values;
        };
        const auto read = [&](std::size_t s) {
            SheetRead r;
            const MeshSheet& e = sel[s];
            const auto path = mesh::resolve_ci(e.folder, e.file_name);
            mesh::LineReader reader;
            if (!reader.open(path)) {
                mesh::log_cannot_open(r.notes, path);
                return r;
            }
            r.opened = true;
            std::string_view line;
            std::string header;
            if (reader.next(line)) header.assign(line);
            r.values.reserve(static_cast<std::size_t>(n) * n);
            std::uint64_t last = 0;
            for (int k = 0; k < n; ++k) {
                const std::size_t fp = kFlagStart + static_cast<std::size_t>(k);
                if (fp >= header.size() || header[fp] != '1') continue;  // no record for this row
                if (!reader.next(line)) {
                    mesh::log_too_few_records(r.notes, path);
                    ++r.problems;
                    break;
                }
                if (++r.records % 20 == 0) {
                    r.notes.advance(e.name, static_cast<std::int64_t>(reader.position() - last));
                    last = reader.position();
                }
                const int j = n - 1 - k;
                const std::size_t before = r.values.size();
                r.values.resize(before + static_cast<std::size_t>(n));
                // A short record ends where its whole values end.
                const int got = mesh::read_values5(line, kValueStart, n, r.values.data() + before);
                r.values.resize(before + static_cast<std::size_t>(got));
                if (got < n) {
                    mesh::log_short_record(r.notes, path, r.records);
                    ++r.problems;
                }
                r.records_read.push_back({before, j});
            }
            r.notes.advance(e.name, static_cast<std::int64_t>(reader.position() - last));
            r.reached = reader.position();
            reader.close();
            return r;
        };
        char text[64];
        const auto use = [&](std::size_t s, SheetRead& r) {
            const MeshSheet& e = sel[s];
            r.notes.replay(progress, log);
            if (!r.opened) return true;
            // An empty or garbled file: its header marks no row as present.
            if (r.records == 0 && r.problems == 0)
                host.skipped(mesh::resolve_ci(e.folder, e.file_name),
                             "its header marks no row as present: nothing was converted");
            const mesh::LatLon corner{rects[s].south, rects[s].west};
            const std::vector<Record>& records_read = r.records_read;
            const std::vector<int>& values = r.values;
            ShapeField& elev = writer.fields[0];
            std::size_t record = 0;  // the record of value i (values are written in order)
            mesh::write_in_steps(progress, e.name, r.reached, values.size(), [&](std::size_t i) {
                while (record + 1 < records_read.size() && records_read[record + 1].first <= i) ++record;
                const int v = values[i];
                if (v != kNoData) {
                    // The field is numeric: the shapefile writer reads the text
                    // back as a number. The short text of the same decimal value
                    // ("%.1f" in place of "%lf") reads as the very same double.
                    if (v > -100000 && v < 100000)
                        elev.value.assign(text, static_cast<std::size_t>(format_tenths_small(v, text)));
                    else
                        elev.value.assign(text, mesh::format_tenths_lf(v, text));
                } else if (sea == 1) {
                    elev.value.assign(1, '0');
                } else if (sea == 2) {
                    elev.value.assign(text, mesh::format_int(kNoData, text));
                } else {
                    return;  // 海部 出力しない
                }
                const Record& rec = records_read[record];
                const ShapePoint p = mesh::cell_centre_deg(corner, def.cells.dx, def.cells.dy,
                                                           static_cast<int>(i - rec.first), rec.j);
                writer.write_point(p.x, p.y);
            });
            return true;
        };
        run_sheets_in_order<SheetRead>(sel.size(), effective_jobs(output_options()), read, use);
        close_set(writer, request.zone, frame.log());
    }
    return frame.finish(completion_text_shape());
}

std::unique_ptr<DataSet> make_mesh1km_dataset() {
    return std::make_unique<ElevMeshDataSet>(ElevMeshDataSet::Kind::k1km);
}
std::unique_ptr<DataSet> make_mesh250m_dataset() {
    return std::make_unique<ElevMeshDataSet>(ElevMeshDataSet::Kind::k250m);
}
std::unique_ptr<DataSet> make_mesh50m_dataset() {
    return std::make_unique<ElevMeshDataSet>(ElevMeshDataSet::Kind::k50m);
}

}  // namespace grivlet
