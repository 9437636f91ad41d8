// The 1:2,500 record files: header layouts, coordinate rounding, value lists,
// the four geometry readers (through their file paths) and polygon assembly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/dm2500/dm2500_format.h"
#include "convert/dm2500/dm2500_reader.h"
#include "convert/dm2500/polygon_rings.h"
#include "job/error_log.h"
#include "dm2500/dm2500_test_support.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using namespace dm2500test;

TEST(Dm2500Header, LayoutsByFieldCount) {
    struct Case {
        const char* line;
        bool extended;
        double box[4];  // east min, north min, east max, north max
        double origin_north, origin_east;
    };
    const Case cases[] = {
        // 13 fields after the texts: four corners; the box spans all four.
        {"a,b,c,1,5,1,9,0,-100,-50,100,60,110,-60,-90,70", true, {-60, -100, 70, 110}, -100, -50},
        // 9 fields: two corners.
        {"a,b,c,1,5,1,9,0,-100,-50,100,60", true, {-50, -100, 60, 100}, -100, -50},
        // 8 fields: the basic layout.
        {"a,b,c,1,5,1,9,-100,-50,100,60\r", false, {-50, -100, 60, 100}, -100, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Dm2500Header h = parse_dm2500_header(c.line);
        EXPECT_EQ(h.extended, c.extended);
        EXPECT_EQ(h.text[1], "b");
        EXPECT_EQ(h.record_count, 5);
        EXPECT_EQ(h.datum, 1);
        EXPECT_EQ(h.zone, 9);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(h.box[i], c.box[i]) << i;
        EXPECT_EQ(h.origin_north, c.origin_north);
        EXPECT_EQ(h.origin_east, c.origin_east);
    }
    // Garbage reads as zeros, never as infinities or NaN.
    const Dm2500Header bad = parse_dm2500_header("x,y,z,a,b,inf,nan,1e999,-1e999,nan,inf");
    for (double v : bad.box) EXPECT_EQ(v, 0.0);
}

TEST(Dm2500Coordinates, OriginAddedAndRoundedToMillimetres) {
    struct Case {
        double origin, relative, expected;
    };
    const Case cases[] = {
        {10, 1.5, 11.5},  {-2, 0.5, -1.5},          {0, -0.0005, -0.001}, {0, 0.0005, 0.001},
        {0, 0.0004, 0.0}, {-100, 0.0006, -99.999}, {-100, 0.0004, -100.0},
        {-36000, 1500.0004, -34500.0},
    };
    for (const Case& c : cases) EXPECT_EQ(dm2500_coordinate(c.origin, c.relative), c.expected)
        << c.origin << " + " << c.relative;
    // Exact ties (x.5 thousandths after the scaling) go away from zero.
    EXPECT_EQ(dm2500_coordinate(0, 0.25 / 1000 * 2), 0.001);
    EXPECT_EQ(dm2500_coordinate(0, -0.5 / 1000), -0.001);
    // Out of range (garbled files): clamped, still finite.
    EXPECT_TRUE(std::isfinite(dm2500_coordinate(1e300, 1e300)));
}

TEST(Dm2500Values, ListAfterTheThirdCommaTakenOneAtATime) {
    const std::string_view list = dm2500_value_list("A1101,7,3,13101,千代田区,x  \r");
    EXPECT_EQ(list, "13101,千代田区,x");
    ValueList v(list);
    EXPECT_EQ(v.next(), "13101");
    EXPECT_EQ(v.next(), "千代田区");
    EXPECT_FALSE(v.exhausted());
    EXPECT_EQ(v.next(), "x");
    EXPECT_TRUE(v.exhausted());
    EXPECT_EQ(v.next(), "");
    EXPECT_EQ(dm2500_value_list("L2110,17,0"), "");
    EXPECT_EQ(ValueList(dm2500_value_list("L2110,17,2,,b")).next(), "");
}

// ---- readers ------------------------------------------------------------------------

class Dm2500ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(log_.open(out_.path()));
        sheet_.name = "09LD351";
        sheet_.folder = in_.path();
        sheet_.origin_north = 10;
        sheet_.origin_east = -2;
    }
    // The log's lines so far (UTF-8).
    std::string log_text() {
        RecordingHost host;
        log_.finish(host, "");
        return cp932_to_utf8(test::read_file(out_.path() / "errorlog.txt"));
    }
    fs::path file(const char* name) { return in_.path() / name; }
    // A file into its table, its problems into the log as a layer with the
    // report flag (or without) writes them.
    bool read_arcs(const fs::path& path, bool report) {
        return logged(reader_.read_arc_file(sheet_, path, arcs_), arcs_.problems, report);
    }
    bool read_nodes(const fs::path& path, bool report) {
        return logged(reader_.read_node_file(sheet_, path, features_), features_.problems, report);
    }
    bool read_points(const fs::path& path, bool report) {
        return logged(reader_.read_point_file(sheet_, path, features_), features_.problems, report);
    }
    bool read_polygons(const fs::path& path, bool report) {
        return logged(reader_.read_polygon_file(sheet_, path, arcs_, features_), features_.problems, report);
    }
    bool logged(bool ok, const Dm2500Problems& problems, bool report) {
        problems.replay(report, log_);
        return ok;
    }

    test::TempDir in_, out_;
    ErrorLog log_;
    Dm2500Reader reader_;
    Dm2500ArcTable arcs_;
    Dm2500FeatureTable features_;
    Dm2500Sheet sheet_;
};

