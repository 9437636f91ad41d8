// The group reader of a DM file: the sheet header, then one group of element
// records after another. Elements are handed to a sink as they are read; a
// sink that writes them at once keeps the memory flat however large a group is.
//
// Element records (positions from 1) and the lines that follow them:
//   1 面, 2 線  3-4 layer, 5-6 code, 21 dimension flag, 27 line flag (線),
//              28-31 point count, 32-35 coordinate line count, 50-56 value;
//              the coordinate lines
//   5 点        3-4 layer, 5-6 code, 21 dimension flag, 36-42 X, 43-49 Y, 50-56 value;
//              with a dimension flag other than "0": one line X, Y, height
//   6 方向      3-4 layer, 5-6 code, 21 dimension flag, 50-56 value;
//              one coordinate line: the point and its direction point
//   7 注記      3-4 layer, 5-6 code, 24 JIS flag, 36-42 X, 43-49 Y;
//              one attribute line: 1 vertical, 2-8 angle, 9-13 size,
//              14-18 thickness, 19-20 line size, 21-84 text
// Coordinate lines hold points from position 1: 14 characters (X, Y) each,
// 6 to a line, or 21 (X, Y, height) and 4 to a line with dimension flag "3".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/dm/dm_format.h"
#include "convert/dm/dm_lines.h"
#include "job/log_sink.h"
#include "job/work_job.h"
#include "writers/shape_writer.h"

namespace grivlet::dm {

struct LineElement {  // 面 (type 1) or 線 (type 2)
    int type = 0;
    int layer = 0, code = 0, line_flag = 0, value = 0;
    const std::vector<ShapePoint>* points = nullptr;  // x easting, y northing
};

struct PointElement {  // 点
    int layer = 0, code = 0, value = 0;
    double x = 0, y = 0, height = 0;
};

struct DirectionElement {  // 方向
    int layer = 0, code = 0, value = 0;
    double x = 0, y = 0;
    double direction = 0, angle = 0;
};

struct AnnotationElement {  // 注記
    int layer = 0, code = 0;
    int vertical = 0, angle = 0, size = 0, thickness = 0, line_size = 0;
    std::string text;  // Shift_JIS, trailing blanks removed
    double x = 0, y = 0;
};

class ElementSink {
public:
    virtual ~ElementSink() = default;
    // A group header was read; its elements follow.
    virtual void begin_group(int /*layer*/) {}
    virtual void line(const LineElement&) {}
    virtual void point(const PointElement&) {}
    virtual void direction(const DirectionElement&) {}
    virtual void annotation(const AnnotationElement&) {}
};

// Angle of the direction from (x1, y1) to (x2, y2): mathematical angle in
// degrees (0 east, 90 north) and the direction measured clockwise from north.
void direction_angles(double x1, double y1, double x2, double y2, double& angle, double& direction);

// A log text with its one "%s" standing for the file's path.
std::string with_path(const std::string& format, const std::string& path_text);

class GroupReader {
public:
    static constexpr const char* kProgressItem = "シェープファイルに変換中・・・";

    // path_text: the file's path as program text, for the log. progress may be
    // null (no progress reports).
    GroupReader(LineReader& in, std::string path_text, LogSink& log, Progress* progress);

    // Reads the next group and hands its elements to sink as they are read.
    // Returns false when the file has no further group (end of file, or a
    // header error, which is logged); layer is then left alone.
    bool next_group(ElementSink& sink, int& layer);

    // A part of a file read on its own (several parts of one file read at
    // once): next_group finds no group that begins at or past byte `end`
    // (a group begun before it is read whole) and then says reached_end().
    void set_end(std::uint64_t end) { end_ = end; }
    bool reached_end() const { return reached_end_; }

    // What the groups are read with: the sheet header in effect.
    struct State {
        DmHeader header;
        double scale = 1;
        Axis x_axis{1, 0};
        Axis y_axis{1, 0};
    };
    State state() const { return {header_, scale_, x_axis_, y_axis_}; }
    // Reading goes on (from wherever the line reader stands) with the state
    // that reading the file up to there left.
    void resume(const State& state);
    // Reads from the start of the file up to the header line of its first
    // group, as next_group does, without reading the group and without
    // logging; false where next_group would find no group. The line reader
    // then stands at that header line.
    bool read_to_first_group();
    // Sheet headers ("M" records) read so far.
    int headers_read() const { return headers_read_; }

    const DmHeader& header() const { return header_; }
    // Byte position up to which progress has been reported.
    std::uint64_t reported() const { return reported_; }

private:
    bool read_header(std::string_view first);
    // The next line that can begin a group (or a sheet header); false at the
    // end of the file or of the part set by set_end.
    bool next_group_start(std::string_view& line);
    void read_line_element(std::string_view rec, ElementSink& sink);
    void read_point(std::string_view rec, ElementSink& sink);
    void read_direction(std::string_view rec, ElementSink& sink);
    void read_annotation(std::string_view rec, ElementSink& sink);
    void report_progress();
    void log(const std::string& format);
    double to_x(std::string_view y_field) const;  // easting from a Y field
    double to_y(std::string_view x_field) const;  // northing from an X field

    LineReader& in_;
    std::string path_;
    LogSink& log_;
    Progress* progress_;
    DmHeader header_;
    double scale_ = 1;
    Axis x_axis_{1, 0};  // easting: Y fields and the corner's Y
    Axis y_axis_{1, 0};  // northing: X fields and the corner's X
    std::vector<ShapePoint> points_;
    std::uint64_t reported_ = 0;
    std::string item_text_;
    std::uint64_t end_ = UINT64_MAX;
    bool reached_end_ = false;
    bool quiet_ = false;  // read_to_first_group: nothing is logged
    int headers_read_ = 0;
};

}  // namespace grivlet::dm
