#include "convert/xml/sheet_run.h"

#include <charconv>

#include "platform/cp932.h"

namespace grivlet {

std::vector<std::size_t> chosen_positions(const std::vector<SheetRow>& rows, std::size_t column,
                                          std::size_t size) {
    std::vector<std::size_t> chosen;
    for (const SheetRow& row : rows) {
        if (row.cells.size() <= column) continue;
        const std::string& cell = row.cells[column];
        std::size_t position = 0;
        const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), position);
        if (r.ec == std::errc() && r.ptr == cell.data() + cell.size() && position < size)
            chosen.push_back(position);
    }
    return chosen;
}

void announce_file(Progress& progress, const std::string& file_name) {
    progress.set_message(file_name + J(" ファイルを処理しています"));
    progress.advance(J("XMLファイルを読み込んでいます"), 0);
}

std::string other_edition_text(const std::string& file_text) {
    return file_text + J(" は先頭の図葉と版が異なるため変換できません。\n");
}

bool create_polygon_set(ShapeWriter& set, const std::filesystem::path& folder, const std::string& name,
                        ErrorLog& log) {
    set.extent[0] = set.extent[1] = 9999999999.0;
    set.extent[2] = set.extent[3] = -9999999999.0;
    if (set.create(folder / name, kShapePolygon)) return true;
    log.logf(J("シェープファイル（%s.shp）が作成できません。\n").c_str(), path_to_text(name).c_str());
    return false;
}

void start_layer(CWorkJobDlg& progress, const std::string& output_name, bool has_features) {
    progress.done = 0;
    progress.advance(output_name + J("を読み込み中・・・"), 0);
    if (has_features) progress.total = 100;
}

}  // namespace grivlet
