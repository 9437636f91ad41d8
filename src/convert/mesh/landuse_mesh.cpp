// Land-use meshes.
//
// 10 m land use (細密数値情報): ludata\*.tdu, one sheet of 4 km x 3 km per file,
// 300 lines from north to south, chars 8 onward 400 two-character classes from
// west to east. Points (CODE) or an ASCII grid with nodata 0.
//
// 1/10 subdivision (国土数値情報): *.lus, one record per third-order mesh: chars
// 1-8 the code, chars 9 onward 100 two-character classes, ten rows from south
// to north. Points (LUCODE) in latitude/longitude.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "convert/common/sheet_notes.h"
#include "convert/common/sheet_pipeline.h"
#include "convert/mesh/first_mesh_names.h"
#include "convert/mesh/grid_limit.h"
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
#include "writers/projection.h"
#include "writers/shape_writer.h"

namespace grivlet {

namespace {


// 10 m land use.
constexpr int kRows10m = 300;
// 400 cells of 10 m make the 4000 m width of a sheet, and 300 rows make its 3000 m height. These
// constants have to change together.
constexpr int kCols10m = 400;
// Counted from 0. The class of column col starts at 7 + 2 * col, so the last one (col 399) starts
// at 805 and a full line has 807 characters.
constexpr std::size_t kValueStart10m = 7;  // char 8
constexpr int kSheetWidth10m = 4000;
constexpr int kSheetHeight10m = 3000;
// A band is one row of sheets, 300 grid rows at one byte per cell. Above 2 GiB it is not allocated
// and the grid is refused with a log line.
constexpr long long kMaxBandBytes = 2LL * 1024 * 1024 * 1024;
// Sheet numbers are row * 100 + column, four digits.
constexpr int kMaxSheetNumber10m = 9999;

// 1/10 subdivision.
constexpr std::size_t kValueStart110 = 8;  // char 9

// Resolved in two steps, first the ludata folder and then the file in it, so e.folder is the
// folder above ludata.
std::filesystem::path tdu_path(const MeshSheet& e) {
    return mesh::resolve_ci(mesh::resolve_ci(e.folder, "ludata"), e.file_name);
}

// The log line of a sheet whose number (from its file name) places it outside
// its area's grid of sheets; empty for a sound one.
std::string sheet_number_problem(const MeshSheet& e) {
    // The ends of the range, 0 and 9999, are accepted. run() hands this check to chosen_sheets
    // before it builds the extent from the sheets it gets back.
    if (e.code >= 0 && e.code <= kMaxSheetNumber10m) return std::string();
    return path_to_text(tdu_path(e)) + J(mesh::format(" の図郭番号（%d）が正しくありません。\n", e.code));
}

std::string coords_text(const MeshSheet& e) {
    return mesh::format("%.0lf , %.0lf  %.0lf , %.0lf", e.west, e.south, e.east, e.north);
}

// Reads the 300 lines of a 10 m sheet; calls store(k, col, value) for every
// value present; every 10th line advances the progress by 1.
template <class Store>
void read_tdu(mesh::LineReader& reader, const std::filesystem::path& path, const std::string& name,
              Progress& progress, LogSink& log, Store&& store) {
    // The points path passes a SheetNotes as both progress and log, to be replayed later; the grid
    // path passes the live objects.
    std::string_view line;
    for (int k = 0; k < kRows10m; ++k) {
        // A file that ends early keeps the rows already stored. The lost rows never reach store:
        // the points leave them out, and in the grid they stay 0.
        if (!reader.next(line)) {
            mesh::log_too_few_records(log, path);
            return;
        }
        if ((k + 1) % 10 == 0) progress.advance(name, 1);
        for (int col = 0; col < kCols10m; ++col) {
            int v;
            // The first value that cannot be read ends this row only; the next line is still read.
            if (!mesh::value_field(line, kValueStart10m + 2 * static_cast<std::size_t>(col), 2, v)) break;
            // The class is held in one signed byte.
            store(k, col, static_cast<std::int8_t>(v));
        }
    }
}

// Reading and writing are split: read collects a sheet into memory and use writes it out, so the
// one ShapeWriter is touched only by use.
void write_landuse_points(const ConvertRequest& request, const std::vector<MeshSheet>& sel,
                          const mesh::Extent& extent, RunFrame& frame) {
    CWorkJobDlg& progress = frame.progress();
    ErrorLog& log = frame.log();
    ShapeWriter writer;
    writer.clear_fields(1);
    // Four characters are enough for any signed byte, down to -128.
    writer.define_field("CODE", 'N', 4, 0);
    if (!writer.create(mesh::output_base(request), kShapePoint)) {
        mesh::log_cannot_create_shape(log);
        return;
    }
    progress.set_message(J("細密数値情報（ポイント）を処理中です。"));
    // The extent is the union of the rectangles of the sheets that run() could open, not the
    // bounds of the points written.
    extent.copy_to(writer.extent);
    // A sheet is read ahead (on a worker thread when sheets are read in
    // parallel) into its points and classes; they are written in sheet order.
    struct SheetRead {
        SheetNotes notes;
        bool opened = false;
        // points[i] and values[i] belong together; both are appended in the same store call.
        std::vector<ShapePoint> points;
        std::vector<std::int8_t> values;
    };
    // May run on a worker thread, so it only reads sel and fills its own SheetRead. Messages go to
    // r.notes, not to the shared progress and log.
    const auto read = [&](std::size_t s) {
        SheetRead r;
        const MeshSheet& e = sel[s];
        const auto path = tdu_path(e);
        mesh::LineReader reader;
        if (!reader.open(path)) {
            // The sheet comes back without points, so use() replays this message and writes
            // nothing for it.
            mesh::log_cannot_open(r.notes, path);
            return r;
        }
        r.opened = true;
        // 300 * 400 = 120000 entries, a complete sheet, so the vectors do not grow while reading.
        r.points.reserve(kRows10m * kCols10m);
        r.values.reserve(kRows10m * kCols10m);
        read_tdu(reader, path, e.name, r.notes, r.notes, [&](int k, int col, std::int8_t v) {
            r.values.push_back(v);
            // Points lie at cell centres: column 0 is 5 m east of the west edge, column 399 is
            // 3995 m east of it.
            r.points.push_back({(col + 0.5) * 10.0 + e.west, mesh::landuse_row_y(e.south, k)});
        });
        return r;
    };
    ShapeField& code = writer.fields[0];
    char text[16];
    const auto use = [&](std::size_t s, SheetRead& r) {
        r.notes.replay(progress, log);
        for (std::size_t i = 0; i < r.values.size(); ++i) {
            // The attribute has to be set before write_point, which is given only the coordinates.
            code.value.assign(text, mesh::format_int(r.values[i], text));
            writer.write_point(r.points[i].x, r.points[i].y);
            // A full sheet has 120000 points and gives 30 steps here, the second half of its 60 in
            // the progress total.
            if ((i + 1) % 4000 == 0) progress.advance(sel[s].name, 1);
        }
        return true;
    };
    run_sheets_in_order<SheetRead>(sel.size(), effective_jobs(output_options()), read, use);
    close_set(writer, request.zone, frame.log());
}

// Builds the grid in bands from north to south, one row of sheets at a time, so memory holds a
// single band however tall the grid is. For each block of a band the expected sheet number is
// worked out from its position and looked up among the opened sheets; the finished band is then
// written row by row.
void write_landuse_grid(const ConvertRequest& request, const std::vector<MeshSheet>& sel,
                        const std::vector<bool>& opened, const mesh::Extent& extent,
                        const mesh::LanduseArea& area, int zone, RunFrame& frame) {
    CWorkJobDlg& progress = frame.progress();
    ErrorLog& log = frame.log();
    const std::string grid_name = mesh::output_name(request) + grid_file_extension();
    if (extent.untouched()) return;  // no sheet opened: each was logged, there is no grid

    const long long ix0 = mesh::int_part(extent.xmin), ix1 = mesh::int_part(extent.xmax);
    const long long iy0 = mesh::int_part(extent.ymin), iy1 = mesh::int_part(extent.ymax);
    const long long w = (ix1 - ix0) / 10;
    // Rounded up to whole sheets, so that a band is never narrower than the w cells written from
    // it. An extent 12000 m wide gives w = 1200 and 3 blocks (1200 cells); 12010 m would give w =
    // 1201 and 4 blocks (1600 cells).
    const long long blocks = ix1 > ix0 ? (ix1 - ix0 + kSheetWidth10m - 1) / kSheetWidth10m : 0;
    const long long band_width = blocks * kCols10m;
    const long long band_bytes = band_width * kRows10m;
    const long long bands = iy1 > iy0 ? (iy1 - iy0 + kSheetHeight10m - 1) / kSheetHeight10m : 0;
    // Only sheets that could be opened count towards the limit, as only they widened the extent.
    const std::size_t chosen = static_cast<std::size_t>(std::count(opened.begin(), opened.end(), true));
    // With 3 opened sheets the span is 53, so up to 53 * 400 = 21200 columns and 53 * 300 = 15900
    // rows pass. The test comes before the allocation and before the file is created, so a refused
    // grid leaves no output file begun.
    if (!mesh::within({band_width, bands * kRows10m},
                      mesh::grid_limit({kCols10m, kRows10m}, mesh::mosaic_span(chosen)))) {
        log.log(grid_name + J(" は大きすぎて作成できません。\n"));
        return;
    }
    std::unique_ptr<std::int8_t[]> band;
    if (band_bytes > 0 && band_bytes <= kMaxBandBytes)
        band.reset(new (std::nothrow) std::int8_t[static_cast<std::size_t>(band_bytes)]);
    // A band over the limit and a failed allocation both leave the pointer null and end here.
    if (band_bytes > 0 && !band) {
        log.log(grid_name + J(" は大きすぎて作成できません。\n"));
        return;
    }

    AsciiGridWriter grid;
    if (!grid.create(mesh::output_base(request).concat(".asc"))) {
        log.log(grid_name + J(" がオープン出来ません。\n"));
        return;
    }
    AsciiGridHeader h;
    h.ncols = (extent.xmax - extent.xmin) / 10.0;
    h.nrows = (extent.ymax - extent.ymin) / 10.0;
    h.xllcorner = extent.xmin;
    h.yllcorner = extent.ymin;
    h.cellsize = 10;
    // The same 0 that each band is cleared to, so cells without a sheet or a value read as no
    // data.
    h.nodata = 0;
    grid.write_header(h);
    progress.set_message(J("細密数値情報（グリッド）を処理中です。"));
    const std::string writing = J("書き込み中...");

    // y is the north edge of the band. An ASCII grid lists its rows from the north, so the bands
    // go down from iy1.
    for (long long y = iy1; y > iy0; y -= kSheetHeight10m) {
        // Without clearing, gaps and short lines would show the classes of the band written
        // before.
        if (band) std::memset(band.get(), 0, static_cast<std::size_t>(band_bytes));
        int read = 0;
        long long offset = 0;
        for (long long x = ix0; x < ix1; x += kSheetWidth10m, offset += kCols10m) {
            // The block is identified by its west edge x and north edge y; a sheet belongs here
            // when its file number equals the number computed for them.
            const long long number = mesh::landuse_sheet_number(area, x, y);
            const MeshSheet* found = nullptr;
            // The search stops at the first match, so of two opened sheets with the same number
            // only the first is used.
            for (std::size_t i = 0; i < sel.size() && !found; ++i)
                if (opened[i] && sel[i].code == number) found = &sel[i];
            if (!found) continue;
            // Counted before the file is opened again, so a sheet that fails now still gets its
            // writing steps below.
            ++read;
            const auto path = tdu_path(*found);
            mesh::LineReader reader;
            if (!reader.open(path)) {
                mesh::log_cannot_open(log, path);
                continue;
            }
            std::int8_t* block = band.get() + offset;
            // block points at the sheet's first column in the band, and rows are band_width apart.
            // In a band of 3 sheets the second has offset 400, so its row 1, column 5 is band[1200
            // + 400 + 5].
            read_tdu(reader, path, found->name, progress, log,
                     [&](int k, int col, std::int8_t v) { block[k * band_width + col] = v; });
        }
        for (long long r = 0; r < kRows10m; ++r) {
            const std::int8_t* row = band.get() + r * band_width;
            // Only the w cells of the extent are written; what the rounding up to whole blocks
            // added is dropped.
            for (long long c = 0; c < w; ++c) grid.put_int(row[c]);
            grid.end_row();
            // 30 times per band, by the number of sheets found in it: again 30 steps per sheet,
            // next to the 30 from read_tdu.
            if ((r + 1) % 10 == 0) progress.advance(writing, read);
        }
    }
    close_grid(grid, zone, log, grid_name);
}

}  // namespace

// ---- 10 m land use ------------------------------------------------------------------------

bool Landuse10mDataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    // The old state is cleared first, so a failed scan leaves no sheets and no area, and zone_code
    // then gives -1.
    sheets_.clear();
    area_ = nullptr;
    jgd2000_ = false;
    const auto files = list_ci(mesh::resolve_ci(folder, "ludata"), "*.tdu");
    if (files.empty()) {
        host.message_box(J("数値地図が見つかりません。"));
        return false;
    }
    // The area and the "N" (JGD2000) mark come from the first file's title.
    const std::string first = mesh::file_title(files.front());
    const bool n_mark = !first.empty() && (first[0] == 'N' || first[0] == 'n');
    // Index of the area letter in the title: 1 after an N mark, otherwise 0. A title that is just
    // "N" has no letter there and is refused as unsupported.
    const std::size_t letter = n_mark ? 1 : 0;
    const mesh::LanduseArea* area = letter < first.size() ? mesh::landuse_area(first[letter]) : nullptr;
    if (!area) {
        host.message_box(J("現在未対応のフォーマットです。"));
        return false;
    }
    area_ = area;
    jgd2000_ = n_mark;
    for (const auto& f : files) {
        const std::string title = mesh::file_title(f);
        MeshSheet e;
        e.name = path_to_text(title);
        e.file_name = f.filename().string();
        e.folder = folder;
        // The sheet number is read from the third character after the area letter to the end of
        // the title. It is not checked here: a sheet with a bad number is still listed, and run()
        // checks it when it is chosen.
        e.code = mesh::group_int(title, letter + 3, std::string::npos);
        // Uses the area of the first file for every sheet, so a folder is taken to hold one area.
        const mesh::Rect r = mesh::landuse_sheet_rect(*area_, e.code);
        e.west = r.west;
        e.south = r.south;
        e.east = r.east;
        e.north = r.north;
        e.zone = area_->zone;
        sheets_.push_back(std::move(e));
    }
    return true;
}

