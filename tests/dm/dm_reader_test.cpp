// The group reader: coordinates, the five converted element types, the log
// messages of short records, header errors and progress by bytes.
#include <gtest/gtest.h>

#include "convert/dm/dm_lines.h"
#include "convert/dm/dm_reader.h"
#include "job/error_log.h"
#include "dm_text.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet::dm {
namespace {

using grivlet::test::read_file;
using grivlet::test::TempDir;
using namespace grivlet::dm::test;

struct Collected : ElementSink {
    struct Line {
        int type, layer, code, line_flag, value;
        std::vector<ShapePoint> points;
    };
    std::vector<int> groups;
    std::vector<Line> lines;
    std::vector<PointElement> points;
    std::vector<DirectionElement> directions;
    std::vector<AnnotationElement> annotations;

    void begin_group(int layer) override { groups.push_back(layer); }
    void line(const LineElement& e) override {
        lines.push_back({e.type, e.layer, e.code, e.line_flag, e.value, *e.points});
    }
    void point(const PointElement& e) override { points.push_back(e); }
    void direction(const DirectionElement& e) override { directions.push_back(e); }
    void annotation(const AnnotationElement& e) override { annotations.push_back(e); }
};

struct Steps : Progress {
    std::int64_t total = 0;
    int calls = 0;
    void set_message(const std::string&) override {}
    void advance(const std::string& item, std::int64_t steps) override {
        EXPECT_EQ(item, J("シェープファイルに変換中・・・"));
        total += steps;
        ++calls;
    }
};

// Everything collected as text, to compare two readings.
std::string describe(const Collected& c) {
    std::string out;
    char buf[160];
    for (int g : c.groups) out += "G" + std::to_string(g) + "\n";
    for (const auto& l : c.lines) {
        std::snprintf(buf, sizeof buf, "L%d %d %d %d %d:", l.type, l.layer, l.code, l.line_flag, l.value);
        out += buf;
        for (const auto& p : l.points) {
            std::snprintf(buf, sizeof buf, " %.17g,%.17g", p.x, p.y);
            out += buf;
        }
        out += "\n";
    }
    for (const auto& p : c.points) {
        std::snprintf(buf, sizeof buf, "P%d %d %d %.17g %.17g %.17g\n", p.layer, p.code, p.value, p.x, p.y, p.height);
        out += buf;
    }
    for (const auto& d : c.directions) {
        std::snprintf(buf, sizeof buf, "D%d %d %d %.17g %.17g %.17g %.17g\n", d.layer, d.code, d.value, d.x, d.y,
                      d.angle, d.direction);
        out += buf;
    }
    for (const auto& a : c.annotations) {
        std::snprintf(buf, sizeof buf, "A%d %d %d %d %d %d %d %.17g %.17g ", a.layer, a.code, a.vertical, a.angle,
                      a.size, a.thickness, a.line_size, a.x, a.y);
        out += buf + a.text + "\n";
    }
    return out;
}

// Reads a whole file through its path, with the given line buffer size;
// returns the log text (UTF-8, LF).
struct Reading {
    Collected got;
    Steps steps;
    std::vector<int> returned;
    std::string log;
    int log_count = 0;

