// The JMC reader on small files written here: block offsets, rings split at 0,
// annotations with and without attribute lines, the sea option and the
// messages of a layer read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/records.h"
#include "convert/legacy/jmc_job.h"
#include "convert/legacy/jmc_reader.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

using namespace test::rec;

// Checks the JMC reader end to end on fixed-column text built in memory. Each test builds a File,
// writes it through Fixture::open to a temporary folder, then calls read_jmc_layer until it has
// the layers it needs. A call returns the layer code, or 0 when there is nothing more to read.
// Lines, areas, rings and annotations are then looked up in the reader and describe the layer read
// last, so they must be checked before the next call. Messages collect in the fixture over the
// whole file.
struct Fixture {
    test::TempDir dir;
    std::vector<std::string> messages;
    JmcReader reader;
    std::string path_text;

    Fixture() {
        // The callback holds this fixture's address, so a Fixture must stay where it was built; a
        // copy would still log into the first one.
        reader.log = [this](const std::string& m) { messages.push_back(m); };
    }
    // A failed ASSERT_TRUE here leaves only open, not the calling test. path_text is set before
    // the reader is opened, so expected messages can name the path in any case.
    void open(const File& f) {
        const auto p = dir / "5339.dat";
        test::write_file(p, f.text());
        path_text = path_to_text(p);
        ASSERT_TRUE(reader.open(p));
    }
    // The text must contain %s: without it find gives npos and replace throws std::out_of_range.
    std::string with_path(const char* utf8) const {
        std::string t = J(utf8);
        t.replace(t.find("%s"), 2, path_text);
        return t;
    }
};

// The serial doubles as the x of both points, so a coordinate shows which line it came from. The
// record takes two file lines, a header and one coordinate line, and both go into a layer's record
// count.
std::vector<std::string> two_point_line(int serial, int layer_code = 1) {
    return jline(layer_code, 1, serial, 1101, 13101, 13102, {{serial, 0}, {serial, 100}});
}

TEST(JmcReader, BlockSeparatorShiftsTheSerialsOfTheNextBlock) {
    Fixture fx;
    std::vector<std::string> body;
    for (int s = 1; s <= 40; ++s) body = join({body, two_point_line(s)});
    body = join({body, jarea(1, 13101, 1, {1, 2, -3, 0, 4}), {"N"}, {"N"},  // a second N changes nothing
                 two_point_line(3), two_point_line(4), jarea(1, 13102, 2, {3, -4, 0, -3})});
    File f;
    f.add(sheet("533946")).add_layer(1, body);
    fx.open(f);
    ASSERT_EQ(fx.reader.read_jmc_layer(), 1);
    EXPECT_TRUE(fx.messages.empty());
    // The first block's highest serial is 40 and the next block starts from 140, a gap of 100.
    // Serials 3 and 4 of the second block therefore land in slots 143 and 144, clear of the first
    // block's own 3 and 4.
    EXPECT_EQ(fx.reader.offset(), 140);
    ASSERT_TRUE(fx.reader.line(143).used);
    ASSERT_TRUE(fx.reader.line(144).used);
    EXPECT_EQ(fx.reader.used_serials().size(), 42u);
    ASSERT_EQ(fx.reader.areas().size(), 2u);
    const JmcArea& second = fx.reader.areas()[1];
    ASSERT_EQ(second.ring_count, 2u);
    const auto& s = fx.reader.serials();
    const JmcRing& r0 = fx.reader.rings()[second.first_ring];
    const JmcRing& r1 = fx.reader.rings()[second.first_ring + 1];
    // An area points to a run of rings, and a ring to a run of signed serials. The shift moves the
    // number away from 0 and keeps the sign: -4 becomes -144. The separating 0 is in neither ring.
    EXPECT_EQ(std::vector<int>(s.begin() + r0.first, s.begin() + r0.first + r0.count),
              (std::vector<int>{143, -144}));
    EXPECT_EQ(std::vector<int>(s.begin() + r1.first, s.begin() + r1.first + r1.count),
              std::vector<int>{-143});
    // The first block's area still refers to the first block's lines.
    const JmcArea& first = fx.reader.areas()[0];
    const JmcRing& f0 = fx.reader.rings()[first.first_ring];
    EXPECT_EQ(std::vector<int>(s.begin() + f0.first, s.begin() + f0.first + f0.count),
              (std::vector<int>{1, 2, -3}));
    // Entry -3 of the second block: slot 143 backward.
    std::vector<ShapePoint> pts;
    std::vector<int> starts;
    jmc_area_rings(fx.reader, second, pts, starts);
    // Neither ring meets its first point again: each is closed by it.
    EXPECT_EQ(starts, (std::vector<int>{0, 5}));
    // Ring one is two points of slot 143, two of slot 144 reversed and the closing point, 5 in
    // all; ring two is slot 143 reversed plus its closing point, 3 more.
    ASSERT_EQ(pts.size(), 8u);
    EXPECT_DOUBLE_EQ(pts[4].x, pts[0].x);
    EXPECT_DOUBLE_EQ(pts[4].y, pts[0].y);
    // Sheet 533946 starts at 139 deg 45 min east, 35 deg 40 min north and is
    // 7.5 by 5 minutes: x 3 is 3 * 7.5 / 10000 minutes east of it, y 100 is
    // 100 * 5 / 10000 minutes north.
    EXPECT_NEAR(pts[5].x, (8385 + 0.00225) / 60, 1e-12);
    EXPECT_NEAR(pts[5].y, (2140 + 0.05) / 60, 1e-12);
    EXPECT_NEAR(pts[6].x, (8385 + 0.00225) / 60, 1e-12);
    EXPECT_NEAR(pts[6].y, 2140 / 60.0, 1e-12);
    EXPECT_DOUBLE_EQ(pts[7].x, pts[5].x);
    EXPECT_DOUBLE_EQ(pts[7].y, pts[5].y);
}