SheetRow Landuse10mDataSet::row_for(int index) const {
    const MeshSheet& e = sheets_.at(static_cast<std::size_t>(index));
    // The last column is the index into sheets_, which is in the order of the file list.
    return SheetRow{{e.name, coords_text(e), mesh::format("%06d", index)}};
}

int Landuse10mDataSet::zone_code(const ConvertRequest&) const {
    return area_ ? mesh::zone_landuse(*area_, jgd2000_) : -1;
}

bool Landuse10mDataSet::run(const ConvertRequest& request, Host& host) {
    RunFrame frame(host, request.output_folder);
    if (!frame.begin()) return false;
    const bool grid = mesh::option(request, 0) == 1;

    const std::vector<MeshSheet> sel = chosen_sheets(request, frame.log(), sheet_number_problem);
    mesh::Extent extent;
    // Runs parallel to sel: opened[i] tells whether sel[i] could be opened.
    std::vector<bool> opened(sel.size(), false);
    for (std::size_t i = 0; i < sel.size(); ++i) {
        const auto path = tdu_path(sel[i]);
        mesh::LineReader probe;
        if (probe.open(path)) {
            opened[i] = true;
            // Only sheets that open widen the extent, so a missing file at the edge does not
            // enlarge the grid.
            extent.widen(sel[i].rect());
        } else if (grid) {
            // Logged here for the grid only, since write_landuse_grid passes over unopened sheets.
            // For points the reader logs the same failure itself, and logging it here too would
            // name the sheet twice.
            mesh::log_cannot_open(frame.log(), path);
        }
    }
    // 60 steps per sheet: 30 for reading its 300 lines and 30 for writing.
    frame.progress().total = 60 * static_cast<std::int64_t>(sel.size());

    if (!grid)
        write_landuse_points(request, sel, extent, frame);
    else if (area_)
        write_landuse_grid(request, sel, opened, extent, *area_, zone_code(request), frame);
    return frame.finish(grid ? completion_text_grid() : completion_text_shape());
}

