#include "convert/xml/sheet_run.h"

#include "job/close_outputs.h"
#include "platform/cp932.h"

namespace grivlet {

namespace {

void announce_file(Progress& progress, const std::string& file_name) {
    progress.set_message(file_name + J(" ファイルを処理しています"));
    progress.advance(J("XMLファイルを読み込んでいます"), 0);
}

// True (the file announced and logged) when file is of another edition than
// the run's first file.
bool other_edition(const xml::JpgisFile& file, const xml::JpgisRun& run, RunFrame& frame) {
    if (file.edition == run.files.front().edition) return false;
    announce_file(frame.progress(), file.name);
    frame.log().log(other_edition_text(path_to_text(file.path)));
    return true;
}

}  // namespace

bool scan_xml_sheets(const std::filesystem::path& folder, Host& host,
                     bool (*read)(const std::filesystem::path&, xml::XmlSheet&), const char* refused,
                     const std::string& notice, std::vector<xml::XmlSheet>& sheets) {
    sheets.clear();
    for (const auto& file : xml::list_xml_files(folder)) {
        xml::XmlSheet sheet;
        if (read(file, sheet))
            sheets.push_back(std::move(sheet));
        else
            host.skipped(file, refused);
    }
    if (!sheets.empty()) return true;
    host.message_box(notice);
    return false;
}

std::vector<xml::JpgisFile> jpgis_files(const std::vector<xml::XmlSheet>& sheets) {
    std::vector<xml::JpgisFile> files;
    for (const xml::XmlSheet& s : sheets) files.push_back(xml::JpgisFile{s.path, s.name, s.title, s.edition});
    return files;
}

std::string other_edition_text(const std::string& file_text) {
    return file_text + J(" は先頭の図葉と版が異なるため変換できません。\n");
}

bool run_jpgis_edition(const xml::JpgisSettings& settings, const xml::JpgisRun& run, Host& host) {
    RunFrame frame(host, run.output_folder);
    if (!frame.begin()) return false;
    xml::JpgisRules rules;
    xml::JpgisJob job(settings, rules, frame);
    if (job.create_outputs(run))
        for (const xml::JpgisFile& file : run.files)
            if (!other_edition(file, run, frame)) job.convert_file(file);
    job.close_outputs(run.zone);
    return frame.finish();
}

bool run_document_edition(const xml::JpgisRun& run, std::size_t row, std::string_view output_name,
                          void (*define)(ShapeWriter&), const DocumentConverter& convert, Host& host) {
    RunFrame frame(host, run.output_folder);
    if (!frame.begin()) return false;
    ShapeWriter set;
    if (row < run.layer_on.size() && run.layer_on[row]) {
        define(set);
        set.extent[0] = set.extent[1] = 9999999999.0;
        set.extent[2] = set.extent[3] = -9999999999.0;
        const std::string& name = run.layer_names[row];
        if (!set.create(run.output_folder / name, kShapePolygon))
            frame.log().logf(J("シェープファイル（%s.shp）が作成できません。\n").c_str(), path_to_text(name).c_str());
    }
    if (set.set_open()) {
        const std::string display_name = utf8_to_cp932(output_name);
        XmlDocument doc;
        for (const xml::JpgisFile& file : run.files) {
            if (other_edition(file, run, frame)) continue;
            announce_file(frame.progress(), file.name);
            const std::string file_text = path_to_text(file.path);
            if (!doc.load(file.path)) {
                frame.log().logf(J("入力ファイル %s が開けません。\n").c_str(), file_text.c_str());
                continue;
            }
            convert(doc, file, file_text, display_name, set, frame);
            doc.release();
        }
        close_set(set, run.zone, frame.log());
    }
    return frame.finish();
}

void start_layer(CWorkJobDlg& progress, const std::string& output_name, bool has_features) {
    progress.done = 0;
    progress.advance(output_name + J("を読み込み中・・・"), 0);
    if (has_features) progress.total = 100;
}

}  // namespace grivlet
