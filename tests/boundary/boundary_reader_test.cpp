// The boundary reader on small files written here: sheet origins, coordinate
// lines, areas and their components, the two readers' differences, and every
// message of a layer read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/records.h"
#include "convert/legacy/boundary_job.h"
#include "convert/legacy/boundary_reader.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

using namespace test::rec;

// Holds one reader together with the folder of its input file and the messages it logs. Settings
// such as set_sea and set_choice go on the reader before the first layer is read. Messages gather
// over all layers of the file, so a test that reads several layers compares the running total.
struct Fixture {
    test::TempDir dir;
    std::vector<std::string> messages;
    BoundaryReader reader;
    std::string path_text;

    explicit Fixture(BoundaryScale scale) : reader(scale) {
        // The callback keeps a pointer to this Fixture, so the object must stay where it was
        // built; a copied or moved one would still log into the old object.
        reader.log = [this](const std::string& m) { messages.push_back(m); };
    }
    void open(const File& f, const char* name = "sheet.sby") {
        const auto p = dir / name;
        test::write_file(p, f.text());
        path_text = path_to_text(p);
        // A fatal assertion in a helper leaves just the helper: the test that called open() goes
        // on after a failure here.
        ASSERT_TRUE(reader.open(p));
    }
    // Layer codes returned until 0.
    std::vector<int> read_all() {
        std::vector<int> codes;
        while (int c = reader.read_boundary_layer()) codes.push_back(c);
        return codes;
    }
};

// A closed square of four lines 1..4 around the middle of the sheet.
std::vector<std::string> square_lines() {
    return join({bline(1, 1, 1101, 13101, 13102, {{2000, 2000}, {8000, 2000}}),
                 bline(1, 2, 1101, 13101, 13102, {{8000, 2000}, {8000, 8000}}),
                 bline(1, 3, 1101, 13101, 13102, {{8000, 8000}, {2000, 8000}}),
                 bline(1, 4, 1101, 13101, 13102, {{2000, 8000}, {2000, 2000}})});
}

// The point is in sheet units, 0 to 10000 along each side whatever the scale; lon and lat are the
// degrees expected for it.
struct OriginCase {
    BoundaryScale scale;
    const char* code;
    Pt point;
    double lon;
    double lat;
};