TEST_F(Dm2500ReaderTest, ArcsWithPointsRelativeToTheSheetOrigin) {
    write_records(file("A.ARC"), 2, cat({arc(2101, 0, 3, {{1.5, 0.5}, {2, 1}}), arc(2101, 5, 4, {{0, 0}})}));
    ASSERT_TRUE(read_arcs(file("A.ARC"), true));
    ASSERT_EQ(arcs_.arcs.size(), 2u);
    const ArcRecord& a = arcs_.arcs[0];
    EXPECT_STREQ(a.label, "L2101");
    EXPECT_EQ(a.code, 2101);
    EXPECT_EQ(a.id, 3);
    EXPECT_EQ(a.number, 1);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(arcs_.points[0].x, -1.5);
    EXPECT_EQ(arcs_.points[0].y, 11.5);
    EXPECT_EQ(arcs_.arcs[1].number, 2);
    EXPECT_EQ(arcs_.arcs[1].tag, 5);
    EXPECT_EQ(arcs_.position(4), 1);
    EXPECT_EQ(arcs_.position(5), -1);
}

TEST_F(Dm2500ReaderTest, IdsApartByTheIndexSizeStayApart) {
    // 5 and 262149 share their low 18 bits.
    write_records(file("A.ARC"), 2, cat({arc(1101, 0, 5, {{0, 0}, {0, 1}}), arc(1101, 0, 262149, {{0, 1}, {0, 0}})}));
    write_records(file("A.PGN"), 2, cat({polygon(1101, 7, {5}), polygon(1101, 262151, {262149})}));
    ASSERT_TRUE(read_arcs(file("A.ARC"), true));
    EXPECT_EQ(arcs_.position(5), 0);
    EXPECT_EQ(arcs_.position(262149), 1);
    ASSERT_TRUE(read_polygons(file("A.PGN"), true));
    EXPECT_EQ(features_.position(7), 0);
    EXPECT_EQ(features_.position(262151), 1);
    // Of two records with one ID, the later one is found.
    write_records(file("B.ARC"), 2, cat({arc(1101, 0, 9, {{0, 0}}), arc(1102, 0, 9, {{0, 0}})}));
    ASSERT_TRUE(read_arcs(file("B.ARC"), true));
    EXPECT_EQ(arcs_.position(9), 1);
}

TEST_F(Dm2500ReaderTest, StopsAtALineOfTheWrongKind) {
    write_records(file("A.ARC"), 2, cat({arc(2101, 0, 1, {{0, 0}}), {"P2101,0,2,1", "0,0"}}));
    EXPECT_FALSE(read_arcs(file("A.ARC"), false));
    write_records(file("A.PNT"), 2, {"P2420,1,0,0", "X2420,2,0,0"});
    EXPECT_FALSE(read_points(file("A.PNT"), false));
    const std::string p = file("A.ARC").string(), q = file("A.PNT").string();
    EXPECT_EQ(log_text(), p + " の読み込み中にP2101,0,2,1 でストップしました。\r\n" + q +
                              " の読み込み中に X2420,2,0,0 でストップしました。\r\n");
}

