// The 500 data set on small files: the head block cut inside a character, the
// inline rings of a polygon with a hole, features without geometry.
#include "convert/xml/general500_dataset.h"

#include <gtest/gtest.h>

#include "convert/xml/inline_geometry.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "support/shape_checks.h"
#include "support/test_support.h"

namespace grivlet::xml {
namespace {

namespace fs = std::filesystem;
using test::dbf_record_count;
using test::read_file;
using test::TempDir;
using test::write_file;

// Checks scanning and converting on small UTF-8 documents built as text: coordinates() fills line
// features and the rings of boundary(), and document() puts features under GI/dataset. The scan
// tests look at which files get a row and what its cells hold. One test hands a parsed polygon
// straight to read_inline_polygon. The run tests go the whole way: scan_folder first, since
// sheet_rows supplies the request's sheets, then run, after which the tables, the error log or the
// recorded progress are read back.
std::string document(const std::string& head, const std::string& features) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GI>" + head +
           "<title>数値地図500万（総合）日本</title>\n<dataset>" + features + "</dataset></GI>\n";
}

std::string coordinates(const std::vector<const char*>& texts) {
    std::string s;
    for (const char* t : texts) s += std::string("<column><direct><coordinate>") + t + "</coordinate></direct></column>";
    return s;
}

std::string boundary(const char* tag, const std::vector<const char*>& texts) {
    return std::string("<") + tag + "><generator><GM_OrientableCurve><segment><controlPoint>" + coordinates(texts) +
           "</controlPoint></segment></GM_OrientableCurve></generator></" + tag + ">";
}

TEST(General500Scan, WholeUtf8Prefix) {
    const std::string a = "ab\xE6\x97\xA5";  // "ab日"
    struct Case {
        std::string text;
        std::size_t kept;
    } cases[] = {
        {a, 5}, {a.substr(0, 4), 2}, {a.substr(0, 3), 2}, {"ab", 2}, {"", 0},
        {"\xC3\xA9", 2}, {"\xC3", 0}, {"\xF0\x9F\x98", 0}, {"\xF0\x9F\x98\x80", 4},
    };
    // Only a character left incomplete at the end is dropped: "ab" with two of the three bytes of
    // 日 keeps 2, and the lone first byte of a two-byte character keeps 0. The length is printed
    // because the text itself may be broken UTF-8.
    for (const auto& c : cases) EXPECT_EQ(whole_utf8_prefix(c.text).size(), c.kept) << c.text.size();
}

TEST(General500Scan, TheHeadBlockMayEndInsideACharacter) {
    TempDir dir;
    // Padding so that byte 4,000 is the second byte of a three-byte character.
    const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GI><title>数値地図500万（総合）日本</title>\n<!-- ";
    // The padding puts 日 at offsets 3998 to 4000, so a block of 4,000 bytes ends after two of its
    // three bytes. start must not exceed 3998 bytes, or the unsigned subtraction wraps.
    std::string cut = start + std::string(3998 - start.size(), 'x') + "日本 -->\n<dataset/></GI>\n";
    ASSERT_EQ(cut.substr(3998, 3), "日");
    write_file(dir / "cut.xml", cut);
    // The title beyond the first 4,000 bytes is not seen.
    write_file(dir / "far.xml", "<?xml version=\"1.0\"?>\n<GI><!--" + std::string(4000, ' ') +
                                    "--><title>数値地図500万（総合）遠方</title></GI>\n");
    fs::create_directories(dir / "sub" / "deeper");
    write_file(dir / "sub" / "b.xml", document("", ""));
    write_file(dir / "sub" / "deeper" / "c.xml", document("", ""));
    RecordingHost host;
    General500DataSet set;
    ASSERT_TRUE(set.scan_folder(dir.path(), host));
    const auto rows = set.sheet_rows();
    // far.xml has its title too late and sub/deeper/c.xml lies two levels down, so rows come from
    // the folder itself and its direct subfolder.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"cut.xml", J("数値地図500万（総合）日本"), "", "000000"}));
    EXPECT_EQ(rows[1].cells[0], "b.xml");

    TempDir none;
    EXPECT_FALSE(set.scan_folder(none.path(), host));
    EXPECT_EQ(host.message_boxes, std::vector<std::string>{J("数値地図が見つかりません。正しいフォルダーを選択してください。")});
}

TEST(General500Geometry, PolygonRingsAreReadReversedWithTheirHoles) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse_text("<水部区域 id=\"S1\"><面><patch><boundary>" +
                               boundary("exterior", {"0 0", "1 0", "1 1", "0 1", "0 0"}) +
                               boundary("interior", {"0.2 0.2", "0.2 0.4", "0.4 0.4", "0.2 0.2"}) +
                               "<interior/></boundary></patch></面></水部区域>"));
    std::vector<ShapePoint> points;
    std::vector<int> starts;
    ASSERT_TRUE(read_inline_polygon(doc.root(), general500_settings().paths, points, starts));
    // Five exterior points put the hole at index 5, and its four make nine. The empty interior
    // element adds neither a start nor a point.
    EXPECT_EQ(starts, (std::vector<int>{0, 5}));
    ASSERT_EQ(points.size(), 9u);
    // P1 P2 P3 P4 P1 (latitude first) comes out P1 P4 P3 P2 P1 (x, y).
    const double expected[][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0.2, 0.2}, {0.4, 0.4}, {0.4, 0.2}, {0.2, 0.2}};
    // Each ring is reversed on its own and its coordinates swapped: the exterior's fourth text "0
    // 1" is latitude 0, longitude 1, and becomes the second point with x 1 and y 0.
    for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(points[k].x, expected[k][0]) << k;
        EXPECT_EQ(points[k].y, expected[k][1]) << k;
    }
    XmlDocument bare;
    ASSERT_TRUE(bare.parse_text("<水部区域 id=\"S2\"><面><patch><boundary><exterior/></boundary></patch></面></水部区域>"));
    // points still holds the first polygon here, so a failed read has to clear it; otherwise a
    // caller could go on with old rings.
    EXPECT_FALSE(read_inline_polygon(bare.root(), general500_settings().paths, points, starts));
    EXPECT_TRUE(points.empty());
}

