// The 25000x data set on small files: scan, error log lines, progress.
#include "convert/xml/boundary25000x_dataset.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// A whole file with the title on its third line and the children inside the dataset element. The
// strings are UTF-8, as the declaration says, while the expected results below go through J to
// CP932.
std::string file_text(const std::string& title, const std::string& children) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<acj:GI xmlns:acj=\"a\" xmlns:jps=\"j\">\n"
           "<jps:CI_Citation.title>数値地図25000（行政界・海岸線）（" + title + "）</jps:CI_Citation.title>\n"
           "<dataset>\n" + children + "\n</dataset>\n</acj:GI>\n";
}

// A curve of two points, each given as text like 35 139. The id is what a feature's idref has to
// name.
std::string line_curve(const char* id, const char* a, const char* b) {
    return std::string("<jps:GM_Curve id=\"") + id +
           "\"><jps:GM_Curve.segment><jps:GM_LineString><jps:GM_LineString.controlPoint><jps:GM_PointArray>"
           "<GM_PointArray.column><jps:GM_Position.direct><DirectPosition.coordinate>" + a +
           "</DirectPosition.coordinate></jps:GM_Position.direct></GM_PointArray.column>"
           "<GM_PointArray.column><jps:GM_Position.direct><DirectPosition.coordinate>" + b +
           "</DirectPosition.coordinate></jps:GM_Position.direct></GM_PointArray.column>"
           "</jps:GM_PointArray></jps:GM_LineString.controlPoint></jps:GM_LineString></jps:GM_Curve.segment></jps:GM_Curve>";
}

// A coastline that refers to its curve by id. The reference is not checked here, so a test can
// pass an unknown id on purpose.
std::string coast(const char* id, const char* curve) {
    return std::string("<海岸線 id=\"") + id + "\"><線 idref=\"" + curve + "\"/></海岸線>";
}

// Record count from bytes 4 to 7 of the header, lowest byte first: 3 0 0 0 is 3. A file too short
// to hold it gives 0. The cast keeps the top byte from being shifted into the sign of an int.
std::uint32_t dbf_records(const fs::path& dbf) {
    const auto b = read_bytes(dbf);
    if (b.size() < 8) return 0;
    return b[4] | b[5] << 8 | b[6] << 16 | static_cast<std::uint32_t>(b[7]) << 24;
}

// Asks for all sheets found but a single layer, whose index must be below 7. Index 1 is lkaigan,
// the coastlines, and the name is also that of the output file. Call it after scan_folder, since
// the sheets are taken from the set.
ConvertRequest only_layer(const Boundary25000xDataSet& set, std::size_t layer, const fs::path& out) {
    ConvertRequest r;
    r.sheets = set.sheet_rows();
    r.layer_on.assign(7, 0);
    r.layer_on[layer] = 1;
    r.layer_names = {"lgyosei", "lkaigan", "pgyosei", "agyosei", "lmizu", "pmizu", "amizu"};
    r.output_folder = out;
    r.zone = 2000;
    return r;
}

// The first parentheses must hold the expected product text and the second must be closed; an
// empty map name between them is still accepted.
TEST(Boundary25000xScan, MapNameIsBetweenTheSecondParentheses) {
    struct Case {
        const char* line;
        bool found;
        const char* title;
    } cases[] = {
        {"<jps:CI_Citation.title>数値地図25000（行政界・海岸線）（東京）</jps:CI_Citation.title>", true, "東京"},
        {"  <jps:CI_Citation.title>数値地図25000（行政界・海岸線）（）</jps:CI_Citation.title>", true, ""},
        {"<jps:CI_Citation.title>数値地図25000（行政界・海岸線）東京</jps:CI_Citation.title>", false, ""},
        {"<jps:CI_Citation.title>数値地図25000（行政界・海岸線）（東京", false, ""},
        {"<jps:CI_Citation.title>数値地図25000（空間データ基盤）（東京）</jps:CI_Citation.title>", false, ""},
    };
    for (const auto& c : cases) {
        std::string title;
        EXPECT_EQ(boundary25000x_title(J(c.line), title), c.found) << c.line;
        // Without a match the content of title is left unchecked.
        if (!c.found) continue;
        EXPECT_EQ(title, J(c.title)) << c.line;
    }
}

