// The 2500a data set on small files: feature chunks and their offsets, damaged
// bytes, the title's feature group, folder scan, and runs whose log blocks and
// table values are checked byte for byte. Geometry is read back with GDAL in
// tests/xml_gdal.
#include "convert/xml/dm2500a_dataset.h"
#include "convert/xml/dm2500a_reader.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/host.h"
#include "support/test_support.h"

namespace grivlet::xml {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::read_file;
using test::TempDir;
using test::write_file;

// The group is the last word of the title and decides which features the file is read for. The
// header ends with the data range element, so body starts at column 0 of the next line, where the
// reader looks for features.
std::string file_text(const std::string& group, const std::string& body, const std::string& zone = "9") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GI version=\"1.0\">\n<dataset>\n"
           "<title>数値地図2500(空間データ基盤)　見本市 " + group + "</title>\n"
           "<系番号>" + zone + "</系番号>\n<データ範囲>\n <西端>0</西端>\n</データ範囲>\n" +
           body + "</dataset>\n</GI>\n";
}

// Points on a straight line: 0.5 0, then 1.5 2, then 2.5 4. Each takes one line of the file, so
// the count controls the size of a feature.
std::string coordinates(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "<column><direct><coordinate>" + std::to_string(i) + ".5 " + std::to_string(i * 2) +
             "</coordinate></direct></column>\n";
    return s;
}

// A feature with a name and one line whose id is L plus the feature's id. The closing tag stands
// in column 0, which is where the reader ends a feature.
std::string railway(const std::string& id, const std::string& name, int points = 2) {
    return "<鉄道 id=\"" + id + "\">\n<立地>地上</立地>\n<名称>" + name + "</名称>\n<線 id=\"L" + id +
           "\">\n<segment>\n<controlPoint>\n" + coordinates(points) + "</controlPoint>\n</segment>\n</線>\n</鉄道>\n";
}

// Value of field `field` (0-based) of record `record` of a .dbf, as stored.
std::string dbf_value(const fs::path& dbf, int record, int field) {
    const auto b = read_bytes(dbf);
    // The fixed part of the header has 32 bytes; a shorter file gives an empty string.
    if (b.size() < 32) return {};
    // Both sizes are two bytes, lowest first: the length of the whole header, then that of one
    // record.
    const std::size_t header = b[8] | b[9] << 8;
    const std::size_t length = b[10] | b[11] << 8;
    std::size_t offset = 1;  // deletion flag
    // The field descriptors follow the fixed part, 32 bytes each, with the width of the field in
    // byte 16. Adding the widths of the fields before the wanted one gives its place in the
    // record.
    for (int k = 0; k < field; ++k) offset += b[32 + 32 * k + 16];
    const std::size_t width = b[32 + 32 * field + 16];
    const std::size_t at = header + length * static_cast<std::size_t>(record) + offset;
    // A record beyond the end gives an empty string. The field index is not checked against the
    // table, so the caller must name an existing field.
    if (at + width > b.size()) return {};
    return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + width));
}

// The count is stored lowest byte first in bytes 4 to 7; a file shorter than 8 bytes counts as 0
// records.
std::uint32_t dbf_records(const fs::path& dbf) {
    const auto b = read_bytes(dbf);
    if (b.size() < 8) return 0;
    return b[4] | b[5] << 8 | b[6] << 16 | static_cast<std::uint32_t>(b[7]) << 24;
}

// Every sheet and all 16 layers. No layer names are set, so the output files get names from the
// data set itself, such as tetsudo and eki. The sheets come from the set, so scan_folder has to
// run first.
ConvertRequest request(const Dm2500aDataSet& set, const fs::path& out) {
    ConvertRequest r;
    r.sheets = set.sheet_rows();
    r.layer_on.assign(16, 1);
    r.output_folder = out;
    r.zone = 2009;
    return r;
}

