// Ring and curve assembly from the compact referables, on small documents.
#include "convert/xml/jpgis_referables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grivlet::xml {
namespace {

// Checks how points, curves, surfaces and records are found by id and put together. The builders
// nest as text: direct and indirect columns go into a curve, a ring names curves, and a surface
// takes rings. Loaded parses such a text and fills Referables in the order reset, add, finish; the
// tests then look an item up with find and pass the result to append_surface or append_curve.
// Points and ring starts come back through the caller's vectors, and the Missing value says what
// was not found.
std::string direct(const char* coordinate) {
    return std::string("<GM_PointArray.column><jps:GM_Position.direct><DirectPosition.coordinate>") + coordinate +
           "</DirectPosition.coordinate></jps:GM_Position.direct></GM_PointArray.column>";
}

std::string indirect(const char* id) {
    return std::string("<GM_PointArray.column><jps:GM_Position.indirect><GM_PointRef.point idref=\"") + id +
           "\"/></jps:GM_Position.indirect></GM_PointArray.column>";
}

std::string curve(const char* id, const std::string& columns) {
    return std::string("<jps:GM_Curve id=\"") + id +
           "\"><jps:GM_Curve.segment><jps:GM_LineString><jps:GM_LineString.controlPoint><jps:GM_PointArray>" +
           columns + "</jps:GM_PointArray></jps:GM_LineString.controlPoint></jps:GM_LineString></jps:GM_Curve.segment></jps:GM_Curve>";
}

// A generator name carries the direction: "c1" is curve c1 read backwards, while "_c1", with one
// character put before the id, is the same curve in stored order.
std::string ring(const std::vector<const char*>& generators) {
    std::string s = "<jps:GM_Ring>";
    for (const char* g : generators) s += std::string("<jps:GM_CompositeCurve.generator idref=\"") + g + "\"/>";
    return s + "</jps:GM_Ring>";
}

std::string surface(const char* id, const std::string& exterior, const std::string& interior = {}) {
    std::string b = "<jps:GM_SurfaceBoundary.exterior>" + exterior + "</jps:GM_SurfaceBoundary.exterior>";
    if (!interior.empty()) b += "<jps:GM_SurfaceBoundary.interior>" + interior + "</jps:GM_SurfaceBoundary.interior>";
    return std::string("<jps:GM_Surface id=\"") + id +
           "\"><jps:GM_Surface.patch><jps:GM_Polygon><jps:GM_Polygon.boundary><jps:GM_SurfaceBoundary>" + b +
           "</jps:GM_SurfaceBoundary></jps:GM_Polygon.boundary></jps:GM_Polygon></jps:GM_Surface.patch></jps:GM_Surface>";
}

// Loads the children of <d> into shared referables.
struct Loaded {
    // Declared before refs so that it is destroyed after it; the nodes given to add belong to this
    // document.
    XmlDocument doc;
    Referables refs;
    explicit Loaded(const std::string& children) {
        EXPECT_TRUE(doc.parse_text("<d xmlns:jps=\"j\">" + children + "</d>")) << doc.parse_error_reason();
        refs.reset(true, GeometryPaths{}, RecordForm::kEntryPerAttributes);
        // Every child goes in as kPoint whatever it is, and the tests still find curves and
        // surfaces under their own kinds. This rests on the true passed to reset; with false, as
        // in the record test, kinds are kept apart. Each child must have an id, as the attribute
        // is dereferenced here.
        for (XmlNode c = first_child_element(doc.root()); c; c = next_sibling_element(c))
            refs.add(RefKind::kPoint, *attribute_utf8(c, "id"), c);
        refs.finish();
    }
};

std::vector<std::pair<double, double>> xy(const std::vector<ShapePoint>& points) {
    std::vector<std::pair<double, double>> out;
    for (const auto& p : points) out.emplace_back(p.x, p.y);
    return out;
}

TEST(Referables, RingVisitsGeneratorsLastToFirstReversingCurvesNamedWithC) {
    // Generators c1, then "_c2" (one other character before c2), then c3.
    Loaded l(curve("c1", direct("1 10") + direct("2 20")) + curve("c2", direct("3 30") + direct("4 40")) +
             curve("c3", direct("5 50") + direct("6 60")) + surface("s", ring({"c1", "_c2", "c3"})));
    std::vector<ShapePoint> points;
    std::vector<int> starts;
    Missing missing = Missing::kNone;
    // Each curve after the first drops the point where it would join the one before: six stored
    // points less two, plus the closing one, give five. Because the ends differ here, a wrong
    // direction or a wrongly dropped point shows in the values.
    ASSERT_TRUE(l.refs.append_surface(l.refs.find(RefKind::kSurface, "s"), points, starts, missing));
    EXPECT_EQ(missing, Missing::kNone);
    // c3 reversed; c2 in stored order without its first point; c1 reversed
    // without the first point taken from it (its last point); the curves do
    // not meet, so the ring is closed with its first point.
    EXPECT_EQ(xy(points), (std::vector<std::pair<double, double>>{{60, 6}, {50, 5}, {40, 4}, {10, 1}, {60, 6}}));
    EXPECT_EQ(starts, std::vector<int>{0});
}

TEST(Referables, HoleRingsFollowTheExterior) {
    Loaded l(curve("c1", direct("0 0") + direct("0 10") + direct("10 10") + direct("0 0")) +
             curve("c2", direct("2 2") + direct("3 3") + direct("2 2")) +
             surface("s", ring({"c1"}), ring({"_c2"})));
    std::vector<ShapePoint> points;
    std::vector<int> starts;
    Missing missing = Missing::kNone;
    ASSERT_TRUE(l.refs.append_surface(l.refs.find(RefKind::kSurface, "s"), points, starts, missing));
    // Both rings already end where they begin, so no closing point is added: four points and three
    // make seven, and the hole starts at 4.
    EXPECT_EQ(points.size(), 7u);
    EXPECT_EQ(starts, (std::vector<int>{0, 4}));
}

TEST(Referables, ColumnsGiveDirectOrReferencedPositionsOrNone) {
    const std::string neither = "<GM_PointArray.column><other/></GM_PointArray.column>";
    Loaded l("<jps:GM_Point id=\"p\"><jps:GM_Point.position><jps:DirectPosition><DirectPosition.coordinate>7 70"
             "</DirectPosition.coordinate></jps:DirectPosition></jps:GM_Point.position></jps:GM_Point>" +
             curve("c", direct("1 10") + neither + indirect("p") + indirect("nowhere") + direct("2 20")));
    std::vector<ShapePoint> points;
    Missing missing = Missing::kNone;
    // Three of the five columns give a point: the two direct ones and p, whose "7 70" becomes x
    // 70, y 7. The curve still returns these when a reference fails, so a caller has to look at
    // missing as well as at the count.
    EXPECT_EQ(l.refs.append_curve(l.refs.find(RefKind::kCurve, "c"), false, false, points, missing), 3);
    EXPECT_EQ(xy(points), (std::vector<std::pair<double, double>>{{10, 1}, {70, 7}, {20, 2}}));
    EXPECT_EQ(missing, Missing::kReference);  // "nowhere" left out and said
}

TEST(Referables, SurfacesThatCannotBeAssembledSayWhy) {
    struct Case {
        std::string doc;
        Missing why;
    } cases[] = {
        {surface("s", ring({"c9"})), Missing::kReference},
        {"<jps:GM_Surface id=\"s\"/>", Missing::kExterior},
        {curve("c1", direct("1 1")) + surface("s", "<jps:GM_Ring><jps:GM_CompositeCurve.generator/></jps:GM_Ring>"),
         Missing::kIdref},
    };
    // The cases in turn: c9 is not loaded, the surface has no exterior, the generator has no
    // idref. Unlike a point missing from a curve, each of these fails the whole surface. Every
    // case loads its own referables, so no id carries over.
    for (const auto& c : cases) {
        Loaded l(c.doc);
        std::vector<ShapePoint> points;
        std::vector<int> starts;
        Missing missing = Missing::kNone;
        EXPECT_FALSE(l.refs.append_surface(l.refs.find(RefKind::kSurface, "s"), points, starts, missing)) << c.doc;
        EXPECT_EQ(missing, c.why) << c.doc;
    }
}

TEST(Referables, RecordEntriesInBothLayouts) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse_text(
        "<d xmlns:jps=\"j\">"
        "<jps:Record id=\"r1\"><jps:Record.attributes><n>大分類</n><v>A</v></jps:Record.attributes>"
        "<jps:Record.attributes><n>中分類</n><v>B</v></jps:Record.attributes></jps:Record>"
        "<jps:Record id=\"r2\"><jps:Record.attributes><e><n>土地利用分類</n><v>701</v></e><e><n>x</n></e>"
        "</jps:Record.attributes></jps:Record></d>"));
    const auto records = select_all(doc.root(), "jps:Record");
    Referables per_attributes;
    // With this form each Record.attributes element is one entry, so r1 has two: 大分類 with A and
    // 中分類 with B.
    per_attributes.reset(false, GeometryPaths{}, RecordForm::kEntryPerAttributes);
    per_attributes.add(RefKind::kRecord, "r1", records[0]);
    per_attributes.finish();
    const auto e1 = per_attributes.find(RefKind::kRecord, "r1");
    ASSERT_EQ(per_attributes.record_size(e1), 2u);
    EXPECT_EQ(per_attributes.record_name(e1, 1), "中分類");
    EXPECT_EQ(per_attributes.record_value(e1, 1), "B");
    // r1 is loaded, but as a record, so a search for a curve of that id answers -1.
    EXPECT_EQ(per_attributes.find(RefKind::kCurve, "r1"), -1);  // kinds apart

    Referables in_attributes;
    in_attributes.reset(false, GeometryPaths{}, RecordForm::kEntriesInAttributes);
    in_attributes.add(RefKind::kRecord, "r2", records[1]);
    in_attributes.finish();
    const auto e2 = in_attributes.find(RefKind::kRecord, "r2");
    ASSERT_EQ(in_attributes.record_size(e2), 2u);
    EXPECT_EQ(in_attributes.record_name(e2, 0), "土地利用分類");
    EXPECT_EQ(in_attributes.record_value(e2, 0), "701");
    // The second entry has no v element. It still counts towards the size and gives an empty
    // value, so indexes stay in step with the document.
    EXPECT_EQ(in_attributes.record_value(e2, 1), "");
}

}  // namespace
}  // namespace grivlet::xml
