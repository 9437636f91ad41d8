// Closing an output set at the end of a run, with every failure and every
// value that did not fit its field reported into the run's error log (each
// line counts as a problem):
//   "<set name> の書き込みに失敗しました。"          a write, close or rename failed
//   "<set name>: N values did not fit field F"        per field with overflows
// The set name is the base file name, converted to program text for the log
// only. A set that fails leaves no file under its final name.
#pragma once

#include <string>

#include "job/error_log.h"
#include "writers/ascii_grid.h"
#include "writers/shape_writer.h"

namespace grivlet {

// ShapeWriter::close(zone). failure_text: the line for a failed set where a
// driver has its own (empty: the line above). False when the set failed.
bool close_set(ShapeWriter& set, int zone, ErrorLog& log, const std::string& failure_text = {});
// ShapeWriter::close_table_only() alike.
bool close_table(ShapeWriter& table, ErrorLog& log, const std::string& failure_text = {});
// The lines close_set and close_table write for a set whose close gave ok
// (see close_sets.h); returns ok.
bool report_close(bool ok, const ShapeWriter& set, ErrorLog& log, const std::string& failure_text = {});
// AsciiGridWriter::close(zone); grid_name is the grid's name as program text.
bool close_grid(AsciiGridWriter& grid, int zone, ErrorLog& log, const std::string& grid_name);

// The line for a set that could not be written: name + " の書き込みに失敗しました。\n".
std::string write_failed_text(const std::string& name);

}  // namespace grivlet
