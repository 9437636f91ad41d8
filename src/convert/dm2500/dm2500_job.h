// The 1:2,500 spatial data framework, text edition: one folder per sheet with
// comma-separated record files (dm2500_reader.h), attribute files (.ATR) and
// connection files (.TIE), and an optional building image.
//
// Attribute file body: one line per record, a record letter, then
//   code "," ID "," n "," value 1 "," ... "," value n
// describing the arc, point or polygon of that ID. Connection file body:
//   arc ID "," start node ID "," end node ID
//
// Dm2500Job holds the run's sheet table, the reader's tables and the one
// ShapeWriter every layer reuses; its operations write the current sheet's
// tables into the set the layer has created. run_dm2500 is the whole run.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/dm2500/dm2500_reader.h"
#include "convert/dm2500/polygon_rings.h"
#include "job/error_log.h"
#include "job/work_job.h"
#include "platform/host.h"
#include "writers/shape_writer.h"

namespace grivlet {

inline constexpr int kDm2500Layers = 23;
inline constexpr int kDm2500ImageLayer = 23;  // 1-based, as in the dialog

struct Dm2500Request {
    std::vector<std::string> sheet_names;  // program text, in target-list order
    std::array<int, kDm2500Layers> layer_on{};
    std::array<std::string, kDm2500Layers> layer_names;  // output base names (path text)
    std::filesystem::path input_folder;
    std::filesystem::path output_folder;
    int zone = -1;
};

// The whole run in the run frame. False when the error log could not be created.
bool run_dm2500(const Dm2500Request& request, Host& host);

// A file of a sheet folder ("GYOUSEI/GYOUSEI.ARC"), found whatever its case;
// the path as built when there is none.
std::filesystem::path dm2500_file(const std::filesystem::path& folder, std::string_view relative);

class Dm2500Job {
public:
    Dm2500Job(Progress& progress, ErrorLog& log, std::filesystem::path output_folder);

    // The sheet table from each named sheet's GYOUSEI.ARC header, and the
    // writer's extent (the union of their boxes). A sheet without a readable
    // GYOUSEI.ARC is logged and left out.
    void load_sheet_table(const std::filesystem::path& input_folder, const std::vector<std::string>& names);
    const std::vector<Dm2500Sheet>& sheets() const { return sheets_; }

    ShapeWriter& writer() { return writer_; }
    Dm2500Reader& reader() { return reader_; }

    // Operations on the current sheet's tables, into the writer's open set.
    void write_plain_arcs(const Dm2500Sheet& sheet);
    void write_attributed_arcs(const Dm2500Sheet& sheet, const std::filesystem::path& attributes, int filter,
                               int reference_slot, int reference_code);
    void write_road_names(const Dm2500Sheet& sheet, const std::filesystem::path& attributes);
    void write_connections(const Dm2500Sheet& sheet, const std::filesystem::path& connections);
    void write_nodes(const Dm2500Sheet& sheet);
    void write_attributed_points(const Dm2500Sheet& sheet, const std::filesystem::path& attributes, int repeat);
    void write_attributed_polygons(const Dm2500Sheet& sheet, const std::filesystem::path& attributes, int filter,
                                   int repeat, int reference_slot, int reference_code);

    // Layer n (1..22) of the dialog into output folder / name; zone for close.
    void run_layer(int layer, const std::string& name, int zone);
    // Layer 23: every sheet's building image and the catalogue table.
    void write_building_images();

private:
    enum class Kind { kLine, kPoint, kPolygon };
    // First pass over an attribute file: the offset of each record's line.
    bool index_attributes(const std::filesystem::path& path, Kind kind, int filter);
    // Second pass: the line of id (false: none); code, ID, n and value list.
    bool fetch(int id, int& n, std::string_view& values);
    // Slots first.. of the writer: the next value for each of the n values,
    // empty beyond them.
    void fill_slots(int first, int n, ValueList& values);
    // The next group of repeat values into the last slots; false when no
    // further record is due.
    bool next_group(int& consumed, int n, int repeat, ValueList& values);
    void resolve_reference(std::string& slot, const std::string& path_text, int code, int id, int reference_code);
    void read_and_write(int layer, const Dm2500Sheet& sheet);

    Progress& progress_;
    ErrorLog& log_;
    std::filesystem::path output_folder_;
    std::vector<Dm2500Sheet> sheets_;
    Dm2500Reader reader_;
    ShapeWriter writer_;
    LineReader attr_;
    Dm2500IdIndex attribute_index_;
    PolygonRings rings_;
};

}  // namespace grivlet