// Each byte that cannot belong to a valid character becomes one U+FFFD and reading goes on with
// the next byte. So \x81\x40 gives one replacement and an @, and the tag behind it survives.
TEST(Dm2500aText, DamagedBytesAreReplacedAndTheLineKept) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"<a>abc</a>", "<a>abc</a>"},
        {"日本", "日本"},
        {"a\xFF" "b", "a\uFFFD" "b"},
        {"x\xE6\x97", "x\uFFFD\uFFFD"},      // cut three-byte character at the end
        {"\xC0\xAF/", "\uFFFD\uFFFD/"},      // overlong form
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\x81\x40</鉄道>", "\uFFFD@</鉄道>"},  // a CP932 blank before a closing tag
    };
    for (const auto& c : cases) {
        // Text already in the output must be kept, since the function appends.
        std::string out = "=";
        append_lenient_utf8(out, c.in);
        EXPECT_EQ(out, "=" + c.out) << c.in;
    }
}

// Groups are single bits from 1 to 128, and 0 means no known group. The product text alone is not
// enough: the last case has it in a name element and gives 0.
TEST(Dm2500aText, FeatureGroupIsTheFirstNameOfTheTitle) {
    const struct {
        const char* line;
        int category;
    } cases[] = {
        {"<title>数値地図2500(空間データ基盤)　甲 行政界</title>", 1},
        {"<title>数値地図2500(空間データ基盤)　甲 街区界</title>", 2},
        {"<title>数値地図2500(空間データ基盤)　甲 鉄道</title>", 4},
        {"<title>数値地図2500(空間データ基盤)　甲 道路線</title>", 8},
        {"<title>数値地図2500(空間データ基盤)　甲 場地界</title>", 16},
        {"<title>数値地図2500(空間データ基盤)　甲 水部界</title>", 32},
        {"<title>数値地図2500(空間データ基盤)　甲 公共建物界</title>", 64},
        {"<title>数値地図2500(空間データ基盤)　甲 三角点</title>", 128},
        {"<title>数値地図2500(空間データ基盤)　甲 三角点 鉄道</title>", 4},  // table order wins
        {"<title>数値地図2500(空間データ基盤)　甲 建物</title>", 0},
        {"<name>数値地図2500 鉄道</name>", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(dm2500a_category(c.line), c.category) << c.line;
}

TEST(Dm2500aFeatures, FeaturesAreCutAtColumnZeroAndReadBackByOffset) {
    TempDir dir;
    // Holds two closing tags, the first indented. The reader cuts by lines and does not parse, so
    // it does not matter that this is not well-formed.
    const std::string first = "<鉄道 id=\"T1\">\n  <名称>甲線</名称>\n  </鉄道>\n</鉄道>\n";
    // CRLF line ends and a blank before the closing bracket of the start tag.
    const std::string second = "<駅 id=\"E1\" >\r\n<名称>甲駅</名称>\r\n</駅>\r\n";
    const std::string one_line = "<駅 id=\"E3\"><名称>丙駅</名称></駅>\n";
    const std::string empty = "<駅 id=\"E4\"/>\n";
    // Lines between features, such as the comment and the loose word, belong to none and are
    // passed over.
    write_file(dir / "a.xml", file_text("鉄道", "<!-- no id here -->\n" + first + "between\n" + second + one_line + empty +
                                                     "<駅 id=\"E2\">\n<名称>unfinished</名称>\n"));
    Dm2500aFeatureReader reader;
    ASSERT_TRUE(reader.open(dir / "a.xml"));
    // Reads up to the end of the header and returns the group bit of the title, here 4 for 鉄道.
    // Features are read from there on.
    EXPECT_EQ(reader.read_header(), 4);
    const std::string whole = read_file(dir / "a.xml");
    EXPECT_EQ(reader.body_start(), whole.find("<!--"));

    Dm2500aFeature f;
    ASSERT_TRUE(reader.next(f));
    EXPECT_EQ(f.tag, "鉄道");
    // An indented closing tag does not end the feature; the one in column 0 does.
    EXPECT_EQ(f.text, first);
    // start and end are byte offsets in the file, with end just past the last line break of the
    // feature.
    EXPECT_EQ(whole.substr(f.start, f.end - f.start), first);
    // The chunk is wrapped in a fixed head and tail, which makes it a document of its own, so that
    // a fault in one feature does not touch the next.
    EXPECT_EQ(f.document, std::string(dm2500a_document_head()) + first + std::string(dm2500a_document_tail()));
    // Saved now, because the next call overwrites f.
    const std::uint64_t first_start = f.start, first_end = f.end;

    ASSERT_TRUE(reader.next(f));
    EXPECT_EQ(f.tag, "駅");
    // The text has plain line feeds although the file has CRLF, while the offsets still cover the
    // original bytes. The length of the text is therefore not end - start.
    EXPECT_EQ(f.text, "<駅 id=\"E1\" >\n<名称>甲駅</名称>\n</駅>\n");
    EXPECT_EQ(whole.substr(f.start, f.end - f.start), second);
    ASSERT_TRUE(reader.next(f));  // a feature on one line ends on it
    EXPECT_EQ(f.text, one_line);
    ASSERT_TRUE(reader.next(f));
    EXPECT_EQ(f.text, empty);
    EXPECT_FALSE(reader.next(f));  // the unfinished feature is dropped

    // Works after next has reached the end of the file, so reading back does not depend on the
    // current place.
    ASSERT_TRUE(reader.read_back(first_start, first_end, f));
    EXPECT_EQ(f.text, first);
    // A range that goes one byte past the end of the file is refused.
    EXPECT_FALSE(reader.read_back(0, whole.size() + 1, f));
}

// The damaged name is 東京 in CP932. None of its four bytes can start a UTF-8 character, so each
// becomes its own U+FFFD and the < behind them is still seen.
TEST(Dm2500aFeatures, DamagedLineDoesNotSwallowTheClosingTag) {
    TempDir dir;
    write_file(dir / "a.xml", file_text("鉄道", "<駅 id=\"E1\">\n<名称>\x93\x8C\x8B\x9E</名称>\n</駅>\n"
                                                "<駅 id=\"E2\">\n<名称>乙</名称>\n</駅>\n"));
    Dm2500aFeatureReader reader;
    ASSERT_TRUE(reader.open(dir / "a.xml"));
    reader.read_header();
    Dm2500aFeature f;
    ASSERT_TRUE(reader.next(f));
    EXPECT_EQ(f.text, "<駅 id=\"E1\">\n<名称>\uFFFD\uFFFD\uFFFD\uFFFD</名称>\n</駅>\n");
    ASSERT_TRUE(reader.next(f));
    EXPECT_EQ(f.text, "<駅 id=\"E2\">\n<名称>乙</名称>\n</駅>\n");
}

// A sheet needs the XML declaration, the title and the zone; the two files that lack one of them
// are left out without a message.
TEST(Dm2500aScan, SheetsCarryAreaNameAndZone) {
    TempDir dir;
    write_file(dir / "b.xml", file_text("鉄道", "", "10"));
    write_file(dir / "a.xml", file_text("行政界", ""));
    write_file(dir / "nozone.xml", "<?xml version=\"1.0\"?>\n<title>数値地図2500(空間データ基盤)　甲</title>\n");
    write_file(dir / "notxml.xml", "<title>数値地図2500(空間データ基盤)　甲</title>\n<系番号>9</系番号>\n");
    RecordingHost host;
    Dm2500aDataSet set;
    ASSERT_TRUE(set.scan_folder(dir.path(), host));
    const auto rows = set.sheet_rows();
    ASSERT_EQ(rows.size(), 2u);
    // The area name is what follows the product text in the title, with its leading full-width
    // blank kept. The zone cell holds the number as written in the file.
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"a.xml", J("　見本市 行政界"), "9", "000000"}));
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"b.xml", J("　見本市 鉄道"), "10", "000001"}));
    ConvertRequest r;
    r.sheets = {rows[1]};
    // The zone is taken from the sheet chosen in the request: 2000 plus the 10 of b.xml.
    EXPECT_EQ(set.zone_code(r), 2010);

    TempDir empty;
    // The same set is scanned again, this time in an empty folder; the sheets found before do not
    // make it succeed.
    EXPECT_FALSE(set.scan_folder(empty.path(), host));
    ASSERT_EQ(host.message_boxes.size(), 1u);
    // Compares the opening sentence and leaves the rest of the message open.
    EXPECT_EQ(host.message_boxes[0].substr(0, J("数値地図が見つかりません。").size()), J("数値地図が見つかりません。"));
}

