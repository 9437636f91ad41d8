// Edition 1 of the 1:5,000 land use map: areas lu:LUSurface under
// "/lu:GI/Dataset", each holding its surface inline in the short JPGIS encoding
// (element names without class qualification):
//   <lu:LUSurface id="…">
//     <geometry> <jps:patch> <jps:GM_Polygon> <jps:boundary>
//         <jps:exterior> <jps:generator idref="c1"/> … </jps:exterior>
//         <jps:interior> … </jps:interior> …
//     <value> <LUName>…</LUName> … </value>
// The curves and points the generators name are children of the dataset
// element (jps:GM_Curve, jps:GM_Point). Every patch is one polygon record with
// the feature's ID and LUNAME.
#pragma once

#include <string>
#include <vector>

#include "convert/xml/jpgis_referables.h"
#include "convert/common/shape_batch.h"
#include "job/log_sink.h"
#include "job/work_job.h"
#include "platform/xml_access.h"
#include "writers/shape_writer.h"

namespace grivlet {

// The geometry paths of the short encoding.
xml::GeometryPaths short_geometry_paths();

// Defines the fields ID text(48), LUNAME text(100) on set.
void define_land_use_surface_fields(ShapeWriter& set);

class LandUseSurfaces {
public:
    // The dataset element of a loaded document (null: the file holds none).
    static XmlNode dataset_of(const XmlDocument& doc);

    // Converts the areas under dataset into set (progress as every layer of
    // the XML editions; output_name: the layer's display name). A feature
    // without geometry, and a patch without exterior or whose generator names
    // no curve, are skipped with a line in log naming file_text and the id.
    void convert(XmlNode dataset, const std::string& file_text, const std::string& output_name,
                 ShapeBatch& set, LogSink& log, Progress& progress);

private:
    // Appends the ring of the generators under boundary; false when one has no
    // idref or names no curve.
    bool append_ring(XmlNode boundary, xml::Missing& missing);
    bool assemble(XmlNode patch, xml::Missing& missing);

    xml::Referables referables_;
    std::vector<XmlNode> elements_, features_, patches_, generators_;
    std::vector<ShapePoint> points_;
    std::vector<int> starts_;
};

}  // namespace grivlet
