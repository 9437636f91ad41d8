#include "platform/xml_access.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

using test::TempDir;
using test::write_file;

// Prefixes declared on the root only: queries on an inner element must still
// see them (an element re-parsed on its own would lose them).
const char* kDoc = R"(<?xml version="1.0" encoding="UTF-8"?>
<acj:GI xmlns:acj="http://example.org/acj" xmlns:jps="http://example.org/jps">
  <dataset>
    <行政界 id="k1">
      <線 idref="c1"/>
      <データ項目> 12 </データ項目>
      <名称>千代田<b>区</b></名称>
    </行政界>
    <jps:GM_Curve id="c1">
      <jps:GM_Curve.segment><jps:GM_LineString><jps:GM_LineString.controlPoint><jps:GM_PointArray>
        <GM_PointArray.column><jps:GM_Position.direct><DirectPosition.coordinate>35.5 139.5</DirectPosition.coordinate></jps:GM_Position.direct></GM_PointArray.column>
        <GM_PointArray.column><jps:GM_Position.direct><DirectPosition.coordinate>35.6 139.6</DirectPosition.coordinate></jps:GM_Position.direct></GM_PointArray.column>
      </jps:GM_PointArray></jps:GM_LineString.controlPoint></jps:GM_LineString></jps:GM_Curve.segment>
    </jps:GM_Curve>
    <行政界 id="k2"/>
  </dataset>
</acj:GI>
)";

TEST(XmlAccess, PathsMatchQualifiedNamesAsWrittenInDocumentOrder) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse_text(kDoc)) << doc.parse_error_reason();
    // A leading slash starts above the root element, so the first step has to name the root
    // itself.
    const XmlNode dataset = select_one(doc, "/acj:GI/dataset");
    ASSERT_TRUE(dataset);
    EXPECT_EQ(node_name(dataset), "dataset");

    const auto features = select_all(dataset, "行政界");
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(attribute_utf8(features[0], "id"), "k1");
    EXPECT_EQ(attribute_utf8(features[1], "id"), "k2");

    const XmlNode curve = select_one(dataset, "jps:GM_Curve");
    ASSERT_TRUE(curve);
    EXPECT_EQ(node_name(curve), "jps:GM_Curve");
    // The steps mix prefixed and bare names because the document does: GM_PointArray.column has no
    // prefix although the elements around it do.
    const auto columns = select_all(curve,
        "jps:GM_Curve.segment/jps:GM_LineString/jps:GM_LineString.controlPoint/jps:GM_PointArray/GM_PointArray.column");
    ASSERT_EQ(columns.size(), 2u);
    // The path starts at the second column, so it must give that column's coordinate and not the
    // first one in the curve.
    EXPECT_EQ(node_text_utf8(select_one(columns[1], "jps:GM_Position.direct/DirectPosition.coordinate")),
              "35.6 139.6");

    // Prefix as written: neither the local name alone nor another prefix matches.
    EXPECT_FALSE(select_one(dataset, "GM_Curve"));
    EXPECT_FALSE(select_one(dataset, "acj:GM_Curve"));
    // Relative paths from the document start at its root element.
    EXPECT_EQ(select_one(doc, "dataset"), dataset);
    // Here the first step is compared with the root, acj:GI, so dataset is not found one level too
    // high.
    EXPECT_FALSE(select_one(doc, "/dataset"));
}

TEST(XmlAccess, AbsentPathsGiveNoneNeverAnError) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse_text(kDoc));
    const XmlNode feature = select_one(doc, "/acj:GI/dataset/行政界");
    ASSERT_TRUE(feature);
    // In turn: a missing child, a step below an element without children, no path, a slash alone,
    // an empty step in the middle, and a path from the root whose last step is missing.
    for (const char* path : {"面", "線/jps:GM_Curve", "", "/", "a//b", "/acj:GI/none"}) {
        EXPECT_FALSE(select_one(feature, path)) << path;
        EXPECT_TRUE(select_all(feature, path).empty()) << path;
    }
    EXPECT_FALSE(select_one(XmlNode(), "線"));
    // Text of a missing node is empty, so a query can be passed straight on without a test in
    // between.
    EXPECT_EQ(node_text(select_one(feature, "面")), "");
    // A missing attribute is nullopt, which callers can tell from one that is there but empty.
    EXPECT_EQ(attribute_utf8(feature, "idref"), std::nullopt);
    EXPECT_EQ(attribute_utf8(select_one(feature, "線"), "idref"), "c1");
}