TEST(General500Run, FeaturesWithoutGeometryAreSkippedAndLinesAndPolygonsLogged) {
    TempDir in, out;
    write_file(in / "a.xml",
               document("", "<都市 id=\"T1\"><名称>東京</名称></都市>"
                            "<都市 id=\"T2\"><点><position><coordinate>35.7 139.7</coordinate></position></点></都市>"
                            "<道路 id=\"D1\"><種別>国道</種別></道路>"
                            "<道路 id=\"D2\"><線><segment><controlPoint>" + coordinates({"35 139", "36 140"}) +
                                "</controlPoint></segment></線></道路>"
                            "<水部区域 id=\"S1\"><名称>湖</名称><面/></水部区域>"));
    // A file without its dataset element: logged, nothing read from it.
    write_file(in / "b.xml", "<?xml version=\"1.0\"?>\n<GI><title>数値地図500万（総合）空</title><都市 id=\"T3\"/></GI>\n");
    RecordingHost host;
    General500DataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    ConvertRequest r;
    r.sheets = set.sheet_rows();
    r.output_folder = out.path();
    // The zone decides about projection files: 2000 brings toshi.prj, while the next test leaves
    // the zone at its default and gets none.
    r.zone = 2000;
    EXPECT_TRUE(set.run(r, host));
    const std::string a = path_to_text(in / "a.xml");
    // Lines come file by file, D1 and S1 before b.xml. The city T1 lacks a geometry as well but is
    // skipped without a line.
    EXPECT_EQ(read_file(out / "errorlog.txt"),
              J("入力ファイル ") + a + J(" の地物 D1 を変換できません（形状の要素がありません）。\r\n") +
                  J("入力ファイル ") + a + J(" の地物 S1 を変換できません（形状の要素がありません）。\r\n") +
                  J("入力ファイル ") + path_to_text(in / "b.xml") + J(" に要素 /GI/dataset がありません。\r\n"));
    EXPECT_EQ(dbf_record_count(out / "toshi.dbf"), 1u);
    EXPECT_EQ(dbf_record_count(out / "doro.dbf"), 1u);
    EXPECT_FALSE(fs::exists(out / "suibukuiki.shp"));
    EXPECT_TRUE(fs::exists(out / "toshi.prj"));
}

TEST(General500Run, EveryLayerOfAFileRunsFromZeroToAHundredPercent) {
    TempDir in, out;
    const std::string city = "<都市 id=\"T\"><点><position><coordinate>35 139</coordinate></position></点></都市>";
    const std::string road = "<道路 id=\"D\"><線><segment><controlPoint>" + coordinates({"35 139", "36 140"}) +
                             "</controlPoint></segment></線></道路>";
    // The road stands between the cities, yet the expected progress has all the cities before it:
    // conversion goes layer by layer, not in document order. The cities share one id and still
    // give three records.
    write_file(in / "a.xml", document("", city + road + city + city));
    RecordingHost host;
    General500DataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    ConvertRequest r;
    r.sheets = set.sheet_rows();
    r.output_folder = out.path();
    EXPECT_TRUE(set.run(r, host));
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& p : host.progress_updates)
        if (p.item == J("都市を変換しています") || p.item == J("道路を変換しています") ||
            p.item == J("道路を読み込み中・・・"))
            seen.emplace_back(p.item, p.bar);
    // The bar shows the number of the feature, 1 to 3 for the cities and 1 for the road, and jumps
    // to 100 when the layer ends. The city layer's own reading message is not among the texts
    // collected above.
    const std::vector<std::pair<std::string, int>> expected = {
        {J("都市を変換しています"), 1}, {J("都市を変換しています"), 2}, {J("都市を変換しています"), 3},
        {J("都市を変換しています"), 100}, {J("道路を読み込み中・・・"), 0}, {J("道路を変換しています"), 1},
        {J("道路を変換しています"), 100}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(dbf_record_count(out / "toshi.dbf"), 3u);
    EXPECT_FALSE(fs::exists(out / "toshi.prj"));  // no projection files chosen
}

}  // namespace
}  // namespace grivlet::xml
