/*
 * Turns areas with inline surfaces into polygon records. convert first registers the points and
 * curves of the dataset in referables_, then goes through the areas patch by patch: assemble
 * collects one patch into points_ and starts_ by calling append_ring for the exterior and each
 * interior, and write_polygon_record writes the result. These buffers are members reused from
 * patch to patch, so a patch must be written before the next is assembled. A patch that fails is
 * logged and the remaining ones go on.
 */
#include "convert/xml/land_use_surfaces.h"

#include "convert/xml/feature_progress.h"
#include "convert/xml/polygon_record.h"
#include "convert/xml/jpgis_driver.h"
#include "platform/cp932.h"

namespace grivlet {

// assemble and append_ring spell out the same exterior, interior and generator paths themselves,
// so a change to the encoding concerns both places.
xml::GeometryPaths short_geometry_paths() {
    xml::GeometryPaths p;
    p.point_coordinate = "jps:position/jps:coordinate";
    p.curve_columns = "jps:segment/jps:GM_LineString/jps:controlPoint/jps:column";
    p.column_indirect = "jps:indirect";
    p.column_indirect_point = "jps:indirect/jps:point";
    p.column_direct = "jps:direct";
    p.column_direct_coordinate = "jps:direct/jps:coordinate";
    p.surface_exterior = "jps:GM_Polygon/jps:boundary/jps:exterior";
    p.surface_interior = "jps:GM_Polygon/jps:boundary/jps:interior";
    p.ring_generators = "jps:generator";
    return p;
}

// convert fills the fields by position, 0 for ID and 1 for LUNAME, so this order must stay.
void define_land_use_surface_fields(ShapeWriter& set) {
    set.clear_fields(2);
    set.define_field("ID", 'C', 48, 0);
    set.define_field("LUNAME", 'C', 100, 0);
}

XmlNode LandUseSurfaces::dataset_of(const XmlDocument& doc) { return select_one(doc, "/lu:GI/Dataset"); }

bool LandUseSurfaces::append_ring(XmlNode boundary, xml::Missing& missing) {
    generators_.clear();
    select_all(boundary, "jps:generator", generators_);
    const int start = static_cast<int>(points_.size());
    // Visited last to first: a reference "c…" is the curve reversed, any other
    // names the curve after its first character, taken forward. Each curve
    // after the first repeats the end of the one before: its first position
    // taken is left out.
    for (std::size_t k = generators_.size(); k-- > 0;) {
        const auto ref = attribute_utf8(generators_[k], "idref");
        if (!ref) {
            missing = xml::Missing::kIdref;
            return false;
        }
        const bool reversed = !ref->empty() && ref->front() == 'c';
        // Both forms lead to the same curve: "c1" looks up "c1" and reverses it, while "_c1" drops
        // its first character, looks up "c1" and takes it forward. An empty reference is looked up
        // as it is, since there is no first character to drop.
        const std::string_view id = reversed || ref->empty() ? std::string_view(*ref)
                                                             : std::string_view(*ref).substr(1);
        const std::int32_t curve = referables_.find(xml::RefKind::kCurve, id);
        if (curve < 0) {
            missing = xml::Missing::kReference;
            return false;
        }
        // The flag for leaving out the first position is false only for the last generator, which
        // is visited first. With three generators k runs 2, 1, 0 and the flag is false, true,
        // true.
        referables_.append_curve(curve, reversed, k + 1 != generators_.size(), points_, missing);
    }
    // A start is stored only for a ring that has points, so no part in starts_ is empty. The ring
    // is closed before the next one is appended, because close_ring takes the end of points_ as
    // the ring's end.
    if (static_cast<int>(points_.size()) > start) {
        close_ring(points_, static_cast<std::size_t>(start));
        starts_.push_back(start);
    }
    return true;
}

bool LandUseSurfaces::assemble(XmlNode patch, xml::Missing& missing) {
    points_.clear();
    starts_.clear();
    // The exterior is appended before the interiors and so comes first in points_. Winding need
    // not be right yet: write_polygon_record orients the rings.
    const XmlNode exterior = select_one(patch, "jps:GM_Polygon/jps:boundary/jps:exterior");
    if (!exterior) {
        missing = xml::Missing::kExterior;
        return false;
    }
    if (!append_ring(exterior, missing)) return false;
    elements_.clear();
    select_all(patch, "jps:GM_Polygon/jps:boundary/jps:interior", elements_);
    // append_ring works with generators_ and leaves elements_ alone, so this loop can run over it.
    // One bad interior rejects the whole patch.
    for (const XmlNode interior : elements_)
        if (!append_ring(interior, missing)) return false;
    // False here means that no ring gave a point, although every reference was found.
    return !starts_.empty();
}

void LandUseSurfaces::convert(XmlNode dataset, const std::string& file_text,
                              const std::string& output_name, ShapeBatch& set, LogSink& log,
                              Progress& progress) {
    referables_.reset(false, short_geometry_paths(), xml::RecordForm::kEntryPerAttributes);
    const std::pair<const char*, xml::RefKind> kinds[] = {{"jps:GM_Point", xml::RefKind::kPoint},
                                                          {"jps:GM_Curve", xml::RefKind::kCurve}};
    // Generators name only curves, but a curve's columns can refer to points, so both kinds are
    // registered. Elements without an id are left out, as nothing could refer to them.
    for (const auto& [name, kind] : kinds) {
        elements_.clear();
        select_all(dataset, name, elements_);
        for (const XmlNode e : elements_)
            if (const auto id = attribute_utf8(e, "id")) referables_.add(kind, *id, e);
    }
    // All elements are added before this call, and the lookups in append_ring come only after it.
    referables_.finish();

    features_.clear();
    select_all(dataset, "lu:LUSurface", features_);
    if (features_.empty()) return;
    FeatureProgress steps(progress, output_name + J("を変換しています"),
                          static_cast<std::int64_t>(features_.size()));
    const std::string no_geometry = J("形状の要素がありません");
    const std::string no_exterior = J("面に外周がありません");
    const std::string no_curve = J("参照先の要素がありません");
    const std::string no_idref = J("参照に idref 属性がありません");
    const std::string no_position = J("面に座標がありません");
    for (const XmlNode feature : features_) {
        const std::string id = attribute_text(feature, "id").value_or(std::string());
        const XmlNode geometry = select_one(feature, "geometry");
        if (!geometry) {
            log.log(xml::skipped_feature_text(file_text, id, no_geometry));
            // Progress counts areas, not patches, so a skipped area must be counted too for the
            // total to be reached.
            steps.feature_done();
            continue;
        }
        // Declared inside the loop, so an area without a LUName gets an empty name and not that of
        // the area before. The first LUName wins.
        std::string name;
        const XmlNode value = select_one(feature, "value");
        for (XmlNode c = first_child_element(value); c; c = next_sibling_element(c)) {
            if (name_is(c, "LUName")) {
                name = node_text(c);
                break;
            }
        }
        patches_.clear();
        select_all(geometry, "jps:patch", patches_);
        for (const XmlNode patch : patches_) {
            xml::Missing missing = xml::Missing::kNone;
            if (!assemble(patch, missing)) {
                // Any reason other than the three named, including none set, is reported as
                // missing positions.
                const std::string& why = missing == xml::Missing::kExterior    ? no_exterior
                                         : missing == xml::Missing::kReference ? no_curve
                                         : missing == xml::Missing::kIdref     ? no_idref
                                                                               : no_position;
                log.log(xml::skipped_feature_text(file_text, id, why));
                continue;
            }
            // Set again for each patch: an area with three good patches gives three records with
            // the same ID and LUNAME.
            set.fields[0].value = id;
            set.fields[1].value = name;
            write_polygon_record(set, points_, starts_);
        }
        steps.feature_done();
    }
    steps.layer_done();
}

}  // namespace grivlet