TEST(XmlAccess, TextIsTrimmedWholeContentAndConvertedToProgramText) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse_text(kDoc));
    const XmlNode feature = select_one(doc, "/acj:GI/dataset/行政界");
    EXPECT_EQ(node_text(select_one(feature, "データ項目")), "12");
    // The name is split between the element's own text and a nested b element; both parts are
    // joined. node_text is compared with the converted literal, node_text_utf8 with the plain
    // UTF-8 one.
    EXPECT_EQ(node_text(select_one(feature, "名称")), J("千代田区"));
    EXPECT_EQ(node_text_utf8(select_one(feature, "名称")), "千代田区");
    EXPECT_EQ(node_name(feature), "行政界");
    EXPECT_TRUE(name_is(feature, "行政界"));
    EXPECT_EQ(attribute_text(feature, "id"), "k1");
}

TEST(XmlAccess, ExternalEntitiesAndTheNetworkAreNeverReached) {
    TempDir dir;
    write_file(dir / "secret.txt", "SECRET");
    const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e SYSTEM \"" +
                            (dir / "secret.txt").string() +
                            "\"> <!ENTITY n SYSTEM \"http://127.0.0.1:9/x\">]>\n<a><b>&e;</b><c>&n;</c></a>\n";
    write_file(dir / "a.xml", xml);
    XmlDocument doc;
    // Refusing the document and loading it without the outside content are both accepted, so the
    // texts are checked only after a successful load.
    if (doc.load(dir / "a.xml")) {
        EXPECT_EQ(node_text_utf8(select_one(doc, "b")).find("SECRET"), std::string::npos);
        EXPECT_EQ(node_text_utf8(select_one(doc, "c")), "");
    }
    XmlStreamReader reader;
    ASSERT_TRUE(reader.open(dir / "a.xml"));
    while (reader.next_element()) {
        if (reader.name() != "b") continue;
        EXPECT_EQ(node_text_utf8(reader.expand()).find("SECRET"), std::string::npos);
    }
}

TEST(XmlAccess, NestedEntityDeclarationsDoNotBlowUp) {
    // Ten levels of ten references each: 10^10 bytes if expanded. The parser's
    // limits (lost with XML_PARSE_HUGE) refuse the document.
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e0 \"lol\">";
    // Each level refers ten times to the one before: e1 stands for 30 bytes, e2 for 300, and so
    // on. The loop starts at 1 because e0 is the literal text.
    for (int i = 1; i <= 10; ++i) {
        xml += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) xml += "&e" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    // The reference stands in an attribute and in element text, so both places are covered.
    xml += "]>\n<r a=\"x&e10;y\"><t>a&e10;b</t></r>\n";
    XmlDocument doc;
    EXPECT_FALSE(doc.parse_text(xml));
    XmlStreamReader reader;
    // Opening succeeds because the trouble only shows while reading.
    ASSERT_TRUE(reader.open_memory(xml));
    while (reader.next_element()) {
        const XmlNode n = reader.expand();
        EXPECT_LE(node_text_utf8(n).size(), 1000u);
    }
    // next_element gives false at the end and on an error alike; only failed tells them apart, so
    // it is asked after the loop.
    EXPECT_TRUE(reader.failed());
}

TEST(XmlAccess, DocumentThatIsNotWellFormedFailsWithAReason) {
    TempDir dir;
    write_file(dir / "bad.xml", "<?xml version=\"1.0\"?>\n<a><b></a>\n");
    XmlDocument doc;
    EXPECT_FALSE(doc.load(dir / "bad.xml"));
    EXPECT_FALSE(doc.loaded());
    EXPECT_NE(doc.parse_error_reason().find("line"), std::string::npos);
    EXPECT_FALSE(doc.load(dir / "missing.xml"));
}

TEST(XmlStream, ExpandedElementIsQueriedInPlaceWithAncestorPrefixes) {
    TempDir dir;
    write_file(dir / "a.xml", kDoc);
    XmlStreamReader reader;
    ASSERT_TRUE(reader.open(dir / "a.xml"));
    std::vector<std::string> seen;
    while (reader.next_element()) {
        // The root has depth 0, dataset 1 and the features 2; elements inside a feature lie deeper
        // and are passed over.
        if (reader.depth() != 2) continue;
        seen.push_back(std::string(reader.name()) + "#" + reader.attribute("id").value_or("-"));
        if (reader.name() == "jps:GM_Curve") {
            const XmlNode curve = reader.expand();
            ASSERT_TRUE(curve);
            EXPECT_EQ(select_all(curve, "jps:GM_Curve.segment/jps:GM_LineString/jps:GM_LineString.controlPoint/"
                                        "jps:GM_PointArray/GM_PointArray.column")
                          .size(),
                      2u);
        }
    }
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(seen, (std::vector<std::string>{"行政界#k1", "jps:GM_Curve#c1", "行政界#k2"}));
}

