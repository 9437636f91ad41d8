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
// Records are numbered 1, 2, 3 ... in reading order; outputs carry running
// numbers (per layer, over its sheets), not the file's IDs. IDs are looked up
// as whole numbers.
//
// Every problem is one line of the error log. A file is ok when at least one
// record was read and nothing stopped it; the report flag of a layer decides
// whether a missing file, a zero record count or an empty result is logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "convert/common/line_reader.h"
#include "convert/dm2500/dm2500_format.h"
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

// ID -> table position (or line number). Filled in any order, sorted once by
// finish(); of equal IDs the one added last is found. IDs that lie close
// together (as the files number them: 1, 2, 3 ...) also get a table indexed
// by ID - first ID, so that a lookup is one step instead of a search.
class Dm2500IdIndex {
public:
    void clear() {
        entries_.clear();
        direct_.clear();
    }
    // value: a table position or line number (not negative).
    void add(int id, int value) { entries_.emplace_back(id, value); }
    void finish();
    // The value of id; -1 when id is not in the index.
    std::int64_t find(int id) const {
        if (!direct_.empty()) {
            const std::int64_t k = static_cast<std::int64_t>(id) - first_;
            return k >= 0 && k < static_cast<std::int64_t>(direct_.size()) ? direct_[static_cast<std::size_t>(k)] : -1;
        }
        return search(id);
    }

private:
    std::int64_t search(int id) const;

    std::vector<std::pair<int, int>> entries_;  // sorted by finish(); given up when direct_ is made
    std::vector<int> direct_;  // value by ID - first_ (-1: none); empty when the IDs lie far apart
    std::int64_t first_ = 0;
};

struct ArcRecord {
    char label[6] = {};  // "L" + four-digit code (copy_label)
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

// The log lines of reading one file, kept with the tables so that every
// layer reading the file can write them into its own part of the log. A
// line marked reported_only is written only by layers that read with the
// report flag.
class Dm2500Problems {
public:
    void clear() { used_ = 0; }
    void add(bool reported_only, const std::string& text);
    void addf(bool reported_only, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A line for every reader (as ErrorLog::log).
    void log(const std::string& text) { add(false, text); }
    // Each line for a reader with report (or without), in order.
    template <class Log>
    void replay(bool report, Log& log) const {
        for (std::size_t i = 0; i < used_; ++i)
            if (report || !lines_[i].reported_only) log.log(lines_[i].text);
    }
    std::size_t size() const { return used_; }

private:
    struct Line {
        bool reported_only = false;
        std::string text;
    };
    std::vector<Line> lines_;  // lines past used_ keep their storage for the next file
    std::size_t used_ = 0;
};

// The record lines of an attribute (.ATR) or connection (.TIE) file, as read.
struct Dm2500TextTable {
    std::string path_text;
    bool opened = false;
    bool complete = false;  // every record the header declares is there

    std::size_t size() const { return lines_.size(); }
    std::string_view line(std::size_t i) const {
        return std::string_view(bytes_).substr(lines_[i].first, lines_[i].second);
    }
    void clear();
    void add(std::string_view line);

private:
    std::string bytes_;
    std::vector<std::pair<std::size_t, std::size_t>> lines_;  // offset, length in bytes_
};

// An arc file's records and the pool of their points.
struct Dm2500ArcTable {
    std::vector<ArcRecord> arcs;
    std::vector<ShapePoint> points;
    Dm2500IdIndex index;
    Dm2500Problems problems;
    bool ok = false;   // at least one record, read to the end
    int numbered = 0;  // running numbers given out (1..numbered), failed records too

    // Position in arcs of an ID; -1 when absent.
    int position(int id) const { return static_cast<int>(index.find(id)); }
    void clear();
};

// A node, point or polygon file's records (polygons: with the pool of their
// arc references).
struct Dm2500FeatureTable {
    std::vector<FeatureRecord> features;
    std::vector<int> references;
    Dm2500IdIndex index;
    Dm2500Problems problems;
    bool ok = false;
    bool extended = false;  // the header had the extended layout
    int numbered = 0;

    int position(int id) const { return static_cast<int>(index.find(id)); }
    void clear();
};

// Reads one file into its table. Records are numbered from 1 within the
// file; a layer adds the numbers of the sheets before (running numbers per
// layer). True when the table is ok.
class Dm2500Reader {
public:
    Dm2500Reader();

    bool read_arc_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, Dm2500ArcTable& out);
    bool read_node_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, Dm2500FeatureTable& out);
    bool read_point_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, Dm2500FeatureTable& out);
    // arcs: the table of the arc file read before (references are checked in it).
    bool read_polygon_file(const Dm2500Sheet& sheet, const std::filesystem::path& path, const Dm2500ArcTable& arcs,
                           Dm2500FeatureTable& out);

    // The record lines of an attribute or connection file (out.opened false
    // when it cannot be opened).
    void read_text_file(const std::filesystem::path& path, Dm2500TextTable& out);

    // Reads and parses the header line of an open reader (false: no line).
    static bool read_header(LineReader& in, Dm2500Header& header);

private:
    // Opens path and reads its header: false when it cannot be opened or
    // declares no records (zero_message noted then, when given).
    bool begin_file(const std::filesystem::path& path, Dm2500Problems& problems, const std::string* zero_message,
                    int& records, bool& extended);
    // The next record line: false, noted, at the end of the file or when it
    // does not start with letter ('\0': no letter).
    bool next_record(Dm2500Problems& problems, char letter, const std::string& stopped_at, std::string_view& line);
    // A point or polygon record line: label, code, ID, the count n (polygons)
    // and the point; the record gets the next running number.
    void read_feature_line(const Dm2500Sheet& sheet, std::string_view line, bool counted, FeatureRecord& out,
                           int& n, int& counter);

    LineReader in_;
    std::string path_text_;
};

// A record line's label: its first five bytes (fewer when the line is
// shorter, or when the fifth is the first half of a double-byte character).
void copy_label(char (&label)[6], std::string_view line);

}  // namespace grivlet