// Nine files are written and four of them count. The rest fail for one reason each: a hidden
// folder, no title, no XML declaration, another extension, or a title too far down.
TEST(Boundary25000xScan, ListsXmlFilesOfTheFolderAndItsVisibleSubfolders) {
    TempDir dir;
    // Created before A.XML but expected after it, so the list cannot simply follow the order of
    // creation.
    write_file(dir / "b.xml", file_text("乙", ""));
    write_file(dir / "A.XML", file_text("甲", ""));
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / ".hidden");
    write_file(dir / "sub" / "c.xml", file_text("丙", ""));
    write_file(dir / ".hidden" / "d.xml", file_text("丁", ""));
    write_file(dir / "other.xml", "<?xml version=\"1.0\"?>\n<acj:GI/>\n");     // no title
    write_file(dir / "text.xml", "数値地図25000（行政界・海岸線）（戊）\n");  // not XML
    write_file(dir / "e.txt", file_text("己", ""));
    // The title further down than 200 lines after the first is not seen.
    write_file(dir / "far.xml", "<?xml version=\"1.0\"?>\n" + std::string(200, '\n') + file_text("庚", ""));
    // A title at the start of a line of a megabyte: read in pieces, still found.
    std::string one_line = file_text("辛", "");
    // The declaration ends with the line break at index 38, which stays; each later break becomes
    // a blank, so that the title shares one line with what follows.
    std::replace(one_line.begin() + 40, one_line.end(), '\n', ' ');
    // Cut before the dataset element and filled up with 1 << 20 blanks. The scan needs the title,
    // not a complete document.
    write_file(dir / "long.xml", one_line.substr(0, one_line.find("<dataset>")) + std::string(1 << 20, ' ') + "\n");

    RecordingHost host;
    Boundary25000xDataSet set;
    ASSERT_TRUE(set.scan_folder(dir.path(), host));
    const auto rows = set.sheet_rows();
    ASSERT_EQ(rows.size(), 4u);
    // Cells are the file name, the map name in CP932 and a running number of six digits.
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"A.XML", J("甲"), "000000"}));
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"b.xml", J("乙"), "000001"}));
    EXPECT_EQ(rows[2].cells, (std::vector<std::string>{"long.xml", J("辛"), "000002"}));
    // Files of a subfolder come after those of the folder itself, the numbering runs on, and the
    // name is shown without its folder.
    EXPECT_EQ(rows[3].cells, (std::vector<std::string>{"c.xml", J("丙"), "000003"}));
    EXPECT_TRUE(host.message_boxes.empty());
}

// The folder does hold an XML file, but one without a title, so it counts as empty: the scan
// returns false and shows one message.
TEST(Boundary25000xScan, FolderWithoutSheetsSaysWhereToLook) {
    TempDir dir;
    write_file(dir / "x.xml", "<?xml version=\"1.0\"?>\n<a/>\n");
    RecordingHost host;
    Boundary25000xDataSet set;
    EXPECT_FALSE(set.scan_folder(dir.path(), host));
    ASSERT_EQ(host.message_boxes.size(), 1u);
    EXPECT_EQ(host.message_boxes[0],
              J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                "数値地図25000(行政界・海岸線)地理情報標準対応CDのdataフォルダー内のZIPファイルを解凍したフォルダーを指定してください。"));
}