TEST(Dm2500aRun, FeatureOverTheMemoryLimitOfTheOldReaderIsConverted) {
    TempDir in, out;
    // 6,000 points of about 60 bytes: a feature text of over 256,000 bytes.
    const std::string big = railway("T1", "長い線", 6000);
    // Checks the input itself: should the helpers write shorter lines one day, the test would
    // otherwise pass without a large feature.
    ASSERT_GT(big.size(), 256000u);
    // The short feature behind the long one shows that reading goes on at the right place.
    write_file(in / "a.xml", file_text("鉄道", big + railway("T2", "短い線")));
    RecordingHost host;
    Dm2500aDataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    EXPECT_TRUE(set.run(request(set, out.path()), host));
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
    EXPECT_EQ(dbf_records(out / "tetsudo.dbf"), 2u);
    // Header, then two records of 56 bytes and 16 per point.
    EXPECT_EQ(fs::file_size(out / "tetsudo.shp"), 100u + (56 + 16 * 6000) + (56 + 16 * 2));
    // Three kanji take six bytes in CP932; the rest of the field is padding.
    EXPECT_EQ(dbf_value(out / "tetsudo.dbf", 0, 2).substr(0, 6), J("長い線"));
    EXPECT_FALSE(fs::exists(out / "eki.shp"));  // a layer without records leaves nothing
}

