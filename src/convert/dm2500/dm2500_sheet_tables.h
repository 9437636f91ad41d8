// One sheet's files read once for the layers that share them. The layers are
// planned first (plan): a file that several layers read gets one table. Then
// read() fills the tables of a sheet: the arc files, the node, point and
// polygon files (a polygon file only after its arc file was read whole), the
// attribute and connection files, and the attribute indexes; a file is read
// only when some layer will use it. Writing the records is the job's; nothing
// here writes an output or the log (each table keeps the log lines of its
// reading for the layers to write). A Dm2500SheetTables touches nothing
// shared: several, each with its own reader, may be read at once on
// different threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/dm2500/dm2500_layers.h"
#include "convert/dm2500/dm2500_reader.h"
#include "convert/dm2500/polygon_rings.h"

namespace grivlet {

// The lines of an attribute file by the ID of their arc or feature.
struct Dm2500AttributeIndex {
    // A line whose ID is not in the table (missing) or names a record of
    // another code; logged by the layers whose filter the code passes.
    struct Unmatched {
        int code = 0;
        int id = 0;
        bool missing = false;
    };
    // A line's count n and its values (in values), parsed once for every
    // layer and record that looks the line up.
    struct Line {
        int n = 0;
        std::uint32_t first = 0, count = 0;
    };
    Dm2500IdIndex lines;       // ID -> line number; of equal IDs the last line
    std::vector<Line> parsed;  // by line number
    std::vector<std::string_view> values;  // views into the text table's bytes
    std::vector<Unmatched> unmatched;

    // The count and values of the line of id; false (n 0, no values) when none.
    bool find(int id, int& n, SplitValues& out) const;
    void clear() {
        lines.clear();
        parsed.clear();
        values.clear();
        unmatched.clear();
    }
};

// The polygons of a polygon file as rings ready to write: assembled over the
// arc file read before and put in shapefile order and orientation, once for
// every layer that writes them (only those whose code some layer writes).
struct Dm2500PolygonShapes {
    struct Shape {
        PolygonRings::Result result = PolygonRings::Result::kUnclosed;  // not assembled
        ShapeHeader header;
        std::size_t first_point = 0;  // in points
        std::size_t first_part = 0;   // in part_starts
    };
    std::vector<Shape> shapes;  // by position in the feature table
    std::vector<ShapePoint> points;
    std::vector<int> part_starts;

    void clear() {
        shapes.clear();
        points.clear();
        part_starts.clear();
    }
};

// The tables a layer reads, as slots of Dm2500SheetTables (-1: none).
struct Dm2500Reads {
    int arcs = -1;
    int features = -1;
    int text = -1;   // attribute or connection file
    int index = -1;  // attribute index of text over arcs or features
};

class Dm2500SheetTables {
public:
    // The slots of layer def's files; files already planned keep their slot.
    Dm2500Reads plan(const Dm2500Layer& def);
    // Reads the planned files of sheet that some planned layer will use,
    // through reader.
    void read(const Dm2500Sheet& sheet, Dm2500Reader& reader);

    const Dm2500ArcTable& arcs(int slot) const { return arcs_[static_cast<std::size_t>(slot)].table; }
    const Dm2500FeatureTable& features(int slot) const { return features_[static_cast<std::size_t>(slot)].table; }
    const Dm2500TextTable& text(int slot) const { return texts_[static_cast<std::size_t>(slot)].table; }
    const Dm2500AttributeIndex& index(int slot) const { return indexes_[static_cast<std::size_t>(slot)].table; }
    // Of a polygon file's slot.
    const Dm2500PolygonShapes& shapes(int slot) const { return features_[static_cast<std::size_t>(slot)].shapes; }

    // Whether a layer's geometry files were read whole (each is read only
    // when the one before was).
    bool geometry_ok(const Dm2500Reads& reads) const;

private:
    struct ArcFile {
        std::string name;
        Dm2500ArcTable table;
    };
    struct FeatureFile {
        std::string name;
        char kind = 'N';       // 'N' nodes, 'P' points, 'A' polygons
        int arcs = -1;         // polygons: the arc file read before
        Dm2500FeatureTable table;
        std::vector<int> filters;     // polygons: the codes the layers write (0: every one)
        Dm2500PolygonShapes shapes;   // polygons
    };
    struct TextFile {
        std::string name;
        Dm2500TextTable table;
    };
    struct IndexSlot {
        int text = -1;
        bool on_arcs = false;  // over an arc table (else a feature table)
        int geometry = -1;
        Dm2500AttributeIndex table;
    };

    void build_index(IndexSlot& slot);
    void assemble(FeatureFile& f);

    std::vector<ArcFile> arcs_;
    std::vector<FeatureFile> features_;
    std::vector<TextFile> texts_;
    std::vector<IndexSlot> indexes_;
    std::vector<Dm2500Reads> planned_;
    PolygonRings rings_;
};

}  // namespace grivlet
