// Edition 2 of the 1:25,000 land condition map: a GML coverage
//   /lc:Dataset/lc:LandformClassCoverage
//     gml:domainSet/gml:MultiSurface/gml:surfaceMember/gml:Polygon gml:id="…"
//       gml:exterior, gml:interior …: gml:LinearRing/gml:posList, one
//       "latitude longitude" per line
//     gml:rangeSet/gml:DataBlock/gml:tupleList, one tuple per polygon:
//       id,name,major class,middle class,minor class,land condition code
// Each tuple becomes one polygon record of the area set: ID, ZNAME (the
// sheet's map name), NAME, CODE1, CODE2, CODE3, CODE.
#pragma once

#include <string>
#include <vector>

#include "convert/common/shape_batch.h"
#include "job/log_sink.h"
#include "job/work_job.h"
#include "platform/xml_access.h"
#include "writers/shape_writer.h"

namespace grivlet {

// Defines the fields of the edition 2 area set on set.
void define_coverage_area_fields(ShapeWriter& set);

class LandConditionCoverage {
public:
    // The coverage element of a loaded document (null: the file holds none).
    static XmlNode coverage_of(const XmlDocument& doc);

    // The first tuple list of a coverage (null: none).
    static XmlNode tuple_list_of(XmlNode coverage);

    // Converts the tuples of tuple_list into set, their polygons from coverage. file_text: the
    // file's path as program text (log lines); map_name: the sheet's map name;
    // output_name: the layer's display name (progress texts). A tuple that
    // names no polygon, and a polygon without exterior or with a ring without
    // positions, are skipped with a line in log (xml::skipped_feature_text,
    // the tuple's identifier as the feature's).
    void convert(XmlNode coverage, XmlNode tuple_list, const std::string& file_text, const std::string& map_name,
                 const std::string& output_name, ShapeBatch& set, LogSink& log, Progress& progress);

private:
    // Rings of polygon into points_ / starts_; null, or why it has none to
    // write (UTF-8: no exterior, a ring without position list or positions).
    const char* read_rings(XmlNode polygon);

    std::vector<XmlNode> polygons_, rings_;
    IdIndex index_;
    std::vector<std::string_view> tuples_, values_;
    std::vector<XmlPosition> positions_;
    std::vector<ShapePoint> points_;
    std::vector<int> starts_;
};

}  // namespace grivlet
