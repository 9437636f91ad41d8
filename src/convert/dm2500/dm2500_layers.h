// The 23 layers of the 1:2,500 data set, in dialog order: what each reads,
// which operation writes it, and its fields.
#pragma once

#include <vector>

namespace grivlet {

struct Dm2500Field {
    const char* name;
    char type;  // 'C' or 'N'
    int width;
    int decimals;
};

enum class Dm2500Op {
    kPlainArcs,           // write_plain_arcs
    kAttributedArcs,      // write_attributed_arcs
    kNodes,               // write_nodes
    kConnections,         // write_connections (table only)
    kAttributedPoints,    // write_attributed_points
    kAttributedPolygons,  // write_attributed_polygons
    kRoadNames,           // write_road_names (table only)
    kImages,              // write_building_images
};

struct Dm2500Layer {
    const char* label;  // status text = label + "を処理中です。"
    int shape_type;     // 1 point, 3 polyline, 5 polygon, 0 table only
    std::vector<Dm2500Field> fields;
    // Geometry files read in order, each only when the one before gave records
    // (.ARC, .NOD, .PNT or .PGN by their extension).
    std::vector<const char*> files;
    bool report;  // the files are read with the report flag
    Dm2500Op op;
    const char* attributes = nullptr;  // .ATR or .TIE file
    int filter = 0;                    // label code; 0 every record
    int repeat = 0;                    // repeat width
    int reference_slot = -1;
    int reference_code = 0;
    int second_filter = 0;  // a second pass with this filter into the same set (0: none)
};

// Layer n (1-based) of the dialog.
const Dm2500Layer& dm2500_layer(int n);
// The names table of layer 1 ("road" + "name"), written after the lines.
const Dm2500Layer& dm2500_road_name_layer();

}  // namespace grivlet
