// Pieces shared by the land condition (25000tx) and land use (5000tx) data
// sets: their folder scan frame, and the two kinds of run they make. In both,
// the edition of the first sheet of the conversion list decides the layer
// table; a file of another edition has the other table's fields, so it is
// not converted but logged (a problem of the run, never silently dropped).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/common/shape_batch.h"
#include "convert/common/sheet_notes.h"
#include "convert/xml/jpgis_driver.h"
#include "convert/xml/xml_scan.h"
#include "job/run_frame.h"
#include "platform/host.h"
#include "platform/xml_access.h"
#include "writers/shape_writer.h"

namespace grivlet {

// Lists the sheets of folder: each "*.xml" file (xml::list_xml_files) whose
// head `read` accepts; a file it refuses is told to the host as `refused`.
// None: notice (program text) in a message box and false.
bool scan_xml_sheets(const std::filesystem::path& folder, Host& host,
                     bool (*read)(const std::filesystem::path&, xml::XmlSheet&), const char* refused,
                     const std::string& notice, std::vector<xml::XmlSheet>& sheets);

// The run's files from the chosen sheets (map or area name as sheet name).
std::vector<xml::JpgisFile> jpgis_files(const std::vector<xml::XmlSheet>& sheets);

// The log line of a file whose edition is not that of the run's first sheet.
std::string other_edition_text(const std::string& file_text);

// A run by the JPGIS feature conversion: the files of the first file's
// edition converted, the others logged; files read on the run's --jobs
// threads, written in their order.
bool run_jpgis_edition(const xml::JpgisSettings& settings, const xml::JpgisRun& run, Host& host);

// A run of one polygon set (table row `row`, display name `output_name` in
// UTF-8) that the data set reads itself, file by file from a whole document:
// the set created with `define`'s fields (failure: "シェープファイル（%s.shp）
// が作成できません。" and no file read); per file the progress texts, other
// editions logged, a file that does not load "入力ファイル %s が開けません。";
// `convert` given the loaded document; the set closed at the end.
// Files are loaded and converted on the run's --jobs threads, each into a
// batch and notes of its own, and written in their order: `convert` may run
// for several files at once and keeps no state between calls.
using DocumentConverter =
    std::function<void(const XmlDocument& doc, const xml::JpgisFile& file, const std::string& file_text,
                       const std::string& output_name, ShapeBatch& set, SheetNotes& notes)>;
bool run_document_edition(const xml::JpgisRun& run, std::size_t row, std::string_view output_name,
                          void (*define)(ShapeWriter&), const DocumentConverter& convert, Host& host);

// Starts a layer of a file in the progress window: done steps 0 and
// "%sを読み込み中・・・"; total 100 when it has features to convert.
void start_layer(SheetNotes& progress, const std::string& output_name, bool has_features);

}  // namespace grivlet
