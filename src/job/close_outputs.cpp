/*
 * Turns the result of closing an output into lines of the run's error log and hands that result
 * back. For a shape set or table the close runs first, then report_close writes the overflow lines
 * and, after a failed close, one failure line. A grid gets a failure line only.
 */
#include "job/close_outputs.h"

#include "platform/cp932.h"

namespace grivlet {
namespace {

std::string set_name(const ShapeWriter& w) { return path_to_text(w.base_path().filename()); }

void log_overflows(const ShapeWriter& w, ErrorLog& log) {
    if (w.overflow_count() == 0) return;
    const std::string name = set_name(w);
    for (int i = 0; i < w.declared_field_count(); ++i)
        if (const int n = w.overflow_count(i); n > 0)
            log.logf("%s: %d values did not fit field %s\n", name.c_str(), n, w.fields[i].name.c_str());
}

}  // namespace

bool report_close(bool ok, const ShapeWriter& w, ErrorLog& log, const std::string& failure_text) {
    log_overflows(w, log);
    // A failure_text given by the caller is logged as it stands, so it must bring its own line
    // end.
    if (!ok) log.log(failure_text.empty() ? write_failed_text(set_name(w)) : failure_text);
    return ok;
}

std::string write_failed_text(const std::string& name) { return name + J(" の書き込みに失敗しました。\n"); }

bool close_set(ShapeWriter& set, int zone, ErrorLog& log, const std::string& failure_text) {
    // The close is an argument, so it has ended before the overflow counts are read.
    return report_close(set.close(zone), set, log, failure_text);
}

bool close_table(ShapeWriter& table, ErrorLog& log, const std::string& failure_text) {
    return report_close(table.close_table_only(), table, log, failure_text);
}

bool close_grid(AsciiGridWriter& grid, int zone, ErrorLog& log, const std::string& grid_name) {
    if (grid.close(zone)) return true;
    log.log(write_failed_text(grid_name));
    return false;
}

}  // namespace grivlet
