// The JPGIS feature conversion, shared by every data set of that design: a
// constant layer table per data set, one run over the selected files, one
// writer per table row, and one converter per shape kind that turns the
// feature elements of a layer into records.
//
// A file is read twice with the streaming reader: the first pass collects the
// referable elements compactly by identifier (Referables) and proves the file
// well-formed; the second expands one feature at a time and converts it in
// place for every selected row whose element path it matches. Records reach
// each writer in document order, and the files in run order: a file is read
// into batches (on a worker thread when the run has several jobs) and written
// in its turn.
//
// A data set plugs in with a JpgisSettings (its constant settings) and, where its
// rules differ, a JpgisRules subclass.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/common/shape_batch.h"
#include "convert/common/sheet_notes.h"
#include "convert/xml/jpgis_layers.h"
#include "convert/xml/jpgis_referables.h"
#include "job/run_frame.h"
#include "platform/host.h"
#include "platform/xml_access.h"
#include "writers/shape_writer.h"

namespace grivlet::xml {

// Which elements references can name.
enum class ReferenceScope {
    // every child of the dataset element with an `id`, in one shared index
    kDatasetChildren,
    // the children of the dataset element named by JpgisSettings::kind_names, one
    // index per kind
    kKinds,
    // every element of the document with an `id` (a lookup by ID over the
    // whole document), in one shared index
    kDocument,
};

// Constant settings of one data set.
struct JpgisSettings {
    std::string_view dataset_path;            // absolute, "/acj:GI/dataset"
    const std::vector<LayerDef>* layers = nullptr;
    ReferenceScope scope = ReferenceScope::kDatasetChildren;
    // kKinds: element names of the point, curve, surface and record kinds.
    std::string_view kind_names[4] = {"jps:GM_Point", "jps:GM_Curve", "jps:GM_Surface", "jps:Record"};
    std::string_view id_attribute = "id";
    GeometryPaths paths;
    RecordForm record_form = RecordForm::kEntryPerAttributes;
    // Points: after the inline position under the label, the label's `idref`
    // naming a point element.
    bool points_by_reference = false;
    // Lines: the curve reference element is named after the first feature of
    // the layer in the file (its name + ".edge") instead of the label.
    bool curve_reference_from_first_feature = false;
    // Rows of kind 0 are neither created nor converted.
    bool skip_table_only = false;
};

// One selected file.
struct JpgisFile {
    std::filesystem::path path;
    std::string name;        // file name as program text (progress texts)
    std::string sheet_name;  // map name (program text), where a layer writes it
    int edition = 0;
};

// What the dialog hands the run.
struct JpgisRun {
    std::vector<JpgisFile> files;           // in list order
    std::vector<int> layer_on;              // per table row
    std::vector<std::string> layer_names;   // per table row: output base name (path text)
    std::filesystem::path output_folder;
    int zone = -1;
};

// The size of each file of the run (0 where it cannot be had), for
// run_sheets_in_groups.
std::vector<std::uint64_t> file_sizes(const std::vector<JpgisFile>& files);

// The rules where a data set differs from the common conversion. Defaults:
// one record per feature, field values from the feature's children.
class JpgisRules {
public:
    virtual ~JpgisRules() = default;
    // Records a feature gives, all with the same geometry (at least 1).
    virtual int record_count(const LayerDef& layer, XmlNode feature);
    // Sets the values of fields 1 … of record `record` (field 0, the ID, is
    // set by the driver): from the feature's children: the text, or for a
    // reference field the `idref` (with a code: of the first such child whose
    // `idref` begins with the code); an absent child gives an empty value.
    // fields: those of the set's writer or batch.
    virtual void field_values(const LayerDef& layer, XmlNode feature, int record, ShapeField* fields);

private:
    std::vector<XmlNode> nodes_;  // reused for every coded field
};

// Files are read on several threads, each with rules of its own: a run is
// given how to make them (make_rules<Sdf25kRules>).
using MakeRules = std::unique_ptr<JpgisRules> (*)();
template <class Rules>
std::unique_ptr<JpgisRules> make_rules() {
    return std::make_unique<Rules>();
}

// Log line of a feature that is not converted (file path, feature id, reason;
// all program text).
std::string skipped_feature_text(const std::string& file, const std::string& id, const std::string& reason);
// Log line of a feature written without a part its references name (a point
// of a line, the record of a coverage element).
std::string incomplete_feature_text(const std::string& file, const std::string& id, const std::string& reason);

// What reading one file gives the run: per table row the records made for its
// set (rows that are off stay empty), and the file's log lines and progress
// steps, said when the file's turn comes.
struct JpgisFileRead {
    std::vector<ShapeBatch> sets;
    SheetNotes notes;
};

// The output sets of a run, one writer per table row; on the run's thread.
class JpgisOutputs {
public:
    JpgisOutputs(const std::vector<LayerDef>& layers, bool skip_table_only);