TEST_F(Dm2500ReaderTest, FilesThatEndEarly) {
    // The header promises more than the file holds: inside an arc's points,
    // before a record, and inside a node's extra lines.
    write_records(file("A.ARC"), 1, {"L2101,0,1,3", "0,0", "1,1"});
    EXPECT_FALSE(read_arcs(file("A.ARC"), false));
    write_records(file("B.ARC"), 3, arc(2101, 0, 1, {{0, 0}}));
    EXPECT_FALSE(read_arcs(file("B.ARC"), false));
    write_records(file("A.NOD"), 1, {"1,1,0,0"}, 1);
    EXPECT_TRUE(read_nodes(file("A.NOD"), false));
    // Report flag: a missing file and a zero count are logged only with it.
    EXPECT_FALSE(read_arcs(file("NONE.ARC"), false));
    EXPECT_FALSE(read_arcs(file("NONE.ARC"), true));
    write_records(file("Z.PGN"), 0, {});
    EXPECT_FALSE(read_polygons(file("Z.PGN"), true));
    EXPECT_EQ(log_text(), file("A.ARC").string() + " のレコード数が違います。\r\n" + file("B.ARC").string() +
                              " のレコード数が違います。\r\n" + file("NONE.ARC").string() +
                              " がオープン出来ません。\r\n" + file("Z.PGN").string() + " のレコード数が０です。\r\n");
}

TEST_F(Dm2500ReaderTest, ExtendedNodesSkipTheirExtraLines) {
    // Line feeds alone end the lines here; CR LF elsewhere.
    const std::string h = "DM2500,S,T,0,2,1,9,0,-36000,-8000,-34500,-6000\n";
    test::write_file(file("A.NOD"), h + "1,2,2,1.5,0.5\nskip\nskip\n2,1,0,3,4");
    ASSERT_TRUE(read_nodes(file("A.NOD"), false));
    EXPECT_TRUE(features_.extended);
    ASSERT_EQ(features_.features.size(), 2u);
    EXPECT_EQ(features_.features[0].tag, 2);
    EXPECT_EQ(features_.features[0].extra, 2);
    EXPECT_EQ(features_.features[0].x, -1.5);
    EXPECT_EQ(features_.features[1].id, 2);
    EXPECT_EQ(features_.features[1].y, 13);
    // One extra line missing at the end.
    test::write_file(file("B.NOD"), h + "1,2,2,1.5,0.5\r\nskip\r\n");
    EXPECT_FALSE(read_nodes(file("B.NOD"), false));
}

TEST_F(Dm2500ReaderTest, PolygonNamingAMissingArcIsDroppedAlone) {
    write_records(file("A.ARC"), 2, cat({arc(1101, 0, 11, {{0, 0}, {0, 1}}), arc(1101, 0, 12, {{0, 1}, {0, 0}})}));
    write_records(file("A.PGN"), 3,
                  cat({polygon(1101, 1, {11, -12}), polygon(1101, 2, {11, 12, -99, 11}), polygon(1102, 3, {12})}));
    ASSERT_TRUE(read_arcs(file("A.ARC"), true));
    ASSERT_TRUE(read_polygons(file("A.PGN"), true));
    ASSERT_EQ(features_.features.size(), 2u);
    EXPECT_EQ(features_.features[1].id, 3);
    EXPECT_EQ(features_.features[1].number, 3);  // the dropped one's number stays used
    EXPECT_EQ(features_.features[1].ref_count, 1);
    EXPECT_EQ(features_.references[static_cast<std::size_t>(features_.features[1].ref_first)], 12);
    // The dropped polygon's ID points nowhere (not at the slot polygon 3 took).
    EXPECT_EQ(features_.position(2), -1);
    EXPECT_EQ(features_.position(3), 1);
    EXPECT_EQ(log_text(), file("A.PGN").string() +
                              " :: CODE=1101 , ID=2 (ARCID=99) に対するラインレコードがありません。\r\n");
}

TEST_F(Dm2500ReaderTest, TableCapacitiesStopTheFile) {
    std::vector<std::string> body;
    for (std::size_t i = 0; i <= Dm2500Limits::kFeatures; ++i) body.push_back("P1," + std::to_string(i) + ",0,0");
    write_records(file("A.PNT"), static_cast<int>(body.size()), body);
    EXPECT_FALSE(read_points(file("A.PNT"), false));
    EXPECT_NE(log_text().find(" を処理中にポイント数がオーバーしました。"), std::string::npos);
}

// ---- polygon assembly ------------------------------------------------------------------