TEST(XmlStream, SkippingPassesOverTheContent) {
    XmlStreamReader reader;
    const std::string xml = "<r><a><x/><y/></a><b/></r>";
    ASSERT_TRUE(reader.open_memory(xml));
    ASSERT_TRUE(reader.next_element());  // r
    ASSERT_TRUE(reader.next_element());  // a
    // Skipping a already lands on b, without stopping at x or y. Another next_element before
    // reading the name would go past b.
    ASSERT_TRUE(reader.skip_element());
    EXPECT_EQ(reader.name(), "b");
    EXPECT_FALSE(reader.next_element());
    EXPECT_FALSE(reader.failed());
}

TEST(XmlStream, CutOrGarbledDocumentsFail) {
    for (const std::string xml : {"<r><a>text</a>", "<r><a></b></r>", "<r>&undefined;</r>", "<r a='1' a='2'/>",
                                  "not xml at all", ""}) {
        XmlStreamReader reader;
        // A text may be refused on opening; otherwise the error must show by the time reading
        // stops.
        if (!reader.open_memory(xml)) continue;
        while (reader.next_element()) reader.expand();
        EXPECT_TRUE(reader.failed()) << xml;
        EXPECT_FALSE(reader.error_reason().empty()) << xml;
    }
}

// Parsers and readers are kept for the thread's next document: a document
// after a failed one, and two readers open at once, read as if each were new.
TEST(XmlStream, ReadersAndParsersTakenAgainStartAfresh) {
    TempDir dir;
    write_file(dir / "a.xml", kDoc);
    write_file(dir / "bad.xml", "<?xml version=\"1.0\"?>\n<a><b></a>\n");
    const auto names = [](XmlStreamReader& r) {
        std::vector<std::string> seen;
        while (r.next_element())
            if (r.depth() == 2) seen.push_back(std::string(r.name()) + "#" + r.attribute("id").value_or("-"));
        return seen;
    };
    const std::vector<std::string> whole{"行政界#k1", "jps:GM_Curve#c1", "行政界#k2"};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            XmlStreamReader bad;
            ASSERT_TRUE(bad.open(dir / "bad.xml"));
            names(bad);
            EXPECT_TRUE(bad.failed());
            // Cut in the middle of the document: left open, then closed.
            XmlStreamReader cut;
            ASSERT_TRUE(cut.open_memory("<r><a>"));
            cut.next_element();
        }
        XmlStreamReader first, second;
        ASSERT_TRUE(first.open(dir / "a.xml"));
        ASSERT_TRUE(first.next_element());
        ASSERT_TRUE(second.open(dir / "a.xml"));  // while the first is open
        EXPECT_EQ(names(second), whole);
        EXPECT_FALSE(second.failed());
        std::vector<std::string> rest = names(first);
        EXPECT_EQ(rest, whole);
        EXPECT_FALSE(first.failed());

        XmlDocument doc;
        EXPECT_FALSE(doc.parse_text("<a><b></a>"));
        EXPECT_FALSE(doc.parse_error_reason().empty());
        ASSERT_TRUE(doc.parse_text("<r><x>1</x></r>"));
        EXPECT_TRUE(doc.parse_error_reason().empty());
        XmlDocument other;
        ASSERT_TRUE(other.load(dir / "a.xml"));
        EXPECT_EQ(select_all(doc.root(), "x").size(), 1u);  // the first document outlives the next parse
        EXPECT_EQ(select_all(other.root(), "dataset/行政界").size(), 2u);
    }
}

