// Elevation meshes in plane-rectangular metres described by header files:
// 5 m/2 m/1 m (HEADER\*.CSV, DATA\<title>.LEM; points or a mosaic ASCII grid of
// all chosen sheets) and 10 m volcano (HEADER\ or 旧ヘッダ\*.CSV, LEM\<title>.LEM;
// points or the grid of one sheet).
//
// Data file: one record per row; chars 7-10 the row number (1 = north), chars
// 11 onward five-character values west to east in tenths of a metre; -9999 =
// no data.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/common/sheet_notes.h"
#include "convert/common/sheet_pipeline.h"
#include "convert/mesh/grid_limit.h"
#include "convert/mesh/mesh_common.h"
#include "convert/mesh/mesh_datasets.h"
#include "convert/mesh/mesh_geometry.h"
#include "convert/mesh/mesh_header.h"
#include "convert/mesh/mesh_io.h"
#include "job/close_outputs.h"
#include "job/run_frame.h"
#include "platform/cp932.h"
#include "platform/file_lookup.h"
#include "writers/ascii_grid.h"
#include "writers/output_options.h"
#include "writers/projection.h"
#include "writers/shape_writer.h"

namespace grivlet {

namespace {


constexpr int kNoData = -9999;
constexpr std::size_t kRowNumberStart = 6;  // chars 7-10
constexpr std::size_t kValueStart = 10;     // char 11
using mesh::kVolcanoSpacing;
// Sheets of the 5 m/2 m/1 m mosaic.
constexpr int kSheetWidth = mesh::kSheetWidth5m;
constexpr int kSheetHeight = mesh::kSheetHeight5m;
// One band of the mosaic is allocated at once; beyond this many values
// (2 GiB) the grid is refused with a log line instead.
constexpr long long kMaxBandValues = 512LL * 1024 * 1024;

inline bool value_at(std::string_view line, long long col, int& v) {
    return mesh::value_field(line, kValueStart + 5 * static_cast<std::size_t>(col), 5, v);
}

std::filesystem::path data_path(const MeshSheet& e) {
    return mesh::resolve_ci(e.folder, e.file_name + ".LEM");
}

bool can_open(const std::filesystem::path& p) {
    mesh::LineReader r;
    return r.open(p);
}

// Scans the header files of one folder into the table.
void scan_headers(const std::vector<std::filesystem::path>& headers,
                  const std::filesystem::path& data_folder, bool five_m,
                  std::vector<MeshSheet>& table, Host& host) {
    for (const auto& h : headers) {
        MeshSheet e;
        e.folder = data_folder;
        e.file_name = mesh::file_title(h);
        e.header = h;
        // The entry counts even when its header cannot be opened.
        if (!mesh::read_header_file(h, five_m, e)) host.skipped(h, "header cannot be read: the sheet is listed without it");
        table.push_back(std::move(e));
    }
}

std::string coords_text(const MeshSheet& e) {
    return mesh::format("%.0lf , %.0lf  %.0lf , %.0lf", e.west, e.south, e.east, e.north);
}

// ---- points -------------------------------------------------------------------------

void write_points(const ConvertRequest& request, const std::vector<MeshSheet>& sel,
                  const mesh::Extent& extent, bool volcano, RunFrame& frame) {
    CWorkJobDlg& progress = frame.progress();
    ErrorLog& log = frame.log();
    ShapeWriter writer;
    writer.clear_fields(1);
    writer.define_field("ELEV", 'N', 6, 1);
    if (!writer.create(mesh::output_base(request), kShapePoint)) {
        mesh::log_cannot_create_shape(log);
        return;
    }
    progress.set_message(J(volcano ? "火山標高（ポイント）を処理中です。"
                                   : "メッシュ標高（ポイント）を処理中です。"));
    extent.copy_to(writer.extent);
    // A sheet is read ahead (on a worker thread when sheets are read in
    // parallel) into its points and values; they are written in sheet order.
    struct SheetRead {
        SheetNotes notes;
        bool no_cells = false;  // the header gives no rows or columns
        std::vector<ShapePoint> points;
        std::vector<int> values;
    };
    const auto read = [&](std::size_t s) {
        SheetRead r;
        const MeshSheet& e = sel[s];
        const auto path = data_path(e);
        mesh::LineReader reader;
        if (!reader.open(path)) {
            mesh::log_cannot_open(r.notes, path);
            return r;
        }
        if (e.rows <= 0 || e.cols <= 0) {
            r.no_cells = true;
            return r;
        }
        const double d = volcano ? kVolcanoSpacing : e.spacing;
        std::string_view line;
        int southernmost = 0;  // the largest row number read
        for (int rec = 1; rec <= e.rows; ++rec) {
            if (!reader.next(line)) {
                // Records may leave rows out, but a file that ends before its
                // southernmost row has lost the rest: that is said.
                if (southernmost < e.rows) mesh::log_too_few_records(r.notes, path);
                break;
            }
            if (volcano)
                r.notes.advance(e.name, 1);
            else if (rec % 10 == 0)
                r.notes.advance(e.name, 2);
            const int n = mesh::group_int(line, kRowNumberStart, 4);
            southernmost = std::max(southernmost, n);
            for (int col = 0; col < e.cols; ++col) {
                int v;
                if (!value_at(line, col, v)) {
                    mesh::log_short_record(r.notes, path, rec);
                    break;
                }
                if (v == kNoData) continue;
                r.points.push_back(mesh::cell_centre_plane(e.west, e.south, d, e.rows, col, n));
                r.values.push_back(v);
            }
        }
        return r;
    };
    ShapeField& elev = writer.fields[0];
    char text[64];
    const auto use = [&](std::size_t s, SheetRead& r) {
        r.notes.replay(progress, log);
        if (r.no_cells)
            frame.host().skipped(data_path(sel[s]), "its header gives no rows or columns: nothing was converted");
        for (std::size_t i = 0; i < r.values.size(); ++i) {
            elev.value.assign(text, mesh::format_tenths_6_1(r.values[i], text));
            writer.write_point(r.points[i].x, r.points[i].y);
        }
        return true;
    };
    run_sheets_in_order<SheetRead>(sel.size(), effective_jobs(output_options()), read, use);
    close_set(writer, request.zone, frame.log());
}

// ---- 5 m/2 m/1 m mosaic ---------------------------------------------------------------

// What reading a band reports (progress steps, log lines), kept in order so that
// it is handed on after the band before it has been written.
struct BandEvent {
    enum Kind { step, cannot_open, too_few_records, short_record } kind;
    const MeshSheet* sheet;
    long long record = 0;  // short_record: its number in the file
};

// The band of sheets whose north edge is y: every sheet row (br rows of bc
// values per block, blocks from x0 west to x1, band_width values a row) into
// band, no-data where nothing is read. Returns the number of the band's
// sheets that were chosen.
int read_band(long long y, long long x0, long long x1, long long bc, long long br, std::int32_t* band,
              long long band_width, const std::vector<MeshSheet>& sel, const std::vector<bool>& opened,
              std::vector<BandEvent>& events) {
    int read = 0;
    long long offset = 0;
    for (long long x = x0; x < x1; x += kSheetWidth, offset += bc) {
        // The block's rows from `filled` on hold no data.
        long long filled = 0;
        const auto no_data_from = [&](long long r, long long c) {
            std::fill_n(band + r * band_width + offset + c, bc - c, kNoData);
        };
        const auto rest_without_data = [&] {
            for (long long r = filled; r < br; ++r) no_data_from(r, 0);
        };
        const MeshSheet* found = nullptr;
        for (std::size_t i = 0; i < sel.size() && !found; ++i)
            if (opened[i] && sel[i].west == static_cast<double>(x) && sel[i].north == static_cast<double>(y))
                found = &sel[i];
        if (!found) {
            rest_without_data();
            continue;
        }
        ++read;
        mesh::LineReader reader;
        if (!reader.open(data_path(*found))) {
            events.push_back({BandEvent::cannot_open, found});
            rest_without_data();
            continue;
        }
        std::string_view line;
        for (; filled < br; ++filled) {
            if (!reader.next(line)) {
                events.push_back({BandEvent::too_few_records, found});
                break;
            }
            if ((filled + 1) % 10 == 0) events.push_back({BandEvent::step, found});
            // A short line leaves the rest of the row without data.
            const int got =
                mesh::read_values5(line, kValueStart, static_cast<int>(bc), band + filled * band_width + offset);
            no_data_from(filled, got);
            if (got < bc) events.push_back({BandEvent::short_record, found, filled + 1});
        }
        rest_without_data();
    }
    return read;
}

void hand_on(const std::vector<BandEvent>& events, Progress& progress, ErrorLog& log) {
    for (const BandEvent& e : events) {
        switch (e.kind) {
            case BandEvent::step: progress.advance(e.sheet->name, 1); break;
            case BandEvent::cannot_open: mesh::log_cannot_open(log, data_path(*e.sheet)); break;
            case BandEvent::too_few_records: mesh::log_too_few_records(log, data_path(*e.sheet)); break;
            case BandEvent::short_record: mesh::log_short_record(log, data_path(*e.sheet), e.record); break;
        }
    }
}

// The grid rows of a band (w cells each).
void write_band(AsciiGridWriter& grid, const std::int32_t* band, long long band_width, long long w, long long br) {
    for (long long r = 0; r < br; ++r) {
        grid.put_tenths_row(band + r * band_width, w, kNoData);
        grid.end_row();
    }
}

void write_mosaic(const ConvertRequest& request, const std::vector<MeshSheet>& sel,
                  const std::vector<bool>& opened, const mesh::Extent& extent, int zone,
                  RunFrame& frame) {
    CWorkJobDlg& progress = frame.progress();
    ErrorLog& log = frame.log();
    const std::string grid_name = mesh::output_name(request) + grid_file_extension();
    if (extent.untouched()) return;  // no sheet opened: each was logged, there is no grid

    // The spacing of the first chosen sheet; it must divide the sheet size.
    const int d = sel.front().spacing;
    if (d <= 0 || kSheetWidth % d != 0 || kSheetHeight % d != 0) {
        log.log(path_to_text(data_path(sel.front())) +
                J(mesh::format(" のデータ間隔（%d）ではグリッドを作成できません。\n", d)));
        return;
    }
    const long long bc = kSheetWidth / d;   // values per sheet row
    const long long br = kSheetHeight / d;  // rows per sheet
    const long long ix0 = mesh::int_part(extent.xmin), ix1 = mesh::int_part(extent.xmax);
    const long long iy0 = mesh::int_part(extent.ymin), iy1 = mesh::int_part(extent.ymax);
    const long long w = (ix1 - ix0) / d;
    const long long blocks = ix1 > ix0 ? (ix1 - ix0 + kSheetWidth - 1) / kSheetWidth : 0;
    const long long band_width = blocks * bc;
    const long long bands = iy1 > iy0 ? (iy1 - iy0 + kSheetHeight - 1) / kSheetHeight : 0;
    const long long band_values = band_width * br;
    const std::size_t chosen = static_cast<std::size_t>(std::count(opened.begin(), opened.end(), true));
    if (!mesh::within({band_width, bands * br}, mesh::grid_limit({bc, br}, mesh::mosaic_span(chosen)))) {
        log.log(grid_name + J(" は大きすぎて作成できません。\n"));
        return;
    }

    // Bands of the actual width: rows of every block from west to east. While
    // one band is written on a second thread the next band is read here;
    // without memory for the second band they take turns.
    std::unique_ptr<std::int32_t[]> band, next_band;
    if (band_values > 0 && band_values <= kMaxBandValues) {
        band.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(band_values)]);
        next_band.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(band_values)]);
    }
    if (band_values > 0 && !band) {
        log.log(grid_name + J(" は大きすぎて作成できません。\n"));
        return;
    }

    AsciiGridWriter grid;
    if (!grid.create(mesh::output_base(request).concat(".asc"))) {
        log.log(grid_name + J(" がオープン出来ません。\n"));
        return;
    }
    AsciiGridHeader h;
    h.ncols = (extent.xmax - extent.xmin) / d;
    h.nrows = (extent.ymax - extent.ymin) / d;
    h.xllcorner = extent.xmin;
    h.yllcorner = extent.ymin;
    h.cellsize = d;
    h.nodata = kNoData;
    grid.write_header(h);
    progress.set_message(J("メッシュ標高（グリッド）を処理中です。"));
    const std::string writing = J("書き込み中...");

    std::vector<BandEvent> events, next_events;
    long long y = iy1;
    int read = y > iy0 ? read_band(y, ix0, ix1, bc, br, band.get(), band_width, sel, opened, events) : 0;
    hand_on(events, progress, log);
    for (; y > iy0; y -= kSheetHeight) {
        const long long next_y = y - kSheetHeight;
        int next_read = 0;
        next_events.clear();
        // The grid is the writing thread's until it is joined; the progress
        // steps of the writing follow, before what reading the next band reported.
        std::exception_ptr failure;
        std::thread writer;
        if (next_y > iy0 && next_band) {
            try {
                writer = std::thread([&] {
                    try {
                        write_band(grid, band.get(), band_width, w, br);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                // no second thread: the two take turns below
            }
        }
        if (writer.joinable()) {
            try {
                next_read = read_band(next_y, ix0, ix1, bc, br, next_band.get(), band_width, sel, opened, next_events);
            } catch (...) {
                writer.join();
                throw;
            }
            writer.join();
            if (failure) std::rethrow_exception(failure);
            std::swap(band, next_band);  // the band written is done with; the one read is next
        } else {
            write_band(grid, band.get(), band_width, w, br);
            if (next_y > iy0) next_read = read_band(next_y, ix0, ix1, bc, br, band.get(), band_width, sel, opened, next_events);
        }
        for (long long r = 0; r < br; ++r)
            if ((r + 1) % 10 == 0) progress.advance(writing, read);
        hand_on(next_events, progress, log);
        read = next_read;
    }
    close_grid(grid, zone, log, grid_name);
}

// ---- volcano grid ------------------------------------------------------------------------

void write_volcano_grid(const ConvertRequest& request, const MeshSheet& e, int zone,
                        RunFrame& frame) {
    CWorkJobDlg& progress = frame.progress();
    ErrorLog& log = frame.log();
    const std::string grid_name = mesh::output_name(request) + grid_file_extension();
    const auto path = data_path(e);
    mesh::LineReader reader;
    if (!reader.open(path)) {
        mesh::log_cannot_open(log, path);
        return;
    }
    // The grid is the one sheet; its header was checked (header_problem).
    const mesh::GridSize limit = mesh::grid_limit({e.cols, e.rows}, 1);
    const int rows = static_cast<int>(limit.rows);
    const int cols = static_cast<int>(limit.cols);
    AsciiGridWriter grid;
    if (!grid.create(mesh::output_base(request).concat(".asc"))) {
        log.log(grid_name + J(" がオープン出来ません。\n"));
        return;
    }
    // The grid is the sheet: its corner from the header rectangle, its size the
    // header's point counts (the same as the rectangle / 10 m for a sound header).
    AsciiGridHeader h;
    h.ncols = cols;
    h.nrows = rows;
    h.xllcorner = e.west;
    h.yllcorner = e.south;
    h.cellsize = kVolcanoSpacing;
    h.nodata = kNoData;
    grid.write_header(h);
    progress.set_message(J("火山標高（グリッド）を処理中です。"));

    int last = -1;  // index of the last row written
    std::string_view line;
    int rec = 0;
    for (; rec < rows && reader.next(line); ++rec) {
        progress.advance(e.name, 1);
        const int r = mesh::group_int(line, kRowNumberStart, 4) - 1;
        if (r <= last || r >= rows) {
            // A row number that goes backwards or beyond the sheet would break
            // the row count of the grid: the record is left out.
            log.log(path_to_text(path) +
                    J(mesh::format(" の行番号 %d が正しくありません。\n", r + 1)));
            continue;
        }
        for (int i = last + 1; i < r; ++i) {
            grid.put_int_run(kNoData, cols);
            grid.end_row();
        }
        bool cut = false;
        for (int col = 0; col < cols; ++col) {
            int v;
            if (!value_at(line, col, v)) {
                v = kNoData;
                cut = true;
            }
            grid.put_tenths(v, kNoData);
        }
        if (cut) mesh::log_short_record(log, path, rec + 1);
        grid.end_row();
        last = r;
    }
    // The file ended before its southernmost row: the rows lost are no data.
    if (rec < rows && last + 1 < rows) mesh::log_too_few_records(log, path);
    for (int i = last + 1; i < rows; ++i) {
        grid.put_int_run(kNoData, cols);
        grid.end_row();
    }
    close_grid(grid, zone, log, grid_name);
}

}  // namespace

// ---- 5 m/2 m/1 m -----------------------------------------------------------------------

bool Mesh5mDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    sheets_.clear();
    selection_limit_ = 0;
    const auto header_folder = mesh::resolve_ci(folder, "HEADER");
    const auto headers = list_ci(header_folder, "*.CSV");
    if (headers.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。"));
        return false;
    }
    scan_headers(headers, mesh::resolve_ci(folder, "DATA"), true, sheets_, host);
    if (sheets_.empty()) {
        host.message_box(J("数値地図が見つかりません。"));
        return false;
    }
    const long long s = sheets_.front().spacing;
    // spacing x spacing x 100, kept inside the range of int.
    selection_limit_ = (s > 4634 || s < -4634) ? 2147483647 : static_cast<int>(s * s * 100);
    return true;
}

