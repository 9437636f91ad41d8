// Digital Map 2500 geometry files of one sheet into tables: arcs (.ARC) with
// their points, and nodes (.NOD), points (.PNT) or polygons (.PGN) with the
// polygons' signed arc references. Bodies (after the header line):
//   .ARC  "L" code "," tag "," ID "," n, then n lines "northing,easting"
//   .NOD  ID "," tag ["," k] "," northing "," easting (k in the extended
//         layout, followed by k lines that are skipped)
//   .PNT  "P" code "," ID "," northing "," easting
//   .PGN  "A" code "," ID "," n "," northing "," easting (representative
//         point), then n lines of one signed arc ID each (negative: the arc
//         is travelled from its last point to its first)
// Records are numbered 1, 2, 3 ... in reading order by counters that the
// layer resets; outputs carry these running numbers, not the file's IDs.
// IDs are looked up as whole numbers.
//
// Every problem is one line of the error log. A reader returns true when at
// least one record was read; its report flag decides whether a missing file,
// a zero record count or an empty result is logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "convert/common/line_reader.h"
#include "convert/dm2500/dm2500_format.h"
#include "job/error_log.h"
#include "writers/shape_writer.h"

namespace grivlet {

// One sheet of the run, from its GYOUSEI.ARC header.
struct Dm2500Sheet {
    std::string name;  // sub-folder name (program text)
    std::filesystem::path folder;
    int datum = 0;
    int zone = 0;
    double box[4] = {0, 0, 0, 0};  // east min, north min, east max, north max
    double origin_east = 0, origin_north = 0;
};

// ID -> table position (or file offset). Filled in any order, sorted once by
// finish(); of equal IDs the one added last is found.
class Dm2500IdIndex {
public:
    void clear() { entries_.clear(); }
    void add(int id, std::int64_t value) { entries_.emplace_back(id, value); }
    void finish();
    // The value of id; -1 when id is not in the index.
    std::int64_t find(int id) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<std::pair<int, std::int64_t>> entries_;
};

struct ArcRecord {
    char label[6] = {};  // "L" + four-digit code
    int code = 0;
    int id = 0;
    int number = 0;  // running number
    int tag = 0;
    int first = 0;   // in the point pool
    int count = 0;
};

struct FeatureRecord {
    char label[6] = {};  // "P"/"A" + code; nodes: empty
    int code = 0;
    int id = 0;
    int number = 0;
    int tag = 0;    // nodes
    int extra = 0;  // nodes: k
    double x = 0, y = 0;
    int ref_first = 0;  // polygons: in the reference pool
    int ref_count = 0;
};

// Capacities of one file's tables.
struct Dm2500Limits {
    static constexpr std::size_t kArcs = 30000;
    static constexpr std::size_t kArcPoints = 40000;
    static constexpr std::size_t kFeatures = 8000;
    static constexpr std::size_t kReferences = 30000;
};

class Dm2500Reader {
public:
    explicit Dm2500Reader(ErrorLog& log);

    bool read_arc_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, bool report);
    bool read_node_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, bool report);
    bool read_point_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, bool report);
    bool read_polygon_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, bool report);

    // Running counters: 0 when a layer starts.
    void reset_counters() { arc_counter_ = feature_counter_ = 0; }
    // The ID indexes of the arc and feature tables (before each sheet).
    void reset_indexes();

    const std::vector<ArcRecord>& arcs() const { return arcs_; }
    const std::vector<ShapePoint>& arc_points() const { return arc_points_; }
    const std::vector<FeatureRecord>& features() const { return features_; }
    const std::vector<int>& references() const { return references_; }
    // Position in arcs() / features() of an ID; -1 when absent.
    int arc_position(int id) const { return static_cast<int>(arc_index_.find(id)); }
    int feature_position(int id) const { return static_cast<int>(feature_index_.find(id)); }
    // Whether the last header read had the extended layout.
    bool extended() const { return extended_; }

    ErrorLog& log() { return log_; }
    // Reads and parses the header line of an open reader (false: no line).
    bool read_header(LineReader& in, Dm2500Header& header);

private:
    void clear_features();
    // Opens path and reads its header: false when it cannot be opened (logged
    // with report) or declares no records (zero_message logged with report).
    bool begin_file(const std::filesystem::path& path, bool report, const std::string* zero_message,
                    std::string& path_text, int& records);
    // The next record line: false, logged, at the end of the file or when it
    // does not start with letter ('\0': no letter).
    bool next_record(const std::string& path_text, char letter, const std::string& stopped_at,
                     std::string_view& line);
    void problem(const std::string& path_text, const std::string& suffix);

    ErrorLog& log_;
    LineReader in_;
    std::vector<ArcRecord> arcs_;
    std::vector<ShapePoint> arc_points_;
    std::vector<FeatureRecord> features_;
    std::vector<int> references_;
    Dm2500IdIndex arc_index_, feature_index_;
    int arc_counter_ = 0;
    int feature_counter_ = 0;
    bool extended_ = false;
};

// A record line's label: its first five bytes (fewer when the line is shorter).
void copy_label(char (&label)[6], std::string_view line);

}  // namespace grivlet