// The same units cover different spans: a 1:200,000 sheet is 60' by 40', a 1:25,000 sheet 7.5' by
// 5'. For 533900, 5000 units are 30' east and 20' north of the origin, giving 139.5 and 35 deg
// 40'. For 533946, 10000 units east add 7.5' to 139 deg 45', giving 139 deg 52.5'.
TEST(BoundaryReader, SheetOriginsGiveExactDegrees) {
    const OriginCase cases[] = {
        // 53 x 40' = 35 deg 20', 39 + 100 = 139 deg; the middle of the sheet.
        {BoundaryScale::k200000, "533900", {5000, 5000}, 139.5, 35.0 + 40.0 / 60.0},
        // 35 deg 20' + 4 x 5', 139 deg + 6 x 7.5'; x at the top, y at the bottom.
        {BoundaryScale::k25000, "533946", {10000, 0}, 139.0 + 52.5 / 60.0, 35.0 + 40.0 / 60.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Fixture fx(c.scale);
        File f;
        f.add(sheet(c.code)).add_layer(1, bline(1, 7, 1101, 0, 0, {c.point}));
        fx.open(f);
        ASSERT_EQ(fx.reader.read_boundary_layer(), 1);
        ASSERT_EQ(fx.reader.used_serials(), std::vector<int>{7});
        const BoundaryLine& l = fx.reader.line(7);
        // A line does not own its points: first and count mark its stretch of the array that
        // points() returns for the layer.
        ASSERT_EQ(l.count, 1u);
        const ShapePoint p = fx.reader.points()[l.first];
        EXPECT_DOUBLE_EQ(p.x, c.lon);
        EXPECT_DOUBLE_EQ(p.y, c.lat);
        EXPECT_EQ(fx.reader.mesh_id(), "5339");
        // The 1:200,000 reader cuts the code to its first four digits, while the 1:25,000 reader
        // keeps all six. mesh_id() has four digits in both.
        EXPECT_EQ(fx.reader.sheet_code(), c.scale == BoundaryScale::k200000 ? "5339" : "533946");
        EXPECT_EQ(fx.reader.read_boundary_layer(), 0);
        EXPECT_TRUE(fx.messages.empty());
    }
}

TEST(BoundaryReader, FifteenPointsOnThreeCoordinateLines) {
    Fixture fx(BoundaryScale::k200000);
    std::vector<Pt> pts;
    // x rises as y falls, so swapped coordinates or a point lost at a line change would show. The
    // last point, i = 14, is (1400, 8600).
    for (int i = 0; i < 15; ++i) pts.push_back({i * 100, 10000 - i * 100});
    const auto first = bline(1, 5, 1101, 1, 2, pts);
    ASSERT_EQ(first.size(), 4u);  // the record and 7 + 7 + 1 points
    // Ten characters hold the single point left over, five for x and five for y.
    EXPECT_EQ(first[3].size(), 10u);
    File f;
    f.add(sheet("533900")).add_layer(1, join({first, bline(2, 6, 1102, 3, 4, {{1, 2}, {3, 4}})}));
    fx.open(f);
    ASSERT_EQ(fx.reader.read_boundary_layer(), 1);
    const BoundaryLine& l = fx.reader.line(5);
    ASSERT_EQ(l.count, 15u);
    EXPECT_EQ(l.data_code, 1);
    EXPECT_EQ(l.line_code, 1101);
    EXPECT_EQ(l.left_code, 1);
    EXPECT_EQ(l.right_code, 2);
    const ShapePoint last = fx.reader.points()[l.first + 14];
    // Worked in minutes, then divided by 60: 1400 units of 60' are 8.4', and 139 deg is 8340', so
    // x is 8348.4' or 139.14 deg. For y, 8600 units of 40' are 34.4', added to 53 x 40' = 2120'.
    EXPECT_DOUBLE_EQ(last.x, (1400 * 60 / 10000.0 + 8340) / 60);
    EXPECT_DOUBLE_EQ(last.y, (8600 * 40 / 10000.0 + 2120) / 60);
    // The record after the three coordinate lines is read as a record.
    EXPECT_EQ(fx.reader.line(6).count, 2u);
    EXPECT_EQ(fx.reader.line(6).data_code, 2);
    EXPECT_TRUE(fx.messages.empty());
}

TEST(BoundaryReader, SeaAreasAreLeftOutOnlyWhenAsked) {
    for (bool sea : {true, false}) {
        Fixture fx(BoundaryScale::k200000);
        // True keeps the areas with code 99999, false drops them. The ordinary area that follows
        // must come out the same either way, which is why the checks below take the last area.
        fx.reader.set_sea(sea);
        File f;
        f.add(sheet("533900"))
            .add_layer(1, join({square_lines(),
                                {barea(99999, {100, 100}, 1, "SEA")},
                                component(1, {1, 2, 3, 4}),
                                {barea(13101, {5000, 5000}, 1, "TOKYO", "CHIYODA", "KU")},
                                component(1, {1, 2, 3, 4})}));
        fx.open(f);
        ASSERT_EQ(fx.reader.read_boundary_layer(), 1);
        std::vector<int> codes;
        for (auto& a : fx.reader.areas()) codes.push_back(a.code);
        EXPECT_EQ(codes, sea ? std::vector<int>({99999, 13101}) : std::vector<int>({13101}));
        // The sea area's component line passes as an ignored line.
        EXPECT_TRUE(fx.messages.empty());
        const BoundaryArea& tokyo = fx.reader.areas().back();
        // The first two names are fixed fields of 8 and 16 characters and keep their trailing
        // spaces; the third comes back unpadded. Code that compares or shows the first two has to
        // allow for the spaces.
        EXPECT_EQ(tokyo.names[0], "TOKYO   ");
        EXPECT_EQ(tokyo.names[1], "CHIYODA         ");
        EXPECT_EQ(tokyo.names[2], "KU");
        EXPECT_DOUBLE_EQ(tokyo.representative.x, 139.5);
        EXPECT_EQ(tokyo.component_count, 1u);
    }
}

TEST(BoundaryReader, UntickedLayerIsPassedOverSilently) {
    Fixture fx(BoundaryScale::k200000);
    fx.reader.set_choice(5, {false, false, false});
    File f;
    // Layer 5's body is full of faults that would each be reported if read.
    f.add(sheet("533900"))
        .add_layer(5, join({bline(1, 0, 1, 0, 0, {{1, 1}}), bline(1, 4000, 1, 0, 0, {{1, 1}}),
                            {barea(50001, {1, 1}, 1, "LAKE", "", "", true)}, component(1, {77})}))
        .add_layer(1, square_lines());
    fx.open(f);
    // A layer with nothing ticked still returns its code, with empty tables. Returning 0 for it
    // would look like the end of the file and stop a caller's loop before layer 1.
    EXPECT_EQ(fx.reader.read_boundary_layer(), 5);
    EXPECT_TRUE(fx.reader.used_serials().empty());
    EXPECT_TRUE(fx.reader.areas().empty());
    EXPECT_EQ(fx.reader.read_boundary_layer(), 1);
    EXPECT_EQ(fx.reader.used_serials(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(fx.reader.read_boundary_layer(), 0);
    EXPECT_TRUE(fx.messages.empty());
}

TEST(BoundaryReader, ShortLayerGivesOneMessageAndTheNextLayerIsRead) {
    struct Case {
        BoundaryScale scale;
        const char* code;
        std::string next_header;  // what interrupts the short layer
        std::string message;      // after the path
    };
    const Case cases[] = {
        {BoundaryScale::k200000, "533900", layer(5, 2), J(" ファイルのレコード数が足りません。\n")},
        {BoundaryScale::k25000, "533946", layer(5, 2), J(" ファイルの図郭 533946 のレコード数が足りません。\n")},
        // In the 1:25,000 files a new sheet header also ends the layer.
        {BoundaryScale::k25000, "533946", sheet("533947"),
         J(" ファイルの図郭 533946 のレコード数が足りません。\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Fixture fx(c.scale);
        File f;
        // The header announces 20 lines but the square supplies 8, so the next header turns up
        // where a ninth was due. The lines already read are kept, and the layer is returned as
        // usual.
        f.add(sheet(c.code)).add(layer(1, 20)).add(square_lines()).add(c.next_header);
        // After a new sheet header a layer header must follow before any record, so this case
        // needs one more line than those interrupted by a layer header.
        if (c.next_header[0] == 'M') f.add(layer(5, 2));
        f.add(bline(1, 9, 5101, 0, 0, {{0, 0}}));
        fx.open(f);
        EXPECT_EQ(fx.reader.read_boundary_layer(), 1);
        EXPECT_EQ(fx.reader.used_serials().size(), 4u);
        ASSERT_EQ(fx.messages.size(), 1u);
        EXPECT_EQ(fx.messages[0], fx.path_text + c.message);
        EXPECT_EQ(fx.reader.read_boundary_layer(), 5);
        // The tables hold one layer at a time: the four serials of layer 1 are gone once layer 5
        // is read. Whatever is needed from a layer has to be taken before the next call.
        EXPECT_EQ(fx.reader.used_serials(), std::vector<int>{9});
        EXPECT_EQ(fx.reader.read_boundary_layer(), 0);
        EXPECT_EQ(fx.messages.size(), 1u);
        if (c.next_header[0] == 'M') {
            EXPECT_EQ(fx.reader.sheet_code(), "533947");
        }
    }
}

TEST(BoundaryReader, SharedPointOfJoinedLinesOccursTwice) {
    Fixture fx(BoundaryScale::k200000);
    File f;
    f.add(sheet("533900"))
        .add_layer(1, join({bline(1, 12, 1101, 0, 0, {{0, 0}, {10000, 0}, {10000, 10000}}),
                            bline(1, 13, 1101, 0, 0, {{0, 0}, {0, 10000}, {10000, 10000}}),
                            {barea(13101, {5000, 5000}, 1, "A")},
                            component(1, {12, -13})}));
    fx.open(f);
    ASSERT_EQ(fx.reader.read_boundary_layer(), 1);
    ASSERT_EQ(fx.reader.areas().size(), 1u);
    std::vector<ShapePoint> pts;
    std::vector<int> starts;
    boundary_area_rings(fx.reader, fx.reader.areas()[0], pts, starts);
    ASSERT_EQ(starts, std::vector<int>{0});
    // Sheet 533900: 139 to 140 degrees east, 35 deg 20 min to 36 deg north.
    const double south = 35 + 20 / 60.0;
    const std::vector<std::pair<double, double>> expected = {{139, south}, {140, south}, {140, 36},
                                                             {140, 36},    {139, 36},   {139, south}};
    ASSERT_EQ(pts.size(), expected.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // A tolerance is used because the expected corners are worked out in degrees here, by
        // another sequence of roundings than the reader's.
        EXPECT_NEAR(pts[i].x, expected[i].first, 1e-12) << i;
        EXPECT_NEAR(pts[i].y, expected[i].second, 1e-12) << i;
    }
}

TEST(BoundaryReader, ARingWhoseLinesDoNotMeetIsClosedByItsFirstPoint) {
    Fixture fx(BoundaryScale::k200000);
    File f;
    f.add(sheet("533900"))
        .add_layer(1, join({bline(1, 12, 1101, 0, 0, {{0, 0}, {10000, 0}, {10000, 10000}}),
                            {barea(13101, {5000, 5000}, 1, "A")},
                            component(1, {12})}));
    fx.open(f);
    ASSERT_EQ(fx.reader.read_boundary_layer(), 1);
    std::vector<ShapePoint> pts;
    std::vector<int> starts;
    boundary_area_rings(fx.reader, fx.reader.areas()[0], pts, starts);
    ASSERT_EQ(starts, std::vector<int>{0});
    // Three points come from the line and the fourth is a copy of the first. The last check shows
    // that the line itself did not end where it began, so the closing point had to be added.
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_DOUBLE_EQ(pts[3].x, pts[0].x);
    EXPECT_DOUBLE_EQ(pts[3].y, pts[0].y);
    EXPECT_NE(pts[2].y, pts[0].y);
}

TEST(BoundaryReader, ComponentLinesContinueAndSignsFollowTheComponentNumber) {
    Fixture fx(BoundaryScale::k200000);
    // Fourteen lines of two points each: a component of 14 serials takes two
    // component lines. A component numbered 0 or below turns its serials round.
    std::vector<std::string> body;
    std::vector<int> serials;
    for (int s = 1; s <= 14; ++s) {
        auto l = bline(1, s, 1101, 0, 0, {{s * 100, 0}, {s * 100 + 100, 0}});
        body.insert(body.end(), l.begin(), l.end());
        serials.push_back(s);
    }
    // The 2 announces two components, the one numbered 1 and the one numbered -2. Both must be
    // found for the area to be kept.
    body.push_back(barea(13101, {1, 1}, 2, "A"));
    for (auto& l : component(1, serials)) body.push_back(l);
    for (auto& l : component(-2, {3, -4})) body.push_back(l);
    File f;
    f.add(sheet("533900")).add_layer(1, body);
    fx.open(f);
    ASSERT_EQ(fx.reader.read_boundary_layer(), 1);
    EXPECT_TRUE(fx.messages.empty());
    ASSERT_EQ(fx.reader.areas().size(), 1u);
    ASSERT_EQ(fx.reader.components().size(), 2u);
    EXPECT_EQ(fx.reader.components()[0].count, 14u);
    EXPECT_EQ(fx.reader.components()[1].count, 2u);
    const auto& s = fx.reader.serials();
    EXPECT_EQ(std::vector<int>(s.begin(), s.begin() + 14), serials);
    // All components of a layer share one array of serials: the first fills 0 to 13, so the second
    // starts at 14. Its serials 3 and -4 are stored as -3 and 4, the sign of the component number
    // already applied, so later code needs to look at the serial's sign alone.
    EXPECT_EQ(s[14], -3);
    EXPECT_EQ(s[15], 4);
}

// A complete component followed by a line that repeats its number: the
// 1:25,000 reader passes over it, the 1:200,000 reader takes it as the next
// component (whose serials are then missing).
TEST(BoundaryReader, RepeatedComponentLineDiffersBetweenTheReaders) {
    for (auto scale : {BoundaryScale::k25000, BoundaryScale::k200000}) {
        Fixture fx(scale);
        std::vector<std::string> body = square_lines();
        body.push_back(barea(13101, {1, 1}, 2, "A"));
        for (auto& l : component(1, {1, 2, 3, 4})) body.push_back(l);
        body.push_back(num(1, 5) + num(4, 4));  // the repeated line, no serials
        for (auto& l : component(2, {1, 2, 3, 4})) body.push_back(l);
        File f;
        f.add(sheet("533946")).add_layer(1, body);
        fx.open(f);
        ASSERT_EQ(fx.reader.read_boundary_layer(), 1);
        if (scale == BoundaryScale::k25000) {
            EXPECT_TRUE(fx.messages.empty());
            ASSERT_EQ(fx.reader.areas().size(), 1u);
            EXPECT_EQ(fx.reader.areas()[0].component_count, 2u);
        } else {
            // Here the repeated line fills the place of the second component. Its four serials are
            // missing, so the whole area goes, although component 1 was sound. The real component
            // 2 is then left over and passes without a message of its own.
            ASSERT_EQ(fx.messages.size(), 1u);
            EXPECT_EQ(fx.messages[0], fx.path_text + J(" ファイルの一部のエリアを構成できません。\n"));
            EXPECT_TRUE(fx.reader.areas().empty());
        }
    }
}

TEST(BoundaryReader, OnlyTheTickedPartsOfALayerAreRead) {
    // Points only: areas are kept without reading their components; lines
    // are not read at all, so their faults go unreported.
    Fixture fx(BoundaryScale::k200000);
    // The third flag stands for the points of the areas. Serial 4000 lies outside the permitted
    // range and would give a message if the lines were read.
    fx.reader.set_choice(1, {false, false, true});
    File f;
    f.add(sheet("533900"))
        .add_layer(1, join({bline(1, 4000, 1, 0, 0, {{1, 1}}), {barea(13101, {5000, 5000}, 1, "A")},
                            component(1, {1, 2, 3, 4})}));
    fx.open(f);
    ASSERT_EQ(fx.reader.read_boundary_layer(), 1);
    EXPECT_TRUE(fx.messages.empty());
    EXPECT_TRUE(fx.reader.used_serials().empty());
    ASSERT_EQ(fx.reader.areas().size(), 1u);
    // The area record announces one component, yet the count is 0 because the component lines were
    // passed over. Rings cannot be built from an area read this way.
    EXPECT_EQ(fx.reader.areas()[0].component_count, 0u);
}

// Each faulty file: the messages (after the path, or formatted with it) and
// the layer codes read.
TEST(BoundaryReader, FaultsAreReportedAndReadingGoesOn) {
    // One row of the table: a faulty file and what reading it to the end must give. The last two
    // fields describe the last layer that was returned, and stay empty and 0 when a fault comes
    // before any layer.
    struct Case {
        const char* what;
        File file;
        std::vector<std::string> messages;  // "%s" stands for the path
        std::vector<int> codes;
        std::vector<int> serials_of_last;  // serials of the last layer read
        std::size_t areas_of_last;
    };
    const std::string M = sheet("533900");
    std::vector<Case> cases;
    cases.push_back({"nothing after the sheet header", File().add(M),
                     {"%s ファイルにデータがありません。\n"}, {}, {}, 0});
    cases.push_back({"no layer header after the sheet header",
                     File().add(M).add(bline(1, 1, 1, 0, 0, {{1, 1}})),
                     {"%s ファイルにレイヤヘッダがありません。\n"}, {}, {}, 0});
    cases.push_back({"layer header kind not 2", File().add(M).add(layer(1, 0, '1')),
                     {"%s ファイルのレイヤヘッダに対応できません。\n"}, {}, {}, 0});
    // An unsupported layer code ends the reading: the sound layer 1 after it is not returned, so
    // the list of codes is empty. Faults inside a layer's body, further down, cost a line or an
    // area but not the layer.
    cases.push_back({"layer code 3", File().add(M).add(layer(3, 0)).add(layer(1, 0)),
                     {"%s ファイルのレイヤコードに対応できません。\n"}, {}, {}, 0});
    // Nine lines are announced and the square has eight. The end of the file counts as a shortage
    // like any other, and the four lines read are still handed over.
    cases.push_back({"end of file inside the body", File().add(M).add(layer(1, 9)).add(square_lines()),
                     {"%s ファイルのレコード数が足りません。\n"}, {1}, {1, 2, 3, 4}, 0});
    // Usable serials run from 1 to 2999, tested here on both sides of each limit that matters: 0
    // and 3000 are refused with a message each, 2999 is stored.
    cases.push_back({"serials 0 and 3000",
                     File().add(M).add_layer(1, join({bline(1, 0, 1, 0, 0, {{1, 1}}),
                                                      bline(1, 3000, 1, 0, 0, {{1, 1}}),
                                                      bline(1, 2999, 1, 0, 0, {{1, 1}})})),
                     {"%s ファイルのライン一連番号 [0] が範囲外です。\n",
                      "%s ファイルのライン一連番号 [3000] が範囲外です。\n"},
                     {1}, {2999}, 0});
    cases.push_back({"coordinate line replaced by the next record",
                     File().add(M).add_layer(1, join({{bline(1, 1, 1, 0, 0, {{1, 1}}, 8)[0]},
                                                      bline(1, 2, 1, 0, 0, {{1, 1}})})),
                     {"%s ファイルのライン座標レコード数が足りません。\n"}, {1}, {1, 2}, 0});
    // The first area announces two components and has one. The record of the second area arrives
    // in its place, so the first is dropped and the second is read from that same record.
    cases.push_back({"area whose component lines are cut short",
                     File().add(M).add_layer(1, join({square_lines(),
                                                      {barea(13101, {1, 1}, 2, "A")},
                                                      component(1, {1, 2, 3, 4}),
                                                      {barea(13102, {1, 1}, 1, "B")},
                                                      component(1, {1, 2, 3, 4})})),
                     {"%s ファイルのエリア構成レコード数が足りません。\n"}, {1}, {1, 2, 3, 4}, 1});
    // Serial 5 has no line. One bad component is enough to drop the whole area, even with a sound
    // second one, while the next area is kept.
    cases.push_back({"area using a line that is not there",
                     File().add(M).add_layer(1, join({square_lines(),
                                                      {barea(13101, {1, 1}, 2, "A")},
                                                      component(1, {1, 2, 5}),
                                                      component(2, {1, 2, 3, 4}),
                                                      {barea(13102, {1, 1}, 1, "B")},
                                                      component(1, {4, 3, 2, 1})})),
                     {"%s ファイルの一部のエリアを構成できません。\n"}, {1}, {1, 2, 3, 4}, 1});
    // 99999 is far beyond the largest usable serial, so it must be tested against the table's size
    // before it is used as an index.
    cases.push_back({"serial above the line table in a component",
                     File().add(M).add_layer(1, join({square_lines(),
                                                      {barea(13101, {1, 1}, 1, "A")},
                                                      component(1, {1, 2, 3, 99999})})),
                     {"%s ファイルの一部のエリアを構成できません。\n"}, {1}, {1, 2, 3, 4}, 0});
    // A line with data code 0 is present and its serial is listed, but no area may be built from
    // it. Being in the list is therefore not enough to make a line usable.
    cases.push_back({"unusable line (data code 0) in a component",
                     File().add(M).add_layer(1, join({bline(0, 1, 1, 0, 0, {{1, 1}, {2, 2}}),
                                                      {barea(13101, {1, 1}, 1, "A")},
                                                      component(1, {1})})),
                     {"%s ファイルの一部のエリアを構成できません。\n"}, {1}, {1}, 0});

    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx(BoundaryScale::k200000);
        fx.open(c.file);
        std::vector<int> codes;
        std::vector<int> serials;
        std::size_t areas = 0;
        while (int code = fx.reader.read_boundary_layer()) {
            // Serials and areas are copied inside the loop because the next call replaces them;
            // the values left at the end belong to the last layer returned.
            codes.push_back(code);
            serials = fx.reader.used_serials();
            areas = fx.reader.areas().size();
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(serials, c.serials_of_last);
        EXPECT_EQ(areas, c.areas_of_last);
        std::vector<std::string> expected;
        for (auto& m : c.messages) {
            std::string t = J(m);
            t.replace(t.find("%s"), 2, fx.path_text);
            expected.push_back(t);
        }
        EXPECT_EQ(fx.messages, expected);
    }
}

TEST(BoundaryReader, LineWithMissingCoordinatesIsUnusable) {
    Fixture fx(BoundaryScale::k200000);
    File f;
    // Eight points announced, one coordinate line given, then the next record.
    f.add(sheet("533900"))
        .add_layer(1, join({{bline(1, 1, 1, 0, 0, {{1, 1}}, 8)[0]}, coordinate_lines({{1, 1}}),
                            bline(1, 2, 1, 0, 0, {{1, 1}})}));
    fx.open(f);
    ASSERT_EQ(fx.reader.read_boundary_layer(), 1);
    // Eight points need two coordinate lines, seven on the first and one on the second, and just
    // one is there. Setting the data code to 0 marks the line as unusable, the same mark an area
    // check meets when a file carries that code itself.
    EXPECT_EQ(fx.reader.line(1).data_code, 0);
    EXPECT_EQ(fx.reader.line(2).data_code, 1);
    EXPECT_EQ(fx.messages.size(), 1u);
}

TEST(BoundaryReader, LineEndsAndShortLinesOutsideLayers) {
    // LF-only line ends, a last line without line end, and short lines between
    // layers are all fine.
    Fixture fx(BoundaryScale::k200000);
    File f;
    f.add(sheet("533900")).add_layer(1, bline(1, 1, 1, 0, 0, {{1, 1}})).add("short line").add("");
    f.add_layer(5, bline(1, 2, 1, 0, 0, {{1, 1}}));
    std::string text = f.text("\n");
    // Removes the final line feed, so that the last coordinate line ends with the file. The file
    // is written by hand here because open() of the fixture uses the default line ends.
    text.pop_back();
    const auto p = fx.dir / "lf.sby";
    test::write_file(p, text);
    ASSERT_TRUE(fx.reader.open(p));
    EXPECT_EQ(fx.read_all(), (std::vector<int>{1, 5}));
    // The count covers every byte, line ends and skipped lines included, so it reaches the file
    // size exactly at the end.
    EXPECT_EQ(fx.reader.consumed(), text.size());
    EXPECT_TRUE(fx.messages.empty());
}

}  // namespace
}  // namespace grivlet

namespace grivlet {
namespace {

// Lines longer than the read buffer and lines across its ends come out whole;
// a line moved back comes again and is counted once.
TEST(RecordLines, LinesAcrossBufferEnds) {
    test::TempDir dir;
    // The first line alone is over 3 MiB, and an empty line follows soon after. The filler lines
    // run from 0 to 96 characters, so line ends fall at ever different places in the buffer.
    std::vector<std::string> lines = {std::string(3 * 1024 * 1024 + 5, 'x'), "short", ""};
    for (int i = 0; lines.size() < 200000; ++i) lines.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26));
    std::string text;
    // Even lines end in LF and odd ones in CR LF. A CR LF pair split between two buffer fills must
    // still be removed as a whole.
    for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i % 2 ? "\r\n" : "\n");
    text += "last";
    // Added to the expected lines after the text is built; earlier, the loop above would have
    // given it a line end.
    lines.push_back("last");
    test::write_file(dir / "f.txt", text);
    for (std::size_t buffer : {std::size_t{0}, std::size_t{7}}) {
        LineReader f({}, buffer);
        ASSERT_TRUE(f.open(dir / "f.txt"));
        std::string_view s;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_TRUE(f.next(s)) << i;
            ASSERT_EQ(s, lines[i]) << i;
            if (i == 1000) {
                f.unread();
                ASSERT_TRUE(f.next(s));
                ASSERT_EQ(s, lines[i]);
            }
        }
        EXPECT_FALSE(f.next(s));
        EXPECT_EQ(f.position(), text.size());
    }
}

TEST(RecordFields, ReadLikeAtoi) {
    const struct {
        const char* line;
        std::size_t off, width;
        int value;
    } cases[] = {{"  123", 0, 5, 123}, {"   -7", 0, 5, -7}, {"12 34", 0, 5, 12}, {"abcde", 0, 5, 0},
                 {"1", 0, 5, 1},       {"12345", 3, 5, 45}, {"123", 5, 5, 0},   {"99999999", 0, 8, 99999999},
                 {"x+42x", 1, 3, 42}};
    // Reading stops at the first character that is not part of a number, so "12 34" gives 12 and
    // "abcde" gives 0. A field cut off by the end of the line uses what is there, and one wholly
    // past the end gives 0. In "x+42x" the width keeps the last x out.
    for (const auto& c : cases) EXPECT_EQ(field_int(c.line, c.off, c.width), c.value) << c.line;
    EXPECT_EQ(field_text("abc", 1, 5), "bc");
    // Offset 4 lies beyond the three characters. A plain substr would throw there, so the offset
    // has to be checked first; short lines depend on getting an empty text.
    EXPECT_EQ(field_text("abc", 4, 5), "");
}

}  // namespace
}  // namespace grivlet