class Dm2500Rings : public Dm2500ReaderTest {
protected:
    void SetUp() override {
        Dm2500ReaderTest::SetUp();
        sheet_.origin_north = sheet_.origin_east = 0;
        // 11, 12, 13: a square (0,0)-(10,10) in three arcs, 12 drawn backwards.
        // 20: a hole (2,2)-(4,4); 30 a ring of the same area elsewhere; 6: a
        // connector from the square's corner to the hole; 7 a two-point arc
        // of another tag.
        write_records(file("A.ARC"), 8,
                      cat({arc(1, 0, 11, {{0, 0}, {10, 0}}), arc(1, 0, 12, {{10, 10}, {10, 0}}),
                           arc(1, 0, 13, {{10, 10}, {0, 10}, {0, 0}}),
                           arc(1, 0, 20, {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}),
                           arc(1, 0, 30, {{20, 2}, {22, 2}, {22, 4}, {20, 4}, {20, 2}}),
                           arc(1, 6, 6, {{0, 0}, {2, 2}}), arc(1, 7, 7, {{0, 0}, {2, 2}}),
                           arc(1, 6, 8, {{0, 0}, {20, 2}})}));
        ASSERT_TRUE(read_arcs(file("A.ARC"), true));
    }
    PolygonRings::Result assemble(std::vector<int> refs) {
        return rings_.assemble(refs.data(), static_cast<int>(refs.size()), arcs_);
    }
    std::vector<int> ring_sizes() {
        std::vector<int> sizes;
        const auto& s = rings_.part_starts();
        for (std::size_t i = 0; i < s.size(); ++i)
            sizes.push_back((i + 1 < s.size() ? s[i + 1] : static_cast<int>(rings_.points().size())) - s[i]);
        return sizes;
    }
    PolygonRings rings_;
};

TEST_F(Dm2500Rings, ArcsChainInTheirDirectionOfTravel) {
    EXPECT_EQ(assemble({11, -12, 13}), PolygonRings::Result::kClosed);
    EXPECT_EQ(ring_sizes(), std::vector<int>({5}));  // shared points once
    EXPECT_EQ(rings_.points().front().x, rings_.points().back().x);
    EXPECT_EQ(assemble({11, 12, 13}), PolygonRings::Result::kUnclosed);
    EXPECT_EQ(assemble({11, -12}), PolygonRings::Result::kUnclosed);  // does not return to its start
    EXPECT_EQ(assemble({}), PolygonRings::Result::kUnclosed);
    // A two-point arc of another tag is an ordinary arc, not a connector.
    EXPECT_EQ(assemble({11, -12, 13, 7}), PolygonRings::Result::kUnclosed);
}

TEST_F(Dm2500Rings, HoleReachedThroughAConnector) {
    ASSERT_EQ(assemble({11, 6, 20, 6, -12, 13}), PolygonRings::Result::kClosed);
    EXPECT_EQ(ring_sizes(), std::vector<int>({5, 5}));
    const ShapeHeader h = rings_.header();
    EXPECT_EQ(h.part_count, 2);
    EXPECT_EQ(h.xmin, 0);
    EXPECT_EQ(h.xmax, 10);
    // The hole's points, not the connector's.
    EXPECT_EQ(rings_.points()[5].x, 2);
    EXPECT_EQ(rings_.points()[5].y, 2);
    for (const ShapePoint& p : rings_.points()) EXPECT_FALSE(p.x == 2 && p.y == 0);
}

TEST_F(Dm2500Rings, LargestRingFirstWhateverItsPlaceInTheList) {
    // The island's ring is opened first (ring 0), the lake's through a connector.
    ASSERT_EQ(assemble({20, 6, 11, -12, 13, 6}), PolygonRings::Result::kClosed);
    EXPECT_EQ(rings_.points()[0].x, 0);
    EXPECT_EQ(rings_.points()[5].x, 2);
    // Equal areas keep the order they were opened in.
    ASSERT_EQ(assemble({20, 8, 30, 8}), PolygonRings::Result::kClosed);
    EXPECT_EQ(rings_.points()[0].y, 2);
    EXPECT_EQ(rings_.points()[5].y, 20);
    ASSERT_EQ(assemble({30, 8, 20, 8}), PolygonRings::Result::kClosed);
    EXPECT_EQ(rings_.points()[0].y, 20);
}

TEST(Dm2500RingArea, ShoelaceOverTheClosedRing) {
    const ShapePoint square[] = {{0, 0}, {0, 2}, {3, 2}, {3, 0}, {0, 0}};
    EXPECT_EQ(ring_area(square, 5), 6.0);
    EXPECT_EQ(ring_area(square, 1), 0.0);
}

}  // namespace
}  // namespace grivlet
