// Reader of the boundary and coastline files of the 1:25,000 (".mby") and
// 1:200,000 (".sby") digital maps.
//
// A file is a run of fixed-column records: sheet headers "M", layer headers
// "H", and in each layer body line records "L" (with their coordinate lines)
// and area records "A" (with their component lines). Layer 1 holds the
// administrative boundaries and coastlines, layer 5 the rivers and lakes.
// read_boundary_layer() reads one layer into the tables below; the tables are
// emptied at the start of every layer.
#pragma once

#include <array>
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

enum class BoundaryScale { k25000, k200000 };

// One line of a layer, stored in the slot of its serial number.
struct BoundaryLine {
    int data_code = 0;  // 0: unusable (or slot never filled)
    int line_code = 0;
    int left_code = 0;
    int right_code = 0;
    std::uint32_t first = 0;  // first point in the point pool
    std::uint32_t count = 0;  // number of points
    bool used = false;        // filled since the tables were emptied
};

// A stretch of the serial pool: the lines of one ring.
struct BoundaryComponent {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct BoundaryArea {
    int code = 0;  // JISCODE (layer 1: municipality code; 99999 the sea)
    ShapePoint representative;
    // Layer 1: NAME1, NAME2, NAME3; layer 5: NAME only (names[0]).
    std::array<std::string, 3> names;
    std::uint32_t first_component = 0;
    std::uint32_t component_count = 0;  // 0 when the polygons are not wanted
};

// What is wanted of one layer.
struct BoundaryChoice {
    bool lines = true;
    bool polygons = true;
    bool points = true;
    bool any() const { return lines || polygons || points; }
};

class BoundaryReader {
public:
    static constexpr int kMaxSerial = 2999;

    explicit BoundaryReader(BoundaryScale scale);

    // Problems found while reading: one message each (program text, ending in
    // "\n").
    std::function<void(const std::string&)> log;

    // Choice for layer code 1 or 5.
    void set_choice(int layer_code, BoundaryChoice choice);
    // False: areas coded 99999 (the sea) are left out.
    void set_sea(bool output_sea) { output_sea_ = output_sea; }

    bool open(const std::filesystem::path& path);
    void close() { file_.close(); }
    std::uint64_t consumed() const { return file_.position(); }

    // Reads the next layer. 0 at the end of the file or after a header error,
    // else the layer code (1 or 5) of the layer just read.
    int read_boundary_layer();

    // The sheet of the layer just read: the code used in messages ((2, 4) of the
    // sheet header for 1:200,000, (2, 6) for 1:25,000), and its first four
    // characters, the primary mesh written as MESHID.
    const std::string& sheet_code() const { return sheet_code_; }
    const std::string& mesh_id() const { return mesh_id_; }
    // Origin of the sheet in minutes of arc.
    double origin_latitude() const { return origin_lat_; }
    double origin_longitude() const { return origin_lon_; }

    const BoundaryLine& line(int serial) const { return lines_[static_cast<std::size_t>(serial)]; }
    // Serials of the filled slots, ascending.
    const std::vector<int>& used_serials() const { return used_; }
    const std::vector<ShapePoint>& points() const { return points_; }
    const std::vector<BoundaryArea>& areas() const { return areas_; }
    const std::vector<BoundaryComponent>& components() const { return components_; }
    const std::vector<int>& serials() const { return serials_; }

    // Sheet coordinates (0 to 10000 across the sheet) to degrees.
    SheetFrame frame() const;  // the sheet being read
    ShapePoint to_degrees(int x, int y) const;

private:
    void clear_tables();
    void report(const std::string& message) {
        if (log) log(message);
    }
    void take_sheet_header(std::string_view line);
    bool body_next(std::string_view& line);
    void body_push_back();
    void read_line_record(std::string_view record);
    void read_area_record(std::string_view record, int layer_code, const BoundaryChoice& choice);

    BoundaryScale scale_;
    double sheet_h_;  // minutes
    double sheet_w_;
    std::array<BoundaryChoice, 2> choice_;
    bool output_sea_ = true;

    LineReader file_;
    std::string path_text_;
    std::string sheet_code_;
    std::string mesh_id_;
    double origin_lat_ = 0;
    double origin_lon_ = 0;
    int body_read_ = 0;

    std::vector<BoundaryLine> lines_;
    std::vector<int> used_;
    std::vector<ShapePoint> points_;
    std::vector<BoundaryArea> areas_;
    std::vector<BoundaryComponent> components_;
    std::vector<int> serials_;
};

}  // namespace grivlet