TEST(JmcReader, EntryZeroEndsARing) {
    Fixture fx;
    File f;
    f.add(sheet("533946"))
        .add_layer(1, join({jline(1, 1, 11, 1, 0, 0, {{0, 0}, {10000, 0}, {10000, 10000}}),
                            jline(1, 1, 12, 1, 0, 0, {{10000, 10000}, {0, 10000}, {0, 0}}),
                            jline(1, 1, 13, 1, 0, 0, {{2000, 2000}, {2000, 8000}, {8000, 8000}, {2000, 2000}}),
                            jarea(1, 13101, 1, {11, 12, 0, 13})}));
    fx.open(f);
    ASSERT_EQ(fx.reader.read_jmc_layer(), 1);
    ASSERT_EQ(fx.reader.areas().size(), 1u);
    std::vector<ShapePoint> pts;
    std::vector<int> starts;
    jmc_area_rings(fx.reader, fx.reader.areas()[0], pts, starts);
    EXPECT_EQ(starts, (std::vector<int>{0, 6}));
    EXPECT_EQ(pts.size(), 10u);
    // Origin 35 deg 40', 139 deg 45'; the sheet is 5' by 7.5'.
    EXPECT_DOUBLE_EQ(pts[1].x, 139.0 + 52.5 / 60.0);
    EXPECT_DOUBLE_EQ(pts[2].y, 35.0 + 45.0 / 60.0);
    EXPECT_EQ(fx.reader.sheet_code(), "533946");
}

// The flag in the annotation record tells whether an attribute line follows. The first note has
// none and must not swallow the second note's record; its style and name stay empty. Style is kept
// as text, so 12 is compared with "12".
TEST(JmcReader, AnnotationsWithAndWithoutAttributeLine) {
    Fixture fx;
    File f;
    const std::string name = J("東京駅");
    f.add(sheet("533946"))
        .add_layer(7, join({jnote(3, {5000, 5000}, false), jnote(4, {0, 10000}, true, 12, name)}));
    fx.open(f);
    ASSERT_EQ(fx.reader.read_jmc_layer(), 7);
    const auto& a = fx.reader.annotations();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].data_code, 3);
    EXPECT_EQ(a[0].style, "");
    EXPECT_EQ(a[0].name, "");
    EXPECT_DOUBLE_EQ(a[0].position.x, 139.0 + 45.0 / 60.0 + 3.75 / 60.0);
    EXPECT_EQ(a[1].style, "12");
    EXPECT_EQ(a[1].name, name);
    EXPECT_DOUBLE_EQ(a[1].position.y, 35.0 + 45.0 / 60.0);
    EXPECT_TRUE(fx.messages.empty());
}