    Reading(const std::filesystem::path& file, std::size_t buffer_size) {
        TempDir dir;
        ErrorLog errors;
        EXPECT_TRUE(errors.open(dir.path()));
        LineReader in(buffer_size);
        EXPECT_TRUE(in.open(file));
        GroupReader reader(in, "F.DM", errors, &steps);
        int layer = 0;
        while (reader.next_group(got, layer)) returned.push_back(layer);
        log_count = errors.count();
        errors.finish(host_, "");
        log = cp932_to_utf8(read_file(dir / "errorlog.txt"));
        std::string lf;
        for (char c : log)
            if (c != '\r') lf += c;
        log = lf;
    }
    grivlet::RecordingHost host_;
};

// The bytes as a file in a folder of its own.
struct FileOf {
    TempDir dir;
    std::filesystem::path file;
    explicit FileOf(const std::string& bytes) : file(dir / "F.DM") { grivlet::test::write_file(file, bytes); }
};

// Reads the bytes from a file with the normal buffer, and again with a buffer
// of 7 bytes (a refill on every line): both readings must agree.
struct ReadAll : FileOf, Reading {
    explicit ReadAll(const std::string& bytes) : FileOf(bytes), Reading(file, 0) {
        const Reading tiny(file, 7);
        EXPECT_EQ(describe(tiny.got), describe(got));
        EXPECT_EQ(tiny.returned, returned);
        EXPECT_EQ(tiny.log, log);
        EXPECT_EQ(tiny.steps.total, steps.total);
    }
};

std::vector<std::string> mm_header() {
    // Unit 1 (millimetres), lower-left corner X0 = -30, Y0 = -12 metres.
    return header("09LD3511", "", 1, -30, -12, 100, 100, 1);
}

TEST(DmReader, MillimetreUnitAndNegativeCorner) {
    auto v = mm_header();
    v.push_back(group(73, {{5, 1}}));
    v.push_back(element(5, 73, 1, '0').num(36, 42, 500).num(43, 49, 500).num(50, 56, 42));
    ReadAll r(join(v));
    ASSERT_EQ(r.got.points.size(), 1u);
    EXPECT_DOUBLE_EQ(r.got.points[0].x, -11.5);
    EXPECT_DOUBLE_EQ(r.got.points[0].y, -29.5);
    EXPECT_EQ(r.got.points[0].value, 42);
    EXPECT_EQ(r.returned, std::vector<int>{73});
    EXPECT_EQ(r.log_count, 0);
}

TEST(DmReader, ScaleByUnitAndRoundingToThousandths) {
    // Unit 10: centimetres; anything else: metres. 100 + 1.2345 is taken to
    // the nearest thousandth, half away from zero: 101.235.
    for (auto [unit, expect_x] : {std::pair{10, 112.345}, std::pair{0, 1334.5}, std::pair{1, 101.235}}) {
        auto v = header("X", "", 1, 200, 100, 9000, 9000, unit);
        v.push_back(group(73, {{5, 1}}));
        v.push_back(element(5, 73, 1, '0').put(36, "  100.0").put(43, " 1234.5"));
        ReadAll r(join(v));
        ASSERT_EQ(r.got.points.size(), 1u) << unit;
        EXPECT_DOUBLE_EQ(r.got.points[0].x, expect_x) << unit;
    }
}

TEST(DmReader, PointWithHeightTakesTheFollowingCoordinateLine) {
    auto v = mm_header();
    v.push_back(group(73, {{5, 3}}));
    v.push_back(element(5, 73, 1, '3').num(36, 42, 1).num(43, 49, 1).num(50, 56, 1234));
    v.push_back(coords({15000, 20000, 45678}));
    // Dimension flag other than "0" followed by a record: the point stays.
    v.push_back(element(5, 73, 2, '3').num(36, 42, 1000).num(43, 49, 2000));
    // Flag "0": the following line is not read.
    v.push_back(element(5, 73, 3, '0').num(36, 42, 3000).num(43, 49, 4000));
    ReadAll r(join(v));
    ASSERT_EQ(r.got.points.size(), 3u);
    EXPECT_DOUBLE_EQ(r.got.points[0].x, 20 - 12);
    EXPECT_DOUBLE_EQ(r.got.points[0].y, 15 - 30);
    EXPECT_DOUBLE_EQ(r.got.points[0].height, 45.678);
    EXPECT_DOUBLE_EQ(r.got.points[1].x, 2 - 12);
    EXPECT_DOUBLE_EQ(r.got.points[1].height, 0);
    EXPECT_DOUBLE_EQ(r.got.points[2].y, 3 - 30);
    EXPECT_EQ(r.log_count, 0);
}

TEST(DmReader, DirectionAngles) {
    struct Case {
        long long x2, y2;  // direction point (X northing, Y easting) from (10000, 10000)
        double angle, direction;
    };
    const Case cases[] = {
        {20000, 10000, 90, 0},    // north
        {10000, 20000, 0, 90},    // east
        {10000, 0, 180, 270},     // west
        {0, 10000, 270, 180},     // south
        {20000, 20000, 45, 45},   // north-east
        {0, 20000, 315, 135},     // south-east
        {0, 0, 225, 225},         // south-west
        {20000, 0, 135, 315},     // north-west
        {10000, 10000, 0, 90},    // same point
    };
    auto v = mm_header();
    v.push_back(group(35, {{6, 9}}));
    for (const Case& c : cases) {
        v.push_back(element(6, 35, 1).num(50, 56, 7));
        v.push_back(coords({10000, 10000, c.x2, c.y2}));
    }
    ReadAll r(join(v));
    ASSERT_EQ(r.got.directions.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NEAR(r.got.directions[i].angle, cases[i].angle, 1e-9) << i;
        EXPECT_NEAR(r.got.directions[i].direction, cases[i].direction, 1e-9) << i;
        EXPECT_DOUBLE_EQ(r.got.directions[i].x, 10 - 12);
        EXPECT_DOUBLE_EQ(r.got.directions[i].y, 10 - 30);
    }
    EXPECT_EQ(r.got.directions[0].value, 7);
}

TEST(DmReader, DirectionWithHeightsTakesTheSecondPointTwentyOneCharactersOn) {
    auto v = mm_header();
    v.push_back(group(35, {{6, 1}}));
    v.push_back(element(6, 35, 1, '3'));
    v.push_back(coords({10000, 10000, 555, 20000, 10000, 555}));
    ReadAll r(join(v));
    ASSERT_EQ(r.got.directions.size(), 1u);
    EXPECT_DOUBLE_EQ(r.got.directions[0].angle, 90);
}

TEST(DmReader, PolygonsAndLinesAcrossCoordinateLines) {
    auto v = mm_header();
    v.push_back(group(30, {{1, 1}, {2, 1}}));
    v.push_back(element(1, 30, 1).num(28, 31, 8).num(32, 35, 2).num(50, 56, 12));
    v.push_back(coords({0, 0, 0, 1000, 1000, 1000, 1000, 0, 500, 500, 400, 400}));
    v.push_back(coords({300, 300, 0, 0, 9999, 9999}));  // 8 of 9 points announced are taken
    v.push_back(element(2, 30, 2).put(27, "4").num(28, 31, 3).num(32, 35, 1).num(50, 56, 99));
    v.push_back(coords({0, 0, 1000, 2000, 3000, 4000}));
    ReadAll r(join(v));
    ASSERT_EQ(r.got.lines.size(), 2u);
    const auto& poly = r.got.lines[0];
    EXPECT_EQ(poly.type, 1);
    EXPECT_EQ(poly.value, 12);
    ASSERT_EQ(poly.points.size(), 8u);
    EXPECT_DOUBLE_EQ(poly.points[1].x, 1 - 12);  // Y of the pair becomes x
    EXPECT_DOUBLE_EQ(poly.points[1].y, 0 - 30);
    EXPECT_DOUBLE_EQ(poly.points[7].x, -12);
    const auto& line = r.got.lines[1];
    EXPECT_EQ(line.type, 2);
    EXPECT_EQ(line.line_flag, 4);
    EXPECT_EQ(line.code, 2);
    ASSERT_EQ(line.points.size(), 3u);
    EXPECT_DOUBLE_EQ(line.points[2].x, 4 - 12);
    EXPECT_DOUBLE_EQ(line.points[2].y, 3 - 30);
    EXPECT_EQ(r.log_count, 0);
}

TEST(DmReader, AnAreaLeftOpenIsClosedByItsFirstPoint) {
    // A polygon ring of a shapefile repeats its first point at the end; a 面
    // whose data stops short of that gets it, a line does not.
    auto v = mm_header();
    v.push_back(group(30, {{1, 1}, {2, 1}}));
    v.push_back(element(1, 30, 1).num(28, 31, 3).num(32, 35, 1));
    v.push_back(coords({0, 0, 0, 1000, 1000, 1000}));
    v.push_back(element(2, 30, 2).num(28, 31, 3).num(32, 35, 1));
    v.push_back(coords({0, 0, 0, 1000, 1000, 1000}));
    ReadAll r(join(v));
    ASSERT_EQ(r.got.lines.size(), 2u);
    const auto& ring = r.got.lines[0].points;
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_DOUBLE_EQ(ring[3].x, -12);
    EXPECT_DOUBLE_EQ(ring[3].y, -30);
    EXPECT_EQ(r.got.lines[1].points.size(), 3u);
    EXPECT_EQ(r.log_count, 0);
}

TEST(DmReader, ThreeDimensionalLinesHoldFourPointsToALine) {
    auto v = mm_header();
    v.push_back(group(71, {{2, 1}}));
    v.push_back(element(2, 71, 1, '3').num(28, 31, 5).num(32, 35, 2));
    v.push_back(coords({0, 0, 7, 1000, 1000, 7, 2000, 2000, 7, 3000, 3000, 7}));
    v.push_back(coords({4000, 4000, 7}));
    ReadAll r(join(v));
    ASSERT_EQ(r.got.lines.size(), 1u);
    ASSERT_EQ(r.got.lines[0].points.size(), 5u);
    EXPECT_DOUBLE_EQ(r.got.lines[0].points[4].x, 4 - 12);
}

TEST(DmReader, PolygonCutShortByAnERecord) {
    auto v = mm_header();
    v.push_back(group(30, {{1, 2}}));
    // Ten points announced in two coordinate lines; an "E" record follows the first.
    v.push_back(element(1, 30, 1).num(28, 31, 10).num(32, 35, 2));
    v.push_back(coords({0, 0, 0, 1000, 1000, 1000, 1000, 0, 500, 500, 0, 0}));
    v.push_back(element(1, 30, 2).num(28, 31, 4).num(32, 35, 1));
    v.push_back(coords({0, 0, 0, 10, 10, 10, 0, 0}));
    ReadAll r(join(v));
    ASSERT_EQ(r.got.lines.size(), 1u);  // the first is dropped, the "E" record read next
    EXPECT_EQ(r.got.lines[0].code, 2);
    EXPECT_EQ(r.log_count, 1);
    EXPECT_EQ(r.log, "F.DM ファイルのライン座標レコード数が足りません。\n");
}

TEST(DmReader, ShortRecordsAtTheEndOfTheFile) {
    struct Case {
        std::vector<std::string> tail;
        std::string message;
        std::size_t points;  // a record moved back is read as the next element
    };
    const Case cases[] = {
        {{element(1, 30, 1).num(28, 31, 3).num(32, 35, 2), coords({0, 0, 1, 1, 2, 2})},
         "F.DM ファイルのライン座標レコード数が足りません。\n", 0},
        {{element(6, 35, 1)}, "F.DM ファイルの座標レコードが足りません。\n", 0},
        {{element(6, 35, 1), element(5, 73, 1, '0')}, "F.DM ファイルのライン座標レコードが足りません。\n", 1},
        {{element(7, 81, 1)}, "F.DM ファイルの属性レコードが足りません。\n", 0},
        {{element(7, 81, 1), element(5, 73, 1, '0')}, "F.DM ファイルのライン属性レコードが足りません。\n", 1},
    };
    for (const Case& c : cases) {
        auto v = mm_header();
        v.push_back(group(30, {{1, 1}}));
        for (const auto& l : c.tail) v.push_back(l);
        ReadAll r(join(v));
        EXPECT_EQ(r.log, c.message);
        EXPECT_TRUE(r.got.lines.empty());
        EXPECT_TRUE(r.got.directions.empty());
        EXPECT_TRUE(r.got.annotations.empty());
        EXPECT_EQ(r.got.points.size(), c.points);
    }
}

TEST(DmReader, AnnotationsShiftJisAndJis) {
    auto v = mm_header();
    v.push_back(group(81, {{7, 2}}));
    v.push_back(element(7, 81, 3).put(24, "0").num(36, 42, 1000).num(43, 49, 2000));
    v.push_back(Rec().num(1, 1, 1).num(2, 8, 450).num(9, 13, 300).num(14, 18, 10).num(19, 20, 2).put(21, J("試験町　")));
    // JIS flag 1 on a Shift_JIS sheet (character code 1): the text is not converted.
    v.push_back(element(7, 81, 4).put(24, "1"));
    v.push_back(Rec().put(21, J("駅")));
    ReadAll r(join(v));
    ASSERT_EQ(r.got.annotations.size(), 2u);
    const auto& a = r.got.annotations[0];
    EXPECT_EQ(a.text, J("試験町"));
    EXPECT_EQ(a.vertical, 1);
    EXPECT_EQ(a.angle, 450);
    EXPECT_EQ(a.size, 300);
    EXPECT_EQ(a.thickness, 10);
    EXPECT_EQ(a.line_size, 2);
    EXPECT_DOUBLE_EQ(a.x, 2 - 12);
    EXPECT_DOUBLE_EQ(a.y, 1 - 30);
    EXPECT_EQ(r.got.annotations[1].text, J("駅"));
}

TEST(DmReader, JisAnnotationWithTrailingBlanks) {
    // Ten JIS characters followed by blanks, on a JIS-coded sheet (flag 0).
    // 日本語の注記テキスト
    const std::string jis = "\x46\x7C\x4B\x5C\x38\x6C\x24\x4E\x43\x6D\x35\x2D\x25\x46\x25\x2D\x25\x39\x25\x48";
    auto v = header("09LD3511", "", 0, 0, 0, 100, 100, 1);
    v.push_back(group(81, {{7, 2}}));
    v.push_back(element(7, 81, 1).put(24, "1"));
    v.push_back(Rec().put(21, jis + std::string(44, ' ')));
    // JIS flag 0 on the same sheet: taken as it stands.
    v.push_back(element(7, 81, 2).put(24, "0"));
    v.push_back(Rec().put(21, "ABC   "));
    ReadAll r(join(v));
    ASSERT_EQ(r.got.annotations.size(), 2u);
    EXPECT_EQ(r.got.annotations[0].text, J("日本語の注記テキスト"));
    EXPECT_EQ(r.got.annotations[1].text, "ABC");
}

TEST(DmReader, OtherRecordsAndTypesArePassedOver) {
    auto v = mm_header();
    v.push_back(group(11, {{3, 1}, {8, 1}}));
    v.push_back(element(3, 11, 1).num(28, 31, 1).num(32, 35, 1));
    v.push_back(coords({1, 2, 3}));
    v.push_back(element(8, 11, 1));
    v.push_back("X some other record");
    v.push_back(element(5, 11, 1, '0').num(36, 42, 1000));
    ReadAll r(join(v));
    EXPECT_EQ(r.got.points.size(), 1u);
    EXPECT_TRUE(r.got.lines.empty());
    EXPECT_EQ(r.log_count, 0);
}

TEST(DmReader, GroupsEndAtMHOrG) {
    auto v = mm_header();
    v.push_back(group(30, {{5, 1}}));
    v.push_back(element(5, 30, 1, '0'));
    v.push_back(group(0, {{5, 1}}));  // layer 00 does not end the file
    v.push_back(element(5, 0, 1, '0'));
    v.push_back("G grid data follows" + std::string(70, ' '));
    v.push_back(element(5, 99, 1, '0'));  // outside any group: passed over
    v.push_back(group(21, {{5, 1}}));
    v.push_back(element(5, 21, 1, '0'));
    // Any "H" ends a group, but one of 70 characters or less starts none: what
    // follows it is passed over.
    v.push_back("H short");
    v.push_back(element(5, 21, 2, '0'));
    ReadAll r(join(v));
    EXPECT_EQ(r.returned, (std::vector<int>{30, 0, 21}));
    EXPECT_EQ(r.got.groups, r.returned);
    ASSERT_EQ(r.got.points.size(), 3u);
    EXPECT_EQ(r.got.points[2].layer, 21);
    EXPECT_EQ(r.got.points[2].code, 1);
}

TEST(DmReader, SecondSheetHeaderInTheSameFileChangesTheCorner) {
    auto v = mm_header();
    v.push_back(group(73, {{5, 1}}));
    v.push_back(element(5, 73, 1, '0').num(36, 42, 1000).num(43, 49, 1000));
    for (auto& l : header("09LD3512", "", 1, 1000, 2000, 3000, 4000, 0)) v.push_back(l);
    v.push_back(group(73, {{5, 1}}));
    v.push_back(element(5, 73, 1, '0').num(36, 42, 1).num(43, 49, 1));
    ReadAll r(join(v));
    ASSERT_EQ(r.got.points.size(), 2u);
    EXPECT_DOUBLE_EQ(r.got.points[0].x, 1 - 12);
    EXPECT_DOUBLE_EQ(r.got.points[1].x, 2001);
    EXPECT_DOUBLE_EQ(r.got.points[1].y, 1001);
}

// A file read in two parts: the first stops before the group that begins at
// its end (after the "G" record and what follows it); the second, begun there
// with the state that reading the sheet header leaves, reads the rest with
// the same coordinates as reading the whole file.
TEST(DmReader, PartsOfAFileReadAsTheWholeFile) {
    auto v = mm_header();
    v.push_back(group(30, {{5, 1}}));
    v.push_back(element(5, 30, 1, '0').num(36, 42, 1000).num(43, 49, 2000));
    v.push_back("G grid data follows" + std::string(70, ' '));
    v.push_back(group(21, {{5, 1}}));
    v.push_back(element(5, 21, 1, '0').num(36, 42, 3000).num(43, 49, 4000));
    v.push_back(group(40, {{5, 1}}));
    v.push_back(element(5, 40, 1, '0').num(36, 42, 5000).num(43, 49, 6000));
    const std::string bytes = join(v);
    const std::uint64_t first_group = bytes.find("\nH") + 1;
    const std::uint64_t cut = bytes.find("\nH", first_group) + 1;
    ReadAll whole(bytes);
    ASSERT_EQ(whole.got.points.size(), 3u);

    TempDir dir;
    ErrorLog errors;
    ASSERT_TRUE(errors.open(dir.path()));
    LineReader in(7);
    ASSERT_TRUE(in.open(whole.file));
    GroupReader part(in, "F.DM", errors, nullptr);
    part.set_end(cut);
    Collected one;
    int layer = 0;
    std::vector<int> layers;
    while (part.next_group(one, layer)) layers.push_back(layer);
    EXPECT_EQ(layers, (std::vector<int>{30}));
    EXPECT_TRUE(part.reached_end());
    EXPECT_EQ(in.position(), cut);
    EXPECT_EQ(part.headers_read(), 1);

    LineReader head_in(7);
    ASSERT_TRUE(head_in.open(whole.file));
    GroupReader head(head_in, "F.DM", errors, nullptr);
    ASSERT_TRUE(head.read_to_first_group());
    EXPECT_EQ(head_in.position(), first_group);
    LineReader rest_in(7);
    ASSERT_TRUE(rest_in.open(whole.file));
    ASSERT_TRUE(rest_in.seek(cut));
    GroupReader rest(rest_in, "F.DM", errors, nullptr);
    rest.resume(head.state());
    Collected two;
    layers.clear();
    while (rest.next_group(two, layer)) layers.push_back(layer);
    EXPECT_EQ(layers, (std::vector<int>{21, 40}));
    EXPECT_FALSE(rest.reached_end());
    EXPECT_EQ(rest.headers_read(), 0);
    ASSERT_EQ(one.points.size(), 1u);
    ASSERT_EQ(two.points.size(), 2u);
    for (std::size_t i = 0; i < 3; ++i) {
        const PointElement& p = i == 0 ? one.points[0] : two.points[i - 1];
        EXPECT_EQ(p.x, whole.got.points[i].x);
        EXPECT_EQ(p.y, whole.got.points[i].y);
    }
    EXPECT_EQ(errors.count(), 0);
}

TEST(DmReader, HeaderErrors) {
    {   // End of file in the header.
        ReadAll r(join(header("09LD3511", "", 1, 0, 0, 10, 10, 1)));
        EXPECT_EQ(r.log, "F.DM ファイルにデータがありません。\n");
        EXPECT_TRUE(r.returned.empty());
    }
    {   // The "M" record alone: the rest of the file is not read.
        auto v = mm_header();
        std::vector<std::string> w{v[0], group(73, {{5, 1}}), element(5, 73, 1, '0')};
        ReadAll r(join(w));
        EXPECT_EQ(r.log, "F.DM ファイルにデータがありません。\n");
        EXPECT_TRUE(r.got.points.empty());
    }
    {   // Sixty-four header lines without a group header.
        auto v = mm_header();
        while (v.size() < 64) v.push_back("0000");
        v.push_back(group(73, {{5, 1}}));
        v.push_back(element(5, 73, 1, '0'));
        ReadAll r(join(v));
        EXPECT_EQ(r.log, "F.DM ファイルにグループヘッダがありません。\n");
        EXPECT_TRUE(r.got.points.empty());
    }
}

TEST(DmReader, ProgressAddsUpToTheBytesRead) {
    auto v = mm_header();
    v.push_back(group(73, {{5, 450}}));
    for (int i = 0; i < 450; ++i) v.push_back(element(5, 73, 1, '0').num(36, 42, i));
    v.push_back(group(30, {{5, 1}}));
    v.push_back(element(5, 30, 1, '0'));
    const std::string bytes = join(v);
    ReadAll r(bytes);
    EXPECT_EQ(r.steps.total, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(r.steps.calls, 2 + 2);  // every 200th record of the first group, and each group's end
}

// 16,654 identical elements of 126 bytes (a direction with heights pointing
// north): the file passes 2 MiB, so the reader refills its buffer inside an
// element; every element still reads as the first one does.
TEST(DmReader, DirectionsAcrossBufferRefillsOfALargeFile) {
    auto v = mm_header();
    v.push_back(Rec("0000000000").put(82, " "));  // a fourth header line of 84 bytes
    v.push_back(group(35, {{6, 16654}}));
    // The 1 MiB mark falls inside a coordinate line (bytes 82-125 of an element).
    const std::size_t before = join(v).size();
    ASSERT_GE(((1u << 20) - before) % 126, 90u);
    for (int i = 0; i < 16654; ++i) {
        v.push_back(element(6, 35, 1, '3'));
        v.push_back(coords({10000, 10000, 555, 20000, 10000, 555}));
    }
    const std::string bytes = join(v);
    ASSERT_GT(bytes.size(), 2u << 20);
    const FileOf f(bytes);
    for (std::size_t buffer : {std::size_t{0}, std::size_t{7}}) {
        const Reading r(f.file, buffer);
        ASSERT_EQ(r.got.directions.size(), 16654u);
        for (std::size_t i = 0; i < r.got.directions.size(); ++i) {
            const DirectionElement& d = r.got.directions[i];
            ASSERT_EQ(d.angle, 90) << "element " << i << ", buffer " << buffer;
            ASSERT_EQ(d.direction, 0) << "element " << i << ", buffer " << buffer;
            ASSERT_EQ(d.x, -2) << "element " << i << ", buffer " << buffer;
            ASSERT_EQ(d.y, -20) << "element " << i << ", buffer " << buffer;
        }
        EXPECT_EQ(r.log_count, 0);
    }
}

// A generated sheet of about 2.5 MiB with every element kind in turn, read
// with buffers whose refills fall at many different offsets of the records:
// every reading gives the same elements, and the values worked out by hand
// from the generated fields.
TEST(DmReader, LargeFileReadsTheSameThroughBuffersOfManySizes) {
    auto v = mm_header();
    constexpr int kElements = 16000;
    for (int i = 0; i < kElements; ++i) {
        if (i % 1000 == 0) v.push_back(group(30 + i / 1000, {{1, 1}}));
        const long long a = 1000 + (i * 37) % 90000;  // a field value in millimetres
        switch (i % 5) {
            case 0: {  // a line of 1-9 points, 2D or 3D
                const bool three = i % 2 == 0;
                const int count = 1 + i % 9;
                const int per_line = three ? 4 : 6;
                v.push_back(element(2, 30, 1, three ? '3' : '2').num(28, 31, count).num(32, 35, (count + per_line - 1) / per_line));
                std::vector<long long> line;
                for (int k = 0; k < count; ++k) {
                    line.insert(line.end(), {a + k, a + 2 * k});
                    if (three) line.push_back(k);
                    if (static_cast<int>(line.size()) == per_line * (three ? 3 : 2) || k + 1 == count) {
                        std::string text;
                        for (long long n : line) text += coords({n});
                        v.push_back(text);
                        line.clear();
                    }
                }
                break;
            }
            case 1:  // a point with its height on the next line
                v.push_back(element(5, 30, 2, '3').num(50, 56, i));
                v.push_back(coords({a, a + 1, i}));
                break;
            case 2:  // a direction due north, with or without heights
                v.push_back(element(6, 30, 3, i % 2 ? '3' : '2'));
                v.push_back(i % 2 ? coords({a, a, 5, a + 1000, a, 5}) : coords({a, a, a + 1000, a}));
                break;
            case 3:  // an annotation
                v.push_back(element(7, 30, 4).num(36, 42, a).num(43, 49, a));
                v.push_back(Rec().num(2, 8, i).put(21, "T" + std::to_string(i) + "  "));
                break;
            default:  // a polygon of three points
                v.push_back(element(1, 30, 5).num(28, 31, 3).num(32, 35, 1));
                v.push_back(coords({a, a, a + 10, a, a, a + 10}));
        }
    }
    const std::string bytes = join(v);
    ASSERT_GT(bytes.size(), 2u << 20);
    const FileOf f(bytes);
    const Reading normal(f.file, 0);
    EXPECT_EQ(normal.log_count, 0);
    ASSERT_EQ(normal.got.directions.size(), kElements / 5u);
    ASSERT_EQ(normal.got.points.size(), kElements / 5u);
    ASSERT_EQ(normal.got.annotations.size(), kElements / 5u);
    ASSERT_EQ(normal.got.lines.size(), 2 * kElements / 5u);
    // By hand: a field of v millimetres is v / 1000 metres from the corner
    // (X0 -30 north, Y0 -12 east); element i has a = 1000 + 37 i mod 90000.
    const auto a_of = [](int i) { return 1000 + (i * 37) % 90000; };
    for (std::size_t k = 0; k < normal.got.directions.size(); ++k) {
        const DirectionElement& d = normal.got.directions[k];
        const int i = 5 * static_cast<int>(k) + 2;
        ASSERT_EQ(d.angle, 90) << i;
        ASSERT_EQ(d.direction, 0) << i;
        ASSERT_DOUBLE_EQ(d.y, (a_of(i) - 30000) / 1000.0) << i;
    }
    for (std::size_t k = 0; k < normal.got.points.size(); ++k) {
        const PointElement& p = normal.got.points[k];
        const int i = 5 * static_cast<int>(k) + 1;
        ASSERT_DOUBLE_EQ(p.y, (a_of(i) - 30000) / 1000.0) << i;
        ASSERT_DOUBLE_EQ(p.x, (a_of(i) + 1 - 12000) / 1000.0) << i;
        ASSERT_DOUBLE_EQ(p.height, i / 1000.0) << i;
        ASSERT_EQ(p.value, i);
    }
    EXPECT_EQ(normal.got.annotations[7].text, "T38");
    EXPECT_EQ(normal.got.annotations[7].angle, 38);
    const auto& last_line = normal.got.lines[2 * (kElements / 5) - 2];  // element 15995: 2D, 3 points
    ASSERT_EQ(last_line.points.size(), 3u);
    EXPECT_DOUBLE_EQ(last_line.points[2].x, (52815 + 4 - 12000) / 1000.0);
    EXPECT_DOUBLE_EQ(last_line.points[2].y, (52815 + 2 - 30000) / 1000.0);
    const auto& three_d = normal.got.lines[2 * 2];  // element 10: 3D, 2 points on one line
    ASSERT_EQ(three_d.points.size(), 2u);
    EXPECT_DOUBLE_EQ(three_d.points[1].x, (1370 + 2 - 12000) / 1000.0);

    const std::string expected = describe(normal.got);
    for (std::size_t buffer : {7, 100, 4093, 65521, 1000003}) {
        const Reading r(f.file, buffer);
        EXPECT_EQ(r.log_count, 0) << buffer;
        EXPECT_TRUE(describe(r.got) == expected) << "buffer " << buffer;
        EXPECT_EQ(r.steps.total, normal.steps.total) << buffer;
    }
}

}  // namespace
}  // namespace grivlet::dm
