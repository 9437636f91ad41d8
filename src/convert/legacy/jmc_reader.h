// Reader of the JMC map files (".dat", one per primary mesh, holding the sheets
// of its secondary meshes).
//
// Fixed-column records: sheet headers "M", layer headers "H", and in a layer
// body line records "L" with their coordinate lines, area records "A" with
// their lines of serial entries, annotations "P" with an optional attribute
// line, and block separators "N". The first "N" after area records shifts the
// serials of the following records by (lines stored so far) + 100, so that the
// line serials of every block stay distinct within the layer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/legacy/boundary_text.h"
#include "convert/legacy/sheet_degrees.h"
#include "writers/shape_writer.h"

namespace grivlet {

struct JmcLine {
    int layer_code = 0;
    int data_code = 0;  // 0: unusable (or slot never filled)
    int line_code = 0;
    int left_code = 0;
    int right_code = 0;
    std::uint32_t first = 0;  // first point in the point pool
    std::uint32_t count = 0;
    bool used = false;
};

// One ring: a stretch of the serial pool (signed slot numbers, offset applied).
struct JmcRing {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct JmcArea {
    int layer_code = 0;
    int code = 0;    // JISCODE (99999 the sea)
    int number = 0;  // area number, for messages
    std::uint32_t first_ring = 0;
    std::uint32_t ring_count = 0;
};

struct JmcAnnotation {
    int data_code = 0;
    ShapePoint position;
    std::string style;  // empty without attribute line
    std::string name;
};

class JmcReader {
public:
    static constexpr int kMaxSerial = 11999;

    JmcReader();

    // Problems found while reading: one message each (program text, ending in "\n").
    std::function<void(const std::string&)> log;

    // False: areas coded 99999 (the sea) are not built.
    void set_sea(bool output_sea) { output_sea_ = output_sea; }

    bool open(const std::filesystem::path& path);
    void close() { file_.close(); }
    std::uint64_t consumed() const { return file_.position(); }

    // Reads the next layer in full. 0 at the end of the file or after a header
    // error, else the layer code of the layer just read.
    int read_jmc_layer();

    // Sheet code (2, 6) of the current sheet header (the secondary mesh).
    const std::string& sheet_code() const { return sheet_code_; }
    double origin_latitude() const { return origin_lat_; }
    double origin_longitude() const { return origin_lon_; }

    const JmcLine& line(int slot) const { return lines_[static_cast<std::size_t>(slot)]; }
    const std::vector<int>& used_serials() const { return used_; }  // ascending
    const std::vector<ShapePoint>& points() const { return points_; }
    const std::vector<JmcArea>& areas() const { return areas_; }
    const std::vector<JmcRing>& rings() const { return rings_; }
    const std::vector<int>& serials() const { return serials_; }
    const std::vector<JmcAnnotation>& annotations() const { return annotations_; }
    int offset() const { return offset_; }

    SheetFrame frame() const;  // the sheet being read
    ShapePoint to_degrees(int x, int y) const;

private:
    void report(const std::string& message) {
        if (log) log(message);
    }
    void clear_tables();
    bool body_next(std::string_view& line);
    void body_push_back();
    void read_line_record(std::string_view record);
    void read_area_record(std::string_view record);
    bool read_annotation(std::string_view record);

    bool output_sea_ = true;
    LineReader file_;
    std::string path_text_;
    std::string sheet_code_;
    double origin_lat_ = 0;
    double origin_lon_ = 0;
    int body_read_ = 0;
    int offset_ = 0;
    int stored_lines_ = 0;
    bool area_since_separator_ = false;

    std::vector<JmcLine> lines_;
    std::vector<int> used_;
    std::vector<ShapePoint> points_;
    std::vector<JmcArea> areas_;
    std::vector<JmcRing> rings_;
    std::vector<int> serials_;
    std::vector<JmcAnnotation> annotations_;
};

}  // namespace grivlet