SheetRow Mesh5mDataSet::row_for(int index) const {
    const MeshSheet& e = sheets_.at(static_cast<std::size_t>(index));
    return SheetRow{{e.name, coords_text(e), mesh::format("%06d", index)}};
}

int Mesh5mDataSet::zone_code(const ConvertRequest& request) const {
    const auto sel = selected_indexes(request);
    if (sel.empty()) return -1;
    return mesh::zone_5m(sheets_[static_cast<std::size_t>(sel.back())].zone);
}

bool Mesh5mDataSet::run(const ConvertRequest& request, Host& host) {
    RunFrame frame(host, request.output_folder);
    if (!frame.begin()) return false;
    const bool grid = mesh::option(request, 0) == 1;

    const std::vector<MeshSheet> sel = chosen_sheets(request, frame.log(), [](const MeshSheet& e) {
        return mesh::header_problem(e, true);
    });
    mesh::Extent extent;
    std::vector<bool> opened(sel.size(), false);
    for (std::size_t i = 0; i < sel.size(); ++i) {
        const auto path = data_path(sel[i]);
        if (can_open(path)) {
            opened[i] = true;
            extent.widen(sel[i].rect());
        } else if (grid) {
            // Every chosen sheet that cannot be read is named, also one at the
            // edge of the mosaic, which the grid then leaves out.
            mesh::log_cannot_open(frame.log(), path);
        }
    }
    const int d = sel.empty() ? 0 : sel.front().spacing;
    frame.progress().total = static_cast<std::int64_t>(300 / (d > 0 ? d : 1)) *
                             static_cast<std::int64_t>(sel.size());

    if (!grid)
        write_points(request, sel, extent, false, frame);
    else if (!sel.empty())
        write_mosaic(request, sel, opened, extent, zone_code(request), frame);
    return frame.finish(grid ? completion_text_grid() : completion_text_shape());
}

