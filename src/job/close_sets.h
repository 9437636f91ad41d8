// Closing the output sets of a run together at its end.
//
// close_files does the file work of every set (ShapeWriter::close or
// close_table_only: headers patched, .prj and .cpg, the .qix, the renames) on
// up to effective_jobs(output_options()) threads, the calling thread being one
// of them, and logs nothing. report_closed then writes a set's lines exactly
// as close_set / close_table do; called in list order on the run's thread, the
// files, the error log and the result are those of closing one by one. Only
// the order in which the sets appear under their names may differ.
//
// One thread does it all (no thread started) with one job, one set, a run
// into a GeoPackage (its layers share one GDAL dataset), or where two sets
// share a base name (the later one replaces the earlier one's files).
// No thread outlives close_files. A set's .qix holds 8 bytes a record while it
// is made: at most as many sets as jobs are closed at once.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "job/error_log.h"
#include "writers/shape_writer.h"

namespace grivlet {

struct ClosingSet {
    ShapeWriter* writer = nullptr;
    bool table = false;        // close_table_only, else close(zone)
    int zone = -1;
    std::string failure_text;  // as for close_set (empty: the usual line)
    bool ok = true;            // the close's result, filled in by close_files

    static ClosingSet set(ShapeWriter& w, int zone, std::string failure_text = {}) {
        return ClosingSet{&w, false, zone, std::move(failure_text)};
    }
    static ClosingSet table_only(ShapeWriter& w, std::string failure_text = {}) {
        return ClosingSet{&w, true, -1, std::move(failure_text)};
    }
};

void close_files(std::vector<ClosingSet>& sets);
// The set's overflow lines and failure line; its ok.
bool report_closed(const ClosingSet& set, ErrorLog& log);
// close_files, then report_closed for each set in order. False when a set failed.
bool close_sets(std::vector<ClosingSet>& sets, ErrorLog& log);

// close_sets for the writers that are open, in their order: a set with zone,
// a table-only set as a table.
template <class Writers>
bool close_open_sets(Writers& writers, int zone, ErrorLog& log) {
    std::vector<ClosingSet> closing;
    for (ShapeWriter& w : writers) {
        if (w.table_open()) closing.push_back(ClosingSet::table_only(w));
        if (w.set_open()) closing.push_back(ClosingSet::set(w, zone));
    }
    return close_sets(closing, log);
}

}  // namespace grivlet
