/*
 * Lists the XML sheets of a folder and converts a chosen list of them in one of two ways.
 * run_jpgis_edition hands the files to the shared feature conversion, while run_document_edition
 * reads whole documents and gathers them into a single polygon set. Both compare a file's edition
 * with that of the run's first file before reading it, and log a mismatch instead of converting.
 * Reading fills a batch and notes that belong to a group of files; the shared set, progress and
 * log receive them later, in file order.
 */
#include "convert/xml/sheet_run.h"

#include "convert/common/sheet_pipeline.h"
#include "job/close_outputs.h"
#include "platform/cp932.h"
#include "writers/output_options.h"

namespace grivlet {

namespace {

// SheetNotes passes for a Progress here, so a file read on another thread announces itself into
// its own notes.
void announce_file(Progress& progress, const std::string& file_name) {
    progress.set_message(file_name + J(" ファイルを処理しています"));
    progress.advance(J("XMLファイルを読み込んでいます"), 0);
}

// True (the file announced and logged) when file is of another edition than
// the run's first file.
bool other_edition(const xml::JpgisFile& file, const xml::JpgisRun& run, SheetNotes& notes) {
    // The first file compares equal to itself and so passes. run.files must not be empty when this
    // is called.
    if (file.edition == run.files.front().edition) return false;
    announce_file(notes, file.name);
    notes.log(other_edition_text(path_to_text(file.path)));
    return true;
}

// One file of a document edition, read away from the run.
struct DocumentRead {
    ShapeBatch set;
    SheetNotes notes;
};

}  // namespace

bool scan_xml_sheets(const std::filesystem::path& folder, Host& host,
                     bool (*read)(const std::filesystem::path&, xml::XmlSheet&), const char* refused,
                     const std::string& notice, std::vector<xml::XmlSheet>& sheets) {
    sheets = xml::scan_sheet_heads(xml::list_xml_files(folder), host,
                                   [&](const std::filesystem::path& file, xml::XmlSheet& sheet) {
                                       // A null pointer is what marks the file as a sheet for
                                       // scan_sheet_heads; the refusal text is returned for the
                                       // others.
                                       return read(file, sheet) ? nullptr : refused;
                                   });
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
    return xml::run_jpgis_files(*settings.layers, settings.skip_table_only, run, host,
                                [&](const xml::JpgisFile& file, const std::vector<int>& on, xml::JpgisFileRead& read) {
                                    // The log line goes into the notes of this read, so it appears
                                    // in the file's turn among the others.
                                    if (other_edition(file, run, read.notes)) return;
                                    xml::JpgisRules rules;
                                    xml::JpgisFileJob(settings, rules, on).convert_file(file, read);
                                });
}

bool run_document_edition(const xml::JpgisRun& run, std::size_t row, std::string_view output_name,
                          void (*define)(ShapeWriter&), const DocumentConverter& convert, Host& host) {
    RunFrame frame(host, run.output_folder);
    if (!frame.begin()) return false;
    ShapeWriter set;
    // A row outside the table, or one switched off, leaves the set uncreated: no file is read, yet
    // the run still ends through frame.finish().
    if (row < run.layer_on.size() && run.layer_on[row]) {
        define(set);
        // The extent starts inside out, minimum above maximum, so that the first shape's bounds
        // replace it on both sides.
        set.extent[0] = set.extent[1] = 9999999999.0;
        set.extent[2] = set.extent[3] = -9999999999.0;
        const std::string& name = run.layer_names[row];
        if (!set.create(run.output_folder / name, kShapePolygon))
            frame.log().logf(J("シェープファイル（%s.shp）が作成できません。\n").c_str(), path_to_text(name).c_str());
    }
    if (set.set_open()) {
        const std::string display_name = utf8_to_cp932(output_name);
        const std::string cannot_open = J("入力ファイル %s が開けません。\n");
        // Taken after define has declared the fields, because each batch must be laid out with as
        // many fields as the set it is written into.
        const int fields = set.declared_field_count();
        const int jobs = effective_jobs(output_options());
        const bool at_once = sheet_pipeline_is_sequential(run.files.size(), jobs);
        // A group of files is read into one DocumentRead: their notes one
        // after another, their records appended to one batch.
        const auto make = [&] {
            DocumentRead r{ShapeBatch(fields), {}};
            // With sequential reading the notes are tied to the window and log directly; otherwise
            // they are kept until use replays them.
            if (at_once) r.notes = SheetNotes(frame.progress(), frame.log());
            return r;
        };
        const auto read = [&](std::size_t i, DocumentRead& r) {
            const xml::JpgisFile& file = run.files[i];
            if (other_edition(file, run, r.notes)) return;
            announce_file(r.notes, file.name);
            const std::string file_text = path_to_text(file.path);
            XmlDocument doc;
            // The path is put in place of the two characters "%s" by hand, so a percent sign
            // within it is not read as a format.
            const std::size_t at = cannot_open.find("%s");
            if (!doc.load(file.path))
                r.notes.log(cannot_open.substr(0, at) + file_text + cannot_open.substr(at + 2));
            else
                convert(doc, file, file_text, display_name, r.set, r.notes);
        };
        // The only step that touches the shared set, so batches enter it one at a time.
        const auto use = [&](DocumentRead& r) {
            r.notes.replay(frame.progress(), frame.log());
            r.set.write_into(set);
            return true;
        };
        run_sheets_gathered<DocumentRead>(xml::file_sizes(run.files), jobs, make, read, use);
        close_set(set, run.zone, frame.log());
    }
    return frame.finish();
}

void start_layer(SheetNotes& progress, const std::string& output_name, bool has_features) {
    progress.set_done(0);
    progress.advance(output_name + J("を読み込み中・・・"), 0);
    // Without features the total is left as it was.
    if (has_features) progress.set_total(100);
}

}  // namespace grivlet
