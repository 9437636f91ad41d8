// Pieces shared by the runs of the land condition and land use editions: the
// sheets a run converts, the per-file progress texts, the log line of a file
// of the other edition, and the one output set a run writes itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "job/error_log.h"
#include "job/work_job.h"
#include "writers/shape_writer.h"

namespace grivlet {

// The table positions named by the hidden column `column` ("%06d") of the rows
// of the target list, in list order; rows that name no entry of a table of
// `size` sheets are passed over.
std::vector<std::size_t> chosen_positions(const std::vector<SheetRow>& rows, std::size_t column,
                                          std::size_t size);

// "%s ファイルを処理しています" with the file name, then "XMLファイルを読み込んでいます".
void announce_file(Progress& progress, const std::string& file_name);

// The log line of a file whose edition is not that of the run's first sheet:
// its fields are those of the other layer table, so it is not converted.
std::string other_edition_text(const std::string& file_text);

// Creates a polygon set (extent ±9999999999.0) under folder/name; failure:
// "シェープファイル（%s.shp）が作成できません。" in log and false.
bool create_polygon_set(ShapeWriter& set, const std::filesystem::path& folder, const std::string& name,
                        ErrorLog& log);

// Starts the layer of a file in the progress window: done steps 0 and
// "%sを読み込み中・・・" (the layer's display name); total 100 when it has
// features to convert.
void start_layer(CWorkJobDlg& progress, const std::string& output_name, bool has_features);

}  // namespace grivlet
