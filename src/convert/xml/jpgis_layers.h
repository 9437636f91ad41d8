// Layer tables of the JPGIS feature conversion: one constant table per data
// set, one row per output set. Names and paths are UTF-8, as in the documents;
// output names are converted to program text where they are shown.
#pragma once

#include <string_view>
#include <vector>

namespace grivlet::xml {

// One attribute field of a layer, in output order.
struct FieldDef {
    // Path of the feature's child element holding the value. The first field of
    // every layer is the feature's `id` attribute and has no path.
    std::string_view xml_name;
    // 0: the value is the element's text; 1: its `idref` attribute.
    int reference = 0;
    // Two characters: a reference value is written only when it begins with
    // them (the first such child that carries them gives the value).
    std::string_view code;
    std::string_view dbf_name;  // at most 10 bytes
    char type = 'C';            // 'C' or 'N'
    int width = 0;
    int decimals = 0;
};

// Shape kinds of the output.
enum LayerKind : int { kTableOnly = 0, kPoints = 1, kLines = 3, kPolygons = 5 };

// Where a polygon layer finds its surface and its field values.
enum class SurfaceForm {
    kLabel,     // the surface is the reference in the geometry label's `idref`;
                // fields from the feature's children
    kCoverage,  // a coverage element: the surface is the reference in
                // "jps:CV_GeometryValuePair.geometry", the field values come
                // from the record named by "jps:CV_GeometryValuePair.value"
};

struct LayerDef {
    std::string_view element_path;    // under the dataset element; one or more steps
    std::string_view geometry_label;  // the feature's child carrying its geometry ("線", "面", "代表点")
    int kind = kTableOnly;            // LayerKind; other values convert nothing
    std::string_view output_name;     // display name for progress texts (UTF-8)
    std::vector<FieldDef> fields;     // 1 to 16; fields[0] is the ID field
    SurfaceForm surface_form = SurfaceForm::kLabel;
};

}  // namespace grivlet::xml