    // Creates the writers of the selected rows (table order). False, with the
    // line logged, when one could not be created: then no file is converted.
    bool create(const JpgisRun& run, ErrorLog& log);
    // Per row: on (1) when its set is written.
    const std::vector<int>& on() const { return on_; }
    // An empty read with a batch per row shaped as the row's set (any thread).
    JpgisFileRead empty_read() const;
    // Says the read's notes and writes its records, row by row.
    void write(JpgisFileRead& read, RunFrame& frame);
    // Closes every created writer (zone as given); false when one failed.
    bool close(int zone, ErrorLog& log);

private:
    const std::vector<LayerDef>& layers_;
    bool skip_table_only_;
    std::vector<int> on_;
    std::vector<int> field_counts_;  // per row: fields of its set (0: off)
    std::vector<ShapeWriter> writers_;
};

// The conversion of one file's features into a JpgisFileRead. Works on its own
// data only (any thread): the reads of several files may run at once.
class JpgisFileJob {
public:
    // on: per table row, whether its set is written (JpgisOutputs::on).
    JpgisFileJob(const JpgisSettings& settings, JpgisRules& rules, const std::vector<int>& on);
    ~JpgisFileJob();

    // Reads one file: its referables, then its features into read.sets.
    // A file that is not well-formed notes "入力ファイル %s が開けません。" and
    // makes no record.
    void convert_file(const JpgisFile& file, JpgisFileRead& read);

    const Referables& referables() const { return referables_; }

private:
    struct LayerProgress;
    bool collect_referables(const JpgisFile& file);
    void convert_features(const JpgisFile& file, JpgisFileRead& read);
    void convert_feature(std::size_t row, XmlNode feature, const JpgisFile& file, ShapeBatch& set);
    void convert_point(const LayerDef& layer, ShapeBatch& set, XmlNode feature, const JpgisFile& file);
    void convert_line(std::size_t row, const LayerDef& layer, ShapeBatch& set, XmlNode feature,
                      const JpgisFile& file);
    void convert_polygon(const LayerDef& layer, ShapeBatch& set, XmlNode feature, const JpgisFile& file);
    void write_records(const LayerDef& layer, ShapeBatch& set, XmlNode feature, int shape_kind);
    void coverage_fields(const LayerDef& layer, ShapeBatch& set, std::int32_t record);
    // The entry named by the `idref` of the feature's child element; -1 with
    // the feature's log line when there is none.
    std::int32_t resolve(XmlNode feature, std::string_view element, RefKind kind, const JpgisFile& file);
    void skip(const JpgisFile& file, XmlNode feature, Missing why);
    void note_incomplete(const JpgisFile& file, XmlNode feature, Missing why);

    const JpgisSettings& settings_;
    JpgisRules& rules_;
    const std::vector<int>& on_;
    SheetNotes* notes_ = nullptr;  // of the file being read
    std::vector<std::string> curve_reference_;  // per row, for curve_reference_from_first_feature
    Referables referables_;
    std::vector<ShapePoint> points_;
    std::vector<int> starts_;
    ShapeHeader header_;
    std::unique_ptr<LayerProgress[]> progress_;
};

// Reads one file (any thread) with the rows' flags into read.
using ReadJpgisFile = std::function<void(const JpgisFile& file, const std::vector<int>& on, JpgisFileRead& read)>;

// The whole run in the run frame: begin, outputs, files, close, finish. The
// files are read by `read` on the run's --jobs threads and written in their
// order, so that the outputs, log and progress are those of one thread.
// False when the run did not take place (the error log could not be created).
bool run_jpgis_files(const std::vector<LayerDef>& layers, bool skip_table_only, const JpgisRun& run, Host& host,
                     const ReadJpgisFile& read);

// run_jpgis_files with the JPGIS feature conversion of every file.
bool run_jpgis(const JpgisSettings& settings, MakeRules make_rules, const JpgisRun& run, Host& host);

}  // namespace grivlet::xml
