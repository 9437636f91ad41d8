// The run of a data set whose sheets each feed a fixed table of output sets
// (the boundary and JMC data sets): the ticked sets created in table order,
// each with the union of the sheets' boxes as its extent (the first that
// cannot be created ends the run); the sheets read on the run's jobs and
// written in sheet order, each after its status line, progress item and
// notes; a sheet that gave no layer and said nothing passed over with its
// reason; the sets closed together (with the zone's projection file), and any
// left open after a failed creation closed without one.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/common/sheet_pipeline.h"
#include "convert/common/sheet_totals.h"
#include "convert/legacy/boundary_text.h"
#include "job/close_outputs.h"
#include "job/close_sets.h"
#include "job/run_frame.h"
#include "platform/cp932.h"
#include "writers/output_options.h"
#include "writers/shape_writer.h"

namespace grivlet {

// Sheet: with path, code, name and box[4]. SheetRead: with notes, problems,
// layers and sets (a ShapeBatch per set). create(i, log): defines set i's
// fields, creates writers[i] (its extent set) and logs a failure; false then.
// read(sheet): the SheetRead of one sheet (any thread). False when the run did
// not take place (the error log could not be created).
template <class SheetRead, class Sheet, std::size_t N, class Create, class Read>
bool run_sheet_sets(Host& host, const std::vector<Sheet>& sheets, const std::array<bool, N>& on,
                    const std::filesystem::path& output_folder, int zone, std::array<ShapeWriter, N>& writers,
                    Create&& create, Read&& read, const char* nothing_read_reason) {
    RunFrame frame(host, output_folder);
    if (!frame.begin()) return false;
    CWorkJobDlg& progress = frame.progress();
    ErrorLog& log = frame.log();

    const SheetTotals totals = sheet_totals(sheets);
    progress.total = totals.bytes;

    bool created = true;
    for (std::size_t i = 0; i < N && created; ++i) {
        if (!on[i]) continue;
        std::copy(totals.box, totals.box + 4, writers[i].extent);
        created = create(i, log);
    }

    if (created) {
        // Sheets are read and their records made ahead on worker threads; the
        // records, log lines and progress go out here, in sheet order.
        const std::string status = J("図郭 %s [%s] を処理しています。");
        const std::string item = J("シェープファイルに変換中・・・");
        const auto read_one = [&](std::size_t i) { return read(sheets[i]); };
        const auto use = [&](std::size_t i, SheetRead& r) {
            const Sheet& sheet = sheets[i];
            progress.set_message(format_text(status.c_str(), sheet.code.c_str(), sheet.name.c_str()));
            progress.advance(item, 0);
            r.notes.replay(progress, log);
            for (std::size_t s = 0; s < N; ++s)
                if (on[s]) r.sets[s].write_into(writers[s]);
            if (r.layers == 0 && r.problems == 0) host.skipped(sheet.path, nothing_read_reason);
            return true;
        };
        const int jobs = effective_jobs(output_options());
        run_sheets_in_order<SheetRead>(sheets.size(), jobs, read_one, use, sheet_file_window(sheets, jobs));
        close_open_sets(writers, zone, log);
    }
    // Sets created before a failed one are closed by their writers without a
    // projection file; being empty they leave no files.
    for (auto& w : writers)
        if (w.set_open()) close_set(w, -1, log);

    return frame.finish();
}

}  // namespace grivlet