TEST(Dm2500aRun, LongTextIsLoggedAndCutAtAWholeCharacter) {
    TempDir in, out;
    // One single-byte letter in front shifts the kanji to odd positions. The name has 1 + 60 * 2 =
    // 121 bytes, and the limit of 100 falls in the middle of the 50th kanji.
    std::string name = "A";
    for (int i = 0; i < 60; ++i) name += "漢";
    write_file(in / "a.xml", file_text("鉄道", railway("T1", name)));
    RecordingHost host;
    Dm2500aDataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    EXPECT_TRUE(set.run(request(set, out.path()), host));
    // 1 + 49 * 2 = 99 bytes, which leaves one byte of the field to be filled with a blank.
    std::string cut = "A";
    for (int i = 0; i < 49; ++i) cut += "漢";
    // 99 bytes: the 50th kanji would end past the field.
    EXPECT_EQ(dbf_value(out / "tetsudo.dbf", 0, 2), J(cut) + " ");
    // The log holds the name at full length, so the part missing from the table can be looked up
    // there.
    EXPECT_EQ(read_file(out / "errorlog.txt"),
              J("========== 文字数オーバー ========\r\n"
                ">>> 下記のデータは、文字長が100バイトを超えたため切り捨てられます。\r\n"
                "鉄道    ID = T1\r\nMEISHO = " + name + "\r\n=====================================\r\n"));
    EXPECT_EQ(host.opened_logs.size(), 1u);
}

TEST(Dm2500aRun, FeatureNotWellFormedIsLoggedWithTheReasonAndTheNextConverted) {
    TempDir in, out;
    // The name element is closed by a different tag, which the parser refuses, but the feature's
    // own closing tag is in place, so the cut between the two features is still right.
    const std::string bad = "<駅 id=\"E1\">\n<名称>甲</名前>\n<点><position><coordinate>1 2</coordinate></position></点>\n</駅>\n";
    const std::string good = "<駅 id=\"E2\">\n<名称>乙</名称>\n<点><position><coordinate>3 4</coordinate></position></点>\n</駅>\n";
    write_file(in / "a.xml", file_text("鉄道", bad + good));
    RecordingHost host;
    Dm2500aDataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    EXPECT_TRUE(set.run(request(set, out.path()), host));
    const std::string log = read_file(out / "errorlog.txt");
    const std::string head = J("========== データエラー(XML) ========\r\n>>> ");
    ASSERT_EQ(log.substr(0, head.size()), head);
    // The reason is the parser's own wording, so the test finds where that line ends and asks
    // merely that it says something.
    const std::size_t reason_end = log.find("\r\n", head.size());
    EXPECT_GT(reason_end, head.size() + 5) << "the parser's reason";
    std::string text = bad;
    // The log has CRLF line ends. Inserting the \r moves the \n on by one, so stepping by 2 passes
    // both and does not find the same break again.
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    // After the reason come the whole text of the feature and the closing rule, and nothing more.
    EXPECT_EQ(log.substr(reason_end + 2), J(text) + "=====================================\r\n");
    EXPECT_EQ(dbf_records(out / "eki.dbf"), 1u);
    // Identifiers are stored left-aligned and filled up with blanks.
    EXPECT_EQ(dbf_value(out / "eki.dbf", 0, 0), "E2              ");
}