TEST(IdIndex, SortsByteWiseAndFindsEveryEntry) {
    IdIndex index;
    const std::vector<std::string> ids = {"a9", "a10", "b", "A", "c\xC3\xA9", "a"};
    // The number stored is the place in ids, not the sorted place: "A" is added as 3 and sorts to
    // 0, yet its lookup must still give 3.
    for (std::size_t k = 0; k < ids.size(); ++k) index.add(static_cast<std::int32_t>(k), ids[k]);
    index.sort();
    ASSERT_EQ(index.size(), ids.size());
    EXPECT_EQ(index.id_at(0), "A");
    EXPECT_EQ(index.id_at(1), "a");
    EXPECT_EQ(index.id_at(2), "a10");  // byte order: a10 before a9
    EXPECT_EQ(index.id_at(3), "a9");
    EXPECT_EQ(index.id_at(5), "c\xC3\xA9");  // bytes above 0x7F compare unsigned
    for (std::size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(lookup_id(index, ids[k]), static_cast<int>(k)) << ids[k];
    // The absent ones lie close to real entries: "a1" is the start of "a10", "a100" continues it,
    // and "c" begins the last entry. Not found is -1 because 0 is a valid position.
    for (const char* absent : {"", "a1", "a100", "B", "zz", "c"}) EXPECT_EQ(lookup_id(index, absent), -1) << absent;
}

TEST(IdIndex, EmptyIndexFindsNothing) {
    IdIndex index;
    EXPECT_EQ(build_id_index({}, "id", index), 0u);
    EXPECT_EQ(lookup_id(index, ""), -1);
    EXPECT_EQ(lookup_id(index, "a"), -1);
}

TEST(IdIndex, LongIdentifiersAndManyEntriesGrowTheTable) {
    IdIndex index;
    const std::string long_id(300, 'x');
    constexpr int kCount = 120000;  // beyond 50,000 elements of one kind
    // Added in number order, which is not byte order: "e10" sorts before "e2", so the sort has
    // real work to do.
    for (int k = 0; k < kCount; ++k) index.add(k, "e" + std::to_string(k));
    index.add(kCount, long_id);
    // The two long identifiers agree in their first 300 bytes, so a comparison cut short would
    // confuse them.
    index.add(kCount + 1, long_id + "y");
    index.sort();
    EXPECT_EQ(index.size(), static_cast<std::size_t>(kCount + 2));
    EXPECT_EQ(index.lookup(long_id), kCount);
    EXPECT_EQ(index.lookup(long_id + "y"), kCount + 1);
    EXPECT_EQ(index.lookup("e99999"), 99999);
    EXPECT_EQ(index.lookup("e0"), 0);
}

TEST(IdIndex, BuiltFromAListKeepsPositionsAndLeavesOutElementsWithoutTheAttribute) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse_text(R"(<r xmlns:gml="g"><p gml:id="p2"/><p/><p gml:id="p1"/><p id="p0"/></r>)"));
    const auto list = select_all(doc.root(), "p");
    IdIndex index;
    // Only the first and third p carry gml:id; a plain id does not count. Their positions stay 0
    // and 2, not 0 and 1, so a result can still be used to index the list.
    EXPECT_EQ(build_id_index(list, "gml:id", index), 2u);
    EXPECT_EQ(lookup_id(index, "p1"), 2);
    EXPECT_EQ(lookup_id(index, "p2"), 0);
    EXPECT_EQ(lookup_id(index, "p0"), -1);
}

TEST(Coordinates, TextsGiveLatitudeFirst) {
    // The text is cut at its first blank: the part before gives y, the rest x. For " 35.5 36.5"
    // the part before is empty, so y is 0, and the rest is read as a number up to the next blank,
    // so x is 35.5.
    struct Case {
        const char* text;
        double x, y;
    } cases[] = {
        {"35.5 36.5", 36.5, 35.5},     // one blank
        {"35.5  36.5", 36.5, 35.5},    // two blanks: the second part starts with a blank
        {"35.5", 35.5, 0},             // no blank: all of it is x
        {" 35.5 36.5", 35.5, 0},       // the first blank leads: y empty
        {"35.5abc 1e2", 100, 35.5},    // conversion stops where the number ends
        {"x 7", 7, 0},                 // not numeric: 0
        {"", 0, 0},
        {"-12.25 +141.75", 141.75, -12.25},
        {"1e999 nan", 0, 0},           // not finite: 0
        {"35.5\t36.5", 35.5, 0},       // a tab is no separator: all of it is x, read up to the tab
    };
    for (const auto& c : cases) {
        const XmlPosition p = parse_position(c.text);
        EXPECT_DOUBLE_EQ(p.x, c.x) << c.text;
        EXPECT_DOUBLE_EQ(p.y, c.y) << c.text;
    }
}

TEST(Coordinates, ListsSplitAtLineFeedsSkippingEmptyLines) {
    std::vector<XmlPosition> out;
    // Empty lines take no slot, so "36 136" becomes out[1]; the last line counts although no line
    // feed follows it.
    parse_position_lines("\n35 135\n\n\n36 136\n37 137", out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_DOUBLE_EQ(out[0].x, 135);
    EXPECT_DOUBLE_EQ(out[1].y, 36);
    EXPECT_DOUBLE_EQ(out[2].x, 137);
}

}  // namespace
}  // namespace grivlet