// ---- 1/10 subdivision -------------------------------------------------------------------

bool Landuse110DataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    sheets_.clear();
    const auto files = list_ci(folder, "*.lus");
    if (files.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。"));
        return false;
    }
    for (const auto& f : files) {
        auto first = mesh::read_first_line(f);
        if (!first) {
            // An unreadable file is reported and left out of the table; the others are still
            // listed.
            host.skipped(f, mesh::kCannotBeRead);
            continue;
        }
        MeshSheet e;
        // The first four digits of the first record's mesh code are the first-order code, which
        // also selects the name. A code missing from the table gives an empty name.
        e.code = mesh::group_int(*first, 0, 4);
        e.name = first_mesh_name(e.code);
        e.file_name = f.filename().string();
        e.folder = folder;
        const mesh::Rect r = mesh::first_order_rect(*first);
        e.west = r.west;
        e.south = r.south;
        e.east = r.east;
        e.north = r.north;
        sheets_.push_back(std::move(e));
    }
    return true;
}

SheetRow Landuse110DataSet::row_for(int index) const {
    const MeshSheet& e = sheets_.at(static_cast<std::size_t>(index));
    return SheetRow{{mesh::format("%04d", e.code), e.name, mesh::format("%06d", index)}};
}

int Landuse110DataSet::zone_code(const ConvertRequest&) const { return mesh::kZoneTokyoGeographic; }

