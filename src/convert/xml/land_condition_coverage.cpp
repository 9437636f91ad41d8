/*
 * Turns a coverage element into polygon records by joining its two halves: the polygons of the
 * domain set, indexed by `gml:id`, and the tuples of the range set, whose first value names a
 * polygon. The tuples lead, so records come out in tuple order, a polygon named twice is written
 * twice, and one that no tuple names is not written. read_rings leaves the current polygon in
 * points_ and starts_, which convert then hands to the record writer.
 */
#include "convert/xml/land_condition_coverage.h"

#include "convert/xml/feature_progress.h"
#include "convert/xml/jpgis_driver.h"
#include "convert/xml/polygon_record.h"
#include "convert/xml/tuple_list.h"
#include "platform/cp932.h"

namespace grivlet {

namespace {

// Values of a tuple, in field order after ZNAME: NAME, CODE1, CODE2, CODE3, CODE.
constexpr int kTupleFields = 5;

}  // namespace

// convert fills the fields by position, so this order is binding: 0 is the tuple's identifier, 1
// the map name, and 2 to 6 the remaining tuple values.
void define_coverage_area_fields(ShapeWriter& set) {
    set.clear_fields(7);
    set.define_field("ID", 'C', 48, 0);
    set.define_field("ZNAME", 'C', 24, 0);
    set.define_field("NAME", 'C', 50, 0);
    set.define_field("CODE1", 'C', 4, 0);
    set.define_field("CODE2", 'C', 4, 0);
    set.define_field("CODE3", 'C', 4, 0);
    set.define_field("CODE", 'C', 8, 0);
}

XmlNode LandConditionCoverage::coverage_of(const XmlDocument& doc) {
    return select_one(doc, "/lc:Dataset/lc:LandformClassCoverage");
}

// Returns nullptr on success, otherwise the reason for the log line. After a failure points_ and
// starts_ may hold the rings read so far, and the next call clears them.
const char* LandConditionCoverage::read_rings(XmlNode polygon) {
    points_.clear();
    starts_.clear();
    rings_.clear();
    const XmlNode exterior = select_one(polygon, "gml:exterior");
    if (!exterior) return "面に外周がありません";
    rings_.push_back(exterior);
    // Added behind the exterior already in rings_, which therefore stays the first part of the
    // record.
    select_all(polygon, "gml:interior", rings_);
    for (const XmlNode ring : rings_) {
        const XmlNode list = select_one(ring, "gml:LinearRing/gml:posList");
        if (!list) return "環に座標列がありません";
        positions_.clear();
        parse_position_lines(node_text_utf8(list), positions_);
        if (positions_.empty()) return "環に座標がありません";
        const std::size_t start = points_.size();
        starts_.push_back(static_cast<int>(start));
        for (const XmlPosition& p : positions_) points_.push_back({p.x, p.y});
        close_ring(points_, start);
    }
    return nullptr;
}

XmlNode LandConditionCoverage::tuple_list_of(XmlNode coverage) {
    return select_one(coverage, "gml:rangeSet/gml:DataBlock/gml:tupleList");
}

void LandConditionCoverage::convert(XmlNode coverage, XmlNode tuple_list, const std::string& file_text,
                                    const std::string& map_name, const std::string& output_name,
                                    ShapeBatch& set, LogSink& log, Progress& progress) {
    polygons_.clear();
    select_all(coverage, "gml:domainSet/gml:MultiSurface/gml:surfaceMember/gml:Polygon", polygons_);
    // The index yields positions in polygons_, so that vector must stay unchanged until the loop
    // ends.
    build_id_index(polygons_, "gml:id", index_);

    const std::string text = node_text_utf8(tuple_list);
    split_tuple_lines(text, tuples_);
    FeatureProgress steps(progress, output_name + J("を変換しています"),
                          static_cast<std::int64_t>(tuples_.size()));
    const std::string no_polygon = J("参照先の要素がありません");
    for (const std::string_view tuple : tuples_) {
        split_tuple(tuple, values_);
        const std::string id = utf8_to_cp932(values_[0]);
        // The lookup uses the UTF-8 value as it stands in the document; the CP932 copy serves only
        // the log and the record.
        const std::int32_t at = lookup_id(index_, values_[0]);
        // A tuple without a polygon leaves missing null as well, so the test of at has to come
        // first below.
        const char* missing = at < 0 ? nullptr : read_rings(polygons_[static_cast<std::size_t>(at)]);
        if (at < 0) {
            log.log(xml::skipped_feature_text(file_text, id, no_polygon));
        } else if (missing) {
            log.log(xml::skipped_feature_text(file_text, id, J(missing)));
        } else {
            set.fields[0].value = id;
            set.fields[1].value = map_name;
            for (int k = 0; k < kTupleFields; ++k) {
                const std::size_t v = static_cast<std::size_t>(k) + 1;
                // Value 0 is the identifier, so k = 0 puts value 1 into field 2. A tuple of three
                // values fills fields 2 and 3 and sets 4 to 6 empty, which keeps the previous
                // record's text out of them.
                set.fields[2 + k].value = v < values_.size() ? utf8_to_cp932(values_[v]) : std::string();
            }
            write_polygon_record(set, points_, starts_);
        }
        // Skipped tuples count too, since the total given to steps is the number of tuples.
        steps.feature_done();
    }
    steps.layer_done();
}

}  // namespace grivlet