TEST(Boundary25000xRun, FileNotWellFormedLogsOneLineAndTheNextFileIsConverted) {
    TempDir in, out;
    // The bad file has a good feature before the fault: none of it is written.
    write_file(in / "a.xml", file_text("甲", line_curve("c1", "35 139", "36 140") + coast("L1", "c1") + "<broken>"));
    // Uses the curve id c1 again, as the first file does; ids belong to their own file.
    write_file(in / "b.xml", file_text("乙", line_curve("c1", "35 139", "36 140") + coast("L2", "c1")));
    RecordingHost host;
    Boundary25000xDataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    ASSERT_EQ(set.sheet_rows().size(), 2u);
    // A file that cannot be read does not make the run fail; the log tells about it.
    EXPECT_TRUE(set.run(only_layer(set, 1, out.path()), host));
    EXPECT_EQ(read_file(out / "errorlog.txt"), J("入力ファイル ") + path_to_text(in / "a.xml") + J(" が開けません。\r\n"));
    // The one record is L2. L1 stood before the fault in the other file and must not appear.
    EXPECT_EQ(dbf_records(out / "lkaigan.dbf"), 1u);
    EXPECT_EQ(host.opened_logs.size(), 1u);
    // The message of success is held back once something was logged; the progress test below shows
    // it for a run without errors.
    EXPECT_TRUE(host.completions.empty());
}

// Three ways to lose the geometry: L2 names a curve that does not exist, L3 has no line element,
// and the line of L4 has no idref. L1 is sound and shows that the others do not stop it.
TEST(Boundary25000xRun, FeaturesThatCannotBeBuiltAreLoggedWithFileAndId) {
    TempDir in, out;
    write_file(in / "a.xml", file_text("甲", line_curve("c1", "35 139", "36 140") + coast("L1", "c1") +
                                                  coast("L2", "c9") + "<海岸線 id=\"L3\"/>" +
                                                  "<海岸線 id=\"L4\"><線/></海岸線>"));
    RecordingHost host;
    Boundary25000xDataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    EXPECT_TRUE(set.run(only_layer(set, 1, out.path()), host));
    const std::string file = path_to_text(in / "a.xml");
    // The whole log is compared, so the lines must come in the order of the features, with CRLF
    // ends and nothing else.
    EXPECT_EQ(read_file(out / "errorlog.txt"),
              J("入力ファイル ") + file + J(" の地物 L2 を変換できません（参照先の要素がありません）。\r\n") +
                  J("入力ファイル ") + file + J(" の地物 L3 を変換できません（形状の要素がありません）。\r\n") +
                  J("入力ファイル ") + file + J(" の地物 L4 を変換できません（参照に idref 属性がありません）。\r\n"));
    EXPECT_EQ(dbf_records(out / "lkaigan.dbf"), 1u);
    EXPECT_TRUE(host.completions.empty());
}

TEST(Boundary25000xRun, ProgressAddsOneStepPerFeatureAndTheRestAtTheEnd) {
    TempDir in, out;
    write_file(in / "a.xml", file_text("甲", line_curve("c1", "35 139", "36 140") + coast("L1", "c1") +
                                                  coast("L2", "c1") + coast("L3", "c1")));
    RecordingHost host;
    Boundary25000xDataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    EXPECT_TRUE(set.run(only_layer(set, 1, out.path()), host));
    std::vector<int> bars;
    std::vector<std::string> items;
    for (const auto& s : host.progress_updates) {
        // Bar values are collected for the converting message alone; the texts of the other steps
        // go into items.
        if (s.item == J("海岸線を変換しています")) bars.push_back(s.bar);
        items.push_back(s.item);
    }
    // Three features move the bar to 1, 2 and 3, whatever their share of the file, and the end of
    // the layer jumps to 100.
    EXPECT_EQ(bars, (std::vector<int>{1, 2, 3, 100}));
    EXPECT_NE(std::find(items.begin(), items.end(), J("海岸線を読み込み中・・・")), items.end());
    EXPECT_EQ(dbf_records(out / "lkaigan.dbf"), 3u);
    EXPECT_EQ(host.completions, std::vector<std::string>{J("シェープファイルへの変換が正常に終了しました")});
    // The log is created on the first error, so a run without one leaves no file.
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
}

}  // namespace
}  // namespace grivlet::xml
