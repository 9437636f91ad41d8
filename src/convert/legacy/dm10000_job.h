// Digital Map 10000 (general): one text file per map sheet of fixed-column
// records. A sheet header (four lines: "M" line, origin and upper corner, an
// unused line, the first layer header), then per layer an "H" header followed
// by its element records: "E2" lines (with coordinate lines of up to six
// points each), "E5" points and "E7" annotations (with one attribute line).
// Body coordinates are relative to the sheet origin.
//
// Dm10000Job reads the layers of one file into its tables; read_dm10000_sheet
// keeps every layer of a sheet (on a worker thread when sheets are read in
// parallel) and the write functions put a layer into the eight output sets;
// run_dm10000 is the whole run inside the run frame.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/common/line_reader.h"
#include "convert/common/sheet_notes.h"
#include "job/log_sink.h"
#include "job/work_job.h"
#include "platform/host.h"
#include "writers/shape_writer.h"

namespace grivlet {

// One listed file.
struct Dm10000Sheet {
    std::string code;  // (2, 7) of the "M" line, blanks trimmed
    std::string name;  // (10, 20), trailing blanks trimmed
    std::filesystem::path path;
    double box[4] = {0, 0, 0, 0};  // east min, north min, east max, north max
    int zone = 0;                  // (75, 2) of line 2
};

// Number of output sets and their order (dialog order).
inline constexpr int kDm10000Sets = 8;

struct Dm10000Line {
    int layer = 0;
    int code = 0;
    int declared_points = 0;  // (27, 4)
    int coordinate_lines = 0;  // (31, 4)
    std::size_t first = 0;     // start in the point pool
    int count = 0;             // points read
};

struct Dm10000Element {
    int layer = 0;
    int code = 0;
    long long value = 0;  // (49, 7): the elevation in millimetres for reference points
    int vertical = 0;     // attribute line (0, 1)
    int angle = 0;        // (1, 7)
    int height = 0;       // (8, 5)
    int width = 0;        // (13, 5)
    std::string text;     // (20, 64)
    double x = 0, y = 0;
};

// One layer as read, with the boxes of its lines.
struct Dm10000Layer {
    int code = 0;
    std::string sheet_code;
    std::vector<Dm10000Line> lines;
    std::vector<ShapeHeader> line_headers;
    std::vector<ShapePoint> points;
    std::vector<Dm10000Element> elements;
};

class Dm10000Job {
public:
    Dm10000Job(Progress& progress, LogSink& log) : progress_(progress), log_(log) {}

    // Opens a sheet file for read_general_layer.
    bool open_file(const std::filesystem::path& path);
    void close_file() { reader_.close(); }

    // Reads the next layer into the tables: 0 at the end of the file or after a
    // header error, else the layer code of the layer just read.
    int read_general_layer();

    const std::vector<Dm10000Line>& lines() const { return lines_; }
    const std::vector<ShapePoint>& points() const { return points_; }
    const std::vector<Dm10000Element>& elements() const { return elements_; }
    const std::string& sheet_code() const { return sheet_code_; }
    const std::string& sheet_name() const { return sheet_name_; }

    // The tables of the layer just read (code: its layer code), moved out.
    Dm10000Layer take_layer(int code);

private:
    void log_problem(const char* suffix);
    void advance_read();

    Progress& progress_;
    LogSink& log_;
    LineReader reader_;
    std::string path_text_;
    std::string sheet_code_, sheet_name_;
    double origin_north_ = 0, origin_east_ = 0;
    std::int64_t advanced_ = 0;  // bytes consumed at the last advance
    std::vector<Dm10000Line> lines_;
    std::vector<ShapePoint> points_;
    std::vector<Dm10000Element> elements_;
    std::string progress_text_;
};

// Every layer of one sheet file, read with what the reading said (the file
// that cannot be opened included).
struct Dm10000SheetRead {
    SheetNotes notes;
    std::vector<Dm10000Layer> layers;
};
Dm10000SheetRead read_dm10000_sheet(const std::filesystem::path& path);

// Writes a layer into one open set.
void write_dm10000_lines(const Dm10000Layer& layer, ShapeWriter& set);
void write_dm10000_points(const Dm10000Layer& layer, ShapeWriter& set);

// The whole run (run frame included). on / names per output set in dialog
// order; zone -1: no projection files. False when the error log could not be
// created.
bool run_dm10000(const std::vector<Dm10000Sheet>& sheets, const std::array<int, kDm10000Sets>& on,
                 const std::array<std::string, kDm10000Sets>& names,
                 const std::filesystem::path& output_folder, int zone, Host& host);

// Fixed-column fields: (offset, length), clipped to the line.
std::string_view dm10000_field(std::string_view line, std::size_t offset, std::size_t length);
// A whole number (field_number) / a real of a field (leading blanks allowed; no number: 0).
long long dm10000_int(std::string_view field);
double dm10000_real(std::string_view field);
// The coordinate pair of seven-column fields at offset (north) and offset + 7
// (east), each read as dm10000_real reads it: {east, north}.
ShapePoint dm10000_pair(std::string_view line, std::size_t offset);

}  // namespace grivlet