TEST(Dm2500aRun, MissingBoundaryLineIsLoggedWithPolygonAndIdentifier) {
    TempDir in, out;
    // Four points, the last equal to the first, so this line alone forms a closed ring.
    const std::string line = "<水部界 id=\"W1\">\n<種別>水涯線</種別>\n<線 id=\"B1\"><segment><controlPoint>\n"
                             "<column><direct><coordinate>0 0</coordinate></direct></column>\n"
                             "<column><direct><coordinate>0 10</coordinate></direct></column>\n"
                             "<column><direct><coordinate>10 10</coordinate></direct></column>\n"
                             "<column><direct><coordinate>0 0</coordinate></direct></column>\n"
                             "</controlPoint></segment></線>\n</水部界>\n";
    // The reference _B1 finds the line B1 in spite of the underscore, as the log below names just
    // B9. The ring is built from the lines that exist.
    const std::string area = "<水部区域 id=\"P1\">\n<種別>池</種別>\n<名称>甲池</名称>\n"
                             "<面><patch><boundary><exterior><generator idref=\"_B1\"/><generator idref=\"B9\"/>"
                             "</exterior></boundary></patch></面>\n</水部区域>\n";
    // An exterior without any line and an interior with one: a polygon of one
    // ring, not an empty part before it.
    const std::string hollow = "<水部区域 id=\"P2\">\n<面><patch><boundary><exterior><generator idref=\"B8\"/>"
                               "</exterior><interior><generator idref=\"B1\"/></interior></boundary></patch></面>\n"
                               "</水部区域>\n";
    write_file(in / "a.xml", file_text("水部界", area + hollow + line));
    RecordingHost host;
    Dm2500aDataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    EXPECT_TRUE(set.run(request(set, out.path()), host));
    // One line for each missing reference, with the polygon's id and the line's; the polygons are
    // written all the same.
    EXPECT_EQ(read_file(out / "errorlog.txt"),
              J("入力ファイル ") + path_to_text(in / "a.xml") + J(" の面 P1 の境界線 B9 がありません。\r\n") +
                  J("入力ファイル ") + path_to_text(in / "a.xml") + J(" の面 P2 の境界線 B8 がありません。\r\n"));
    // The line that comes after the polygons is found; each record has one part.
    EXPECT_EQ(dbf_records(out / "suibukuiki.dbf"), 2u);
    // Two records of one part and four points, 100 + 2 * 120 = 340 bytes. An empty part before the
    // ring of P2 would add to its record and show in the size.
    EXPECT_EQ(fs::file_size(out / "suibukuiki.shp"), 100u + 2 * (56 + 16 * 4));
    EXPECT_EQ(dbf_records(out / "suibukai.dbf"), 1u);
}

TEST(Dm2500aRun, ProgressFollowsTheBodyEveryHundredFeatures) {
    TempDir in, out;
    // 150 features are enough for one update at the 100th and too few for a second.
    std::string body;
    for (int i = 0; i < 150; ++i)
        body += "<駅 id=\"E" + std::to_string(i) + "\">\n<点><position><coordinate>1 2</coordinate></position></点>\n</駅>\n";
    const std::string text = file_text("鉄道", body);
    write_file(in / "a.xml", text);
    RecordingHost host;
    Dm2500aDataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    EXPECT_TRUE(set.run(request(set, out.path()), host));
    // The bar shows the share of the body read up to the end of the 100th feature.
    const std::size_t body_start = text.find("<駅");
    std::size_t end_100 = body_start;
    for (int i = 0; i < 100; ++i) end_100 = text.find("</駅>\n", end_100) + 6;
    const auto total = static_cast<double>(text.size() - body_start);
    // The share is cut to a whole number, here 66. The body counted runs to the end of the file
    // and so takes in the closing tags after the last feature.
    const int bar = static_cast<int>((end_100 - body_start) * 100.0 / total);
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& p : host.progress_updates)
        if (p.item.find(J("駅")) == 0) seen.emplace_back(p.item, p.bar);
    // The closing message repeats the last value of the bar; it does not move it to 100.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{J("駅を変換しています..."), bar},
                                                              {J("駅を変換しています...を変換しました"), bar}}));
    // The 50 features after the last update are converted as well.
    EXPECT_EQ(dbf_records(out / "eki.dbf"), 150u);
}

}  // namespace
}  // namespace grivlet::xml
