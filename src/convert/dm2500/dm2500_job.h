// The 1:2,500 spatial data framework, text edition: one folder per sheet with
// comma-separated record files (dm2500_reader.h), attribute files (.ATR) and
// connection files (.TIE), and an optional building image.
//
// Attribute file body: one line per record, a record letter, then
//   code "," ID "," n "," value 1 "," ... "," value n
// describing the arc, point or polygon of that ID. Connection file body:
//   arc ID "," start node ID "," end node ID
//
// Dm2500Job holds the run's sheet table and an output set per layer; the
// tables of a sheet folder are read on worker threads (once for every layer
// reading them) and its operations write the tables of the folder in turn
// into a layer's set. run_dm2500 is the whole run.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "convert/dm2500/dm2500_reader.h"
#include "convert/dm2500/dm2500_sheet_tables.h"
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
    ~Dm2500Job();

    // The sheet table from each named sheet's GYOUSEI.ARC header, and the
    // writers' extent (the union of their boxes). A sheet without a readable
    // GYOUSEI.ARC is logged and left out.
    void load_sheet_table(const std::filesystem::path& input_folder, const std::vector<std::string>& names);
    const std::vector<Dm2500Sheet>& sheets() const { return sheets_; }

    // The record layers (1..22) that are on, into output folder / their
    // names; zone for the .prj. Sheet by sheet and, within a sheet, folder by
    // folder (the layers reading the files of one folder form a group): each
    // file is read once for all layers of its group, on as many threads as
    // the run's jobs, then every layer of the group writes its records into
    // its own set on this thread, in order. Each set, and the log, gets what
    // running the layers one after another would give; the progress steps
    // come sheet by sheet.
    void run_layers(const std::array<int, kDm2500Layers>& layer_on,
                    const std::array<std::string, kDm2500Layers>& names, int zone);
    // Layer 23: every sheet's building image and the catalogue table.
    void write_building_images();

private:
    struct Output;  // one output set of a layer, with its part of the log
    enum class Kind { kLine, kPoint, kPolygon };
    // Outputs next to each other whose files lie in one sheet folder: they
    // share tables, and no other group reads their files.
    struct Group {
        std::size_t first = 0, end = 0;  // in outputs_
    };

    void add_output(const Dm2500Layer& def, int step, const std::filesystem::path& base);
    // The groups of the created outputs and the slots each output reads.
    void plan_groups();
    // Tables planned for g's layers.
    std::unique_ptr<Dm2500SheetTables> new_tables(const Group& g) const;
    // The files of g's layers in sheet; on a worker thread (the readers, one
    // per thread at a time, are kept for the next group).
    std::unique_ptr<Dm2500SheetTables> read_group(const Dm2500Sheet& sheet, const Group& g);
    void write_sheet(Output& o, const Dm2500Sheet& sheet);

    // Operations on the tables being written (the output's), into its set.
    void write_plain_arcs(Output& o, const Dm2500Sheet& sheet);
    void write_attributed_arcs(Output& o, const Dm2500Sheet& sheet, int filter);
    void write_road_names(Output& o, const Dm2500Sheet& sheet);
    void write_connections(Output& o, const Dm2500Sheet& sheet);
    void write_nodes(Output& o, const Dm2500Sheet& sheet);
    void write_attributed_points(Output& o, const Dm2500Sheet& sheet);
    void write_attributed_polygons(Output& o, const Dm2500Sheet& sheet);

    // The attribute file's log lines for a layer of kind and filter; false
    // when the file could not be opened (the layer writes nothing then).
    bool check_attributes(Output& o, Kind kind, int filter);
    // Slots first.. of the writer: the next value for each of the n values,
    // empty beyond them.
    static void fill_slots(ShapeWriter& w, int first, int n, SplitValues& values);
    // The next group of repeat values into the last slots; false when no
    // further record is due.
    static bool next_group(ShapeWriter& w, int& consumed, int n, int repeat, SplitValues& values);
    void resolve_reference(Output& o, std::string& slot, int code, int id) const;

    Progress& progress_;
    ErrorLog& log_;
    std::filesystem::path output_folder_;
    std::vector<Dm2500Sheet> sheets_;
    double extent_[4] = {0, 0, 0, 0};
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<Group> groups_;
    std::mutex spare_mutex_;                     // for spare_readers_
    std::vector<std::unique_ptr<Dm2500Reader>> spare_readers_;
};

}  // namespace grivlet