bool Landuse110DataSet::run(const ConvertRequest& request, Host& host) {
    RunFrame frame(host, request.output_folder);
    if (!frame.begin()) return false;
    CWorkJobDlg& progress = frame.progress();
    ErrorLog& log = frame.log();

    std::vector<MeshSheet> sel;
    for (int i : selected_indexes(request)) sel.push_back(sheets_[static_cast<std::size_t>(i)]);
    mesh::Extent extent;
    std::uint64_t bytes = 0;
    // A first pass over the chosen files for the total size and the extent, both needed before any
    // point is written. A file that does not open is passed over quietly because the main loop
    // logs it.
    for (auto& e : sel) {
        mesh::LineReader reader;
        if (!reader.open(mesh::resolve_ci(e.folder, e.file_name))) continue;
        bytes += reader.size();
        std::string_view line;
        if (!reader.next(line)) continue;
        const mesh::Rect r = mesh::first_order_rect(line);
        e.west = r.west;
        e.south = r.south;
        e.east = r.east;
        e.north = r.north;
        extent.widen(r);
    }
    // Reading advances by the file's bytes once; the other four shares are left for the writing,
    // which gets the byte count as reached.
    progress.total = static_cast<std::int64_t>(5 * bytes);

    ShapeWriter writer;
    writer.clear_fields(1);
    writer.define_field("LUCODE", 'N', 2, 0);
    if (!writer.create(mesh::output_base(request), kShapePoint)) {
        mesh::log_cannot_create_shape(log);
    } else {
        progress.set_message(J("土地利用データ（ポイント）を処理中です。"));
        extent.copy_to(writer.extent);
        std::vector<ShapePoint> points;
        std::vector<int> values;
        ShapeField& lucode = writer.fields[0];
        char text[16];
        for (const MeshSheet& e : sel) {
            const auto path = mesh::resolve_ci(e.folder, e.file_name);
            mesh::LineReader reader;
            if (!reader.open(path)) {
                mesh::log_cannot_open(log, path);
                continue;
            }
            // The vectors are shared by all sheets and hold one sheet at a time.
            points.clear();
            values.clear();
            std::uint64_t last = 0;
            long long lines = 0;
            long long records = 0;
            bool cut_short = false;  // a record without its 100 values (a truncated file)
            std::string_view line;
            while (reader.next(line)) {
                if (++lines % 200 == 0) {
                    progress.advance(e.name, static_cast<std::int64_t>(reader.position() - last));
                    last = reader.position();
                }
                if (mesh::is_blank_line(line)) continue;  // no record on an empty line
                ++records;
                // Marks where this record's values begin, so that they can be counted after the
                // loops.
                const std::size_t before = values.size();
                const mesh::LatLon corner = mesh::third_order_corner(line.substr(0, 8));
                // Ten rows, the first the southernmost, each west to east.
                for (int r = 0; r < 10; ++r) {
                    for (int col = 0; col < 10; ++col) {
                        // Each row takes 20 characters. Row 2, column 3 is at 8 + 40 + 6 = 54, and
                        // the last value at 8 + 180 + 18 = 206, so a full record has 208
                        // characters.
                        const std::size_t pos = kValueStart110 + 20 * static_cast<std::size_t>(r) +
                                                2 * static_cast<std::size_t>(col);
                        int v;
                        // Leaves only the current row; the next row is tried at its own position.
                        // No point is added without its value, so both vectors stay the same
                        // length.
                        if (!mesh::value_field(line, pos, 2, v)) break;
                        values.push_back(v);
                        points.push_back(mesh::cell_centre_deg(corner, mesh::kCells110.dx,
                                                               mesh::kCells110.dy, col, r));
                    }
                }
                // Only a flag, so a file with many short records gives one log line. The values
                // that were read are kept.
                if (values.size() - before < 100) cut_short = true;
            }
            if (cut_short) log.log(path_to_text(path) + J(" のレコードが途中で切れています。\n"));
            if (records == 0) host.skipped(path, "holds no records: nothing was converted");
            // The bytes since the last multiple of 200 lines, which the loop has not reported.
            progress.advance(e.name, static_cast<std::int64_t>(reader.position() - last));
            // Taken before close(), as the writing below still needs the position.
            const std::uint64_t reached = reader.position();
            reader.close();
            mesh::write_in_steps(progress, e.name, reached, values.size(), [&](std::size_t i) {
                lucode.value.assign(text, mesh::format_int(values[i], text));
                writer.write_point(points[i].x, points[i].y);
            });
        }
        close_set(writer, request.zone, frame.log());
    }
    // Also reached when the shape file could not be created, so the run is finished through the
    // frame in both cases.
    return frame.finish(completion_text_shape());
}

std::unique_ptr<DataSet> make_landuse10m_dataset() { return std::make_unique<Landuse10mDataSet>(); }
std::unique_ptr<DataSet> make_landuse110_dataset() { return std::make_unique<Landuse110DataSet>(); }

}  // namespace grivlet