// The sea area, code 99999, comes before the land area on purpose: when it is left out, its entry
// line must still be consumed, or the land area after it would be misread and a message logged.
TEST(JmcReader, SeaAreaIsNotBuiltWhenLeftOut) {
    for (bool sea : {true, false}) {
        Fixture fx;
        fx.reader.set_sea(sea);
        File f;
        f.add(sheet("533946"))
            .add_layer(1, join({two_point_line(1), two_point_line(2), jarea(1, 99999, 1, {1, -2}),
                                jarea(1, 13101, 2, {1, -2})}));
        fx.open(f);
        ASSERT_EQ(fx.reader.read_jmc_layer(), 1);
        std::vector<int> codes;
        for (auto& a : fx.reader.areas()) codes.push_back(a.code);
        EXPECT_EQ(codes, sea ? std::vector<int>({99999, 13101}) : std::vector<int>({13101}));
        EXPECT_TRUE(fx.messages.empty());
    }
}

// Serial 1 is used in layers 2 and 3 and serial 5 in layer 9, which shows that the table of used
// serials starts afresh with each layer. Header kind 3 is refused with a message and a return of
// 0, the same value as at the end of the file.
TEST(JmcReader, EveryLayerIsReadAndHeaderKindsOneAndTwoAreAccepted) {
    Fixture fx;
    File f;
    f.add(sheet("533946"))
        .add_layer(2, two_point_line(1, 2), '1')
        .add_layer(3, two_point_line(1, 3), '2')
        .add_layer(9, two_point_line(5, 9), '2')
        .add_layer(5, two_point_line(1, 5), '3');
    fx.open(f);
    EXPECT_EQ(fx.reader.read_jmc_layer(), 2);
    EXPECT_EQ(fx.reader.line(1).layer_code, 2);
    EXPECT_EQ(fx.reader.read_jmc_layer(), 3);
    EXPECT_EQ(fx.reader.read_jmc_layer(), 9);
    EXPECT_EQ(fx.reader.used_serials(), std::vector<int>{5});
    EXPECT_EQ(fx.reader.read_jmc_layer(), 0);
    ASSERT_EQ(fx.messages.size(), 1u);
    EXPECT_EQ(fx.messages[0], fx.path_text + J(" ファイルのレイヤヘッダに対応できません。\n"));
}

// A layer whose count runs into the next sheet: one message, and the next
// sheet's layer is read on its own origin.
TEST(JmcReader, ShortLayerEndsAtTheNextSheetHeader) {
    Fixture fx;
    File f;
    f.add(sheet("533946")).add(layer(2, 40)).add(two_point_line(1, 2));
    f.add(sheet("533947")).add_layer(2, two_point_line(1, 2));
    fx.open(f);
    // The header promises 40 lines and 2 follow. The layer is still returned with what was read,
    // and the next sheet's header is left for the next call.
    ASSERT_EQ(fx.reader.read_jmc_layer(), 2);
    ASSERT_EQ(fx.messages.size(), 1u);
    EXPECT_EQ(fx.messages[0], fx.with_path("%s [533946] ファイルのレコード数が足りません。\n"));
    ASSERT_EQ(fx.reader.read_jmc_layer(), 2);
    EXPECT_EQ(fx.reader.sheet_code(), "533947");
    // Sheet 533947 lies 7.5 minutes east of 533946, so its origin is 8385 + 7.5 = 8392.5 minutes;
    // with the old origin x would be one sheet too far west.
    EXPECT_DOUBLE_EQ(fx.reader.points()[fx.reader.line(1).first].x, (1 * 7.5 / 10000 + 8392.5) / 60);
    EXPECT_EQ(fx.reader.read_jmc_layer(), 0);
    EXPECT_EQ(fx.messages.size(), 1u);
}

