// Conversion of the 1:2,500 framework XML files (feature groups of one map
// area, plane rectangular coordinates in metres) into the sixteen layers.
//
// Each file is read in one pass of feature chunks (Dm2500aFeatureReader): every
// feature is parsed alone and converted for the rows whose element it is, and
// the position of every boundary line (a feature with a child 線) is
// registered by the identifier of that 線. Polygon features are put off by
// their offsets and converted after the pass, when every boundary line of the
// file is known, whatever their order in the file; a polygon reads each
// boundary line it names back from the file.
//
// Files are read on the run's --jobs threads, each into batches and notes of
// its own (JpgisFileRead), and written in list order by the JPGIS run
// (run_jpgis_files): the outputs are those of one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/xml/dm2500a_reader.h"
#include "convert/xml/jpgis_driver.h"
#include "convert/xml/jpgis_layers.h"
#include "job/run_frame.h"
#include "platform/host.h"
#include "platform/xml_access.h"
#include "writers/shape_writer.h"

namespace grivlet::xml {

// The sixteen rows (element = element_path and output_name) and the feature
// group each row belongs to.
const std::vector<LayerDef>& dm2500a_layers();
int dm2500a_row_category(std::size_t row);

struct Dm2500aFile {
    std::filesystem::path path;
    std::string name;  // file name as program text
};

struct Dm2500aRun {
    std::vector<Dm2500aFile> files;        // in list order
    std::vector<int> layer_on;             // per row
    std::vector<std::string> layer_names;  // per row: output base name (path text)
    std::filesystem::path output_folder;
    int zone = -1;
};

// The conversion of one file into a JpgisFileRead; its own data only.
class Dm2500aJob {
public:
    // on: per row, whether its set is written (JpgisOutputs::on).
    explicit Dm2500aJob(const std::vector<int>& on);

    void convert_file(const Dm2500aFile& file, JpgisFileRead& read);

private:
    struct Span {
        std::uint64_t start;
        std::uint64_t end;
    };
    bool parse(const Dm2500aFeature& feature);
    void convert_rows(XmlNode root, bool polygons, const Dm2500aFile& file);
    void register_boundary(XmlNode root, const Dm2500aFeature& feature);
    bool put_off(int category, std::string_view tag) const;
    void convert_point(std::size_t row, XmlNode feature, const Dm2500aFile& file);
    void convert_line(std::size_t row, XmlNode feature, const Dm2500aFile& file);
    void convert_polygon(std::size_t row, XmlNode feature, const Dm2500aFile& file);
    void assemble_ring(XmlNode ring, const std::string& polygon_id, const Dm2500aFile& file);
    void field_values(std::size_t row, XmlNode feature);
    void skip(const Dm2500aFile& file, XmlNode feature, const std::string& reason);

    const std::vector<int>& on_;
    JpgisFileRead* read_ = nullptr;          // of the file being read
    std::vector<std::string> row_names_;     // element names as program text
    std::vector<std::string> row_messages_;  // "<element>を変換しています..."
    Dm2500aFeatureReader reader_;
    XmlDocument feature_doc_;
    XmlDocument line_doc_;
    int category_ = 0;
    std::string message_;
    IdIndex boundaries_;           // identifier of 線 -> entry of spans_
    std::vector<Span> spans_;
    std::vector<Span> polygons_;   // polygon features put off to after the pass
    std::vector<ShapePoint> points_;
    std::vector<int> starts_;
    std::vector<XmlNode> features_;
    std::vector<XmlNode> nodes_;
    std::vector<XmlNode> generators_;
    std::vector<XmlNode> interiors_;
    double box_[4] = {};
};

// The whole run in the run frame. False when the run did not take place.
bool run_dm2500a(const Dm2500aRun& run, Host& host);

}  // namespace grivlet::xml