// ---- 10 m volcano ----------------------------------------------------------------------

bool VolcanoDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    sheets_.clear();
    auto headers = list_ci(mesh::resolve_ci(folder, "HEADER"), "*.CSV");
    if (headers.empty()) headers = list_ci(mesh::resolve_ci(folder, "旧ヘッダ"), "*.CSV");
    if (headers.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。"));
        return false;
    }
    scan_headers(headers, mesh::resolve_ci(folder, "LEM"), false, sheets_, host);
    return true;
}

SheetRow VolcanoDataSet::row_for(int index) const {
    const MeshSheet& e = sheets_.at(static_cast<std::size_t>(index));
    return SheetRow{{e.name, mesh::format("%3d", e.zone), mesh::format("%06d", index)}};
}

int VolcanoDataSet::zone_code(const ConvertRequest& request) const {
    const auto sel = selected_indexes(request);
    if (sel.empty()) return -1;
    const bool h19 = mesh::option(request, 1) == 0;
    return mesh::zone_volcano(sheets_[static_cast<std::size_t>(sel.back())].zone, h19);
}

bool VolcanoDataSet::run(const ConvertRequest& request, Host& host) {
    RunFrame frame(host, request.output_folder);
    if (!frame.begin()) return false;
    const bool grid = mesh::option(request, 0) == 1;

    const std::vector<MeshSheet> sel = chosen_sheets(request, frame.log(), [](const MeshSheet& e) {
        return mesh::header_problem(e, false);
    });
    mesh::Extent extent;
    std::int64_t total = 0;
    for (const auto& e : sel) {
        if (can_open(data_path(e))) extent.widen(e.rect());
        total += e.rows > 0 ? e.rows : 0;
    }
    frame.progress().total = total;

    if (!grid)
        write_points(request, sel, extent, true, frame);
    else if (!sel.empty())
        write_volcano_grid(request, sel.front(), zone_code(request), frame);
    return frame.finish(grid ? completion_text_grid() : completion_text_shape());
}

std::unique_ptr<DataSet> make_mesh5m_dataset() { return std::make_unique<Mesh5mDataSet>(); }
std::unique_ptr<DataSet> make_volcano_dataset() { return std::make_unique<VolcanoDataSet>(); }

}  // namespace grivlet