TEST(JmcReader, FaultsAreReportedAndReadingGoesOn) {
    struct Case {
        const char* what;
        File file;
        std::vector<const char*> messages;  // "%s" stands for the path
        // Layer codes in the order they are returned, without the closing 0. The three counts
        // below hold for the last of these layers.
        std::vector<int> codes;
        std::size_t lines_of_last;
        std::size_t areas_of_last;
        std::size_t notes_of_last;
    };
    const std::string M = sheet("533946");
    std::vector<Case> cases;
    // File() is a temporary and add returns a reference to it; the Case takes its own copy before
    // the statement ends.
    cases.push_back({"nothing after the sheet header", File().add(M),
                     {"%s ファイルにデータがありません。\n"}, {}, 0, 0, 0});
    cases.push_back({"no layer header", File().add(M).add(jnote(1, {1, 1}, false)),
                     {"%s ファイルにレイヤヘッダがありません。\n"}, {}, 0, 0, 0});
    cases.push_back({"layer cut short by the next header",
                     File().add(M).add(layer(2, 30)).add(two_point_line(1, 2)).add_layer(3, two_point_line(1, 3)),
                     {"%s [533946] ファイルのレコード数が足りません。\n"}, {2, 3}, 1, 0, 0});
    cases.push_back({"end of file inside the body",
                     File().add(M).add(layer(2, 30)).add(two_point_line(1, 2)),
                     {"%s ファイルのレコード数が足りません。\n"}, {2}, 1, 0, 0});
    // The offset is 1 + 100 = 101, so serial 11900 becomes 12001 and is refused. Serial 2 after it
    // still gets slot 103, which leaves two usable lines.
    cases.push_back({"serial out of range after the offset",
                     File().add(M).add_layer(1, join({two_point_line(1), jarea(1, 1, 1, {1}), {"N"},
                                                      two_point_line(11900), two_point_line(2)})),
                     {"%s ファイルのライン一連番号 [12001] が範囲外です。\n"}, {1}, 2, 1, 0});
    cases.push_back({"coordinate line missing",
                     File().add(M).add_layer(1, join({{two_point_line(1)[0]}, two_point_line(2)})),
                     {"%s ファイルのライン座標レコード数が足りません。\n"}, {1}, 1, 0, 0});
    cases.push_back({"area entry line missing",
                     File().add(M).add_layer(1, join({two_point_line(1), {jarea(1, 1, 1, {1})[0]},
                                                      jarea(1, 2, 2, {-1})})),
                     {"%s ファイルのエリア構成レコード数が足りません。\n"}, {1}, 1, 1, 0});
    // In the second block entry 1 becomes 102, which exists, and -5 becomes -106, which does not.
    // Area 8 is dropped whole, while area 9 after it is kept. The message gives sheet, area number
    // and the shifted entry with its sign.
    cases.push_back({"area entry naming a missing line, shifted by the offset",
                     File().add(M).add_layer(1, join({two_point_line(1), jarea(1, 1, 7, {1}), {"N"},
                                                      two_point_line(1), jarea(1, 2, 8, {1, -5}),
                                                      jarea(1, 3, 9, {-1})})),
                     {"%s ファイルの一部のエリア [533946 - 8 - -106] を構成できません。\n"}, {1}, 2, 2, 0});
    cases.push_back({"area entry above the line table",
                     File().add(M).add_layer(1, join({two_point_line(1), jarea(1, 1, 7, {1, 12000})})),
                     {"%s ファイルの一部のエリア [533946 - 7 - 12000] を構成できません。\n"}, {1}, 1, 0, 0});
    // The note is kept without its attributes, hence two notes. The count of 5 is short as well,
    // but just the attribute message is expected.
    cases.push_back({"attribute line missing at the end of the file",
                     File().add(M).add(layer(7, 5)).add(jnote(1, {1, 1}, false)).add(jnote(1, {1, 1}, true)[0]),
                     {"%s ファイルの属性レコードが足りません。\n"}, {7}, 0, 0, 2});
    // The count of 3 includes the absent attribute line, so the layer ends in step with the next
    // header and no message about the record count follows.
    cases.push_back({"attribute line replaced by a record",
                     File().add(M).add(layer(7, 3)).add(jnote(1, {1, 1}, true)[0]).add(jnote(1, {1, 1}, false))
                         .add_layer(7, jnote(2, {1, 1}, true, 1, "X")),
                     {"%s ファイルの属性レコードが足りません。\n"}, {7, 7}, 0, 0, 1});

    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        fx.open(c.file);
        std::vector<int> codes;
        std::size_t lines = 0, areas = 0, notes = 0;
        while (int code = fx.reader.read_jmc_layer()) {
            codes.push_back(code);
            lines = 0;
            // A slot can be listed as used and yet carry data code 0, so such slots are not
            // counted as lines.
            for (int s : fx.reader.used_serials())
                if (fx.reader.line(s).data_code != 0) ++lines;
            areas = fx.reader.areas().size();
            notes = fx.reader.annotations().size();
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(lines, c.lines_of_last);
        EXPECT_EQ(areas, c.areas_of_last);
        EXPECT_EQ(notes, c.notes_of_last);
        std::vector<std::string> expected;
        for (auto m : c.messages) expected.push_back(fx.with_path(m));
        EXPECT_EQ(fx.messages, expected);
    }
}

}  // namespace
}  // namespace grivlet
