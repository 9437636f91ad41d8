// Folder scans of the land condition (25000tx) and land use (5000tx) XML
// editions: the edition, map or area name and zone text read from the first
// lines of each file, sub-folders, case of "*.xml", the notices of an empty
// folder, and the tuple lists of the coverage edition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/xml/land_condition_dataset.h"
#include "convert/xml/land_condition_scan.h"
#include "convert/xml/land_use_dataset.h"
#include "convert/xml/land_use_scan.h"
#include "convert/xml/tuple_list.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;

// The map name is the Any value that follows Name in the first record's attributes. The text stops
// after that record and closes none of the outer elements, so the sheets built from it pass only
// while the scan accepts an incomplete document.
const char* const kEdition1Head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<lc:GI xmlns:lc=\"urn:lc\" xmlns:jps=\"urn:jps\">\n<dataset>\n<lc:object>\n"
    "<lc:LandConditionDS>\n<lc:LandConditionDS.object>\n"
    "<jps:Record id=\"r1\">\n<jps:Record.attributes>\n<Name>図葉名</Name>\n"
    "<Any>東京西南部</Any>\n</jps:Record.attributes>\n</jps:Record>\n";

// Lines end in CRLF here and in LF above; the expected title has no trailing carriage return. The
// map name is a single element on its own line.
const char* const kEdition2Head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<lc:Dataset xmlns:lc=\"urn:lc\" xmlns:gml=\"urn:gml\">\r\n"
    "<lc:LandformClassCoverage gml:id=\"C1\">\r\n"
    "<lc:mapName>東京西北部</lc:mapName>\r\n";

TEST(LandConditionScan, TellsTheEditionsApartAndReadsTheirMapNames) {
    test::TempDir dir;
    test::write_file(dir / "a1.xml", kEdition1Head);
    // One file covers two rules: the scan descends into sub-folders, and the upper-case ".XML"
    // counts as "*.xml".
    fs::create_directory(dir / "sub");
    test::write_file(dir / "sub" / "B2.XML", kEdition2Head);
    // Its content would make a valid third sheet, yet it must show up neither among the sheets nor
    // among the skipped files. The same goes for other.txt.
    fs::create_directory(dir / ".hidden");
    test::write_file(dir / ".hidden" / "c.xml", kEdition1Head);
    // Both lines name the edition's element, but there is no XML declaration, and the file is
    // expected to be skipped.
    test::write_file(dir / "notxml.xml", "lc:LandConditionDS\n<lc:LandConditionDS>\n");
    test::write_file(dir / "other.txt", kEdition1Head);
    // The edition is seen, but the first record's value line is cut off.
    test::write_file(dir / "cut.xml",
                     "<?xml version=\"1.0\"?>\n<lc:LandConditionDS>\n<jps:Record.attributes>\n<Name>x</Name>\n");

    RecordingHost host;
    std::vector<xml::XmlSheet> sheets;
    ASSERT_TRUE(scan_land_condition_folder(dir.path(), host, sheets));
    ASSERT_EQ(sheets.size(), 2u);
    // Plain byte order of the names would put "B2.XML" before "a1.xml", so this order must survive
    // any change to the sorting.
    EXPECT_EQ(sheets[0].name, "a1.xml");
    EXPECT_EQ(sheets[0].title, J("東京西南部"));
    EXPECT_EQ(sheets[0].edition, 1);
    EXPECT_EQ(sheets[1].name, "B2.XML");
    EXPECT_EQ(sheets[1].path, dir / "sub" / "B2.XML");
    EXPECT_EQ(sheets[1].title, J("東京西北部"));
    EXPECT_EQ(sheets[1].edition, 2);
    EXPECT_EQ(host.skipped_files.size(), 2u);  // notxml.xml, cut.xml
    EXPECT_TRUE(host.message_boxes.empty());

    // The data set scans the folder anew; its row 1 has to match sheets[1], with a six-digit last
    // cell.
    LandConditionDataSet data_set;
    ASSERT_TRUE(data_set.scan_folder(dir.path(), host));
    EXPECT_EQ(data_set.sheet_rows()[1].cells, (std::vector<std::string>{"B2.XML", J("東京西北部"), "000001"}));
}

TEST(LandConditionScan, AFolderWithoutSheetsShowsTheNotice) {
    test::TempDir dir;
    // A well-formed "*.xml" that names no edition counts as no sheet, so the folder is treated
    // like an empty one.
    test::write_file(dir / "x.xml", "<?xml version=\"1.0\"?>\n<other/>\n");
    RecordingHost host;
    std::vector<xml::XmlSheet> sheets;
    EXPECT_FALSE(scan_land_condition_folder(dir.path(), host, sheets));
    ASSERT_EQ(host.message_boxes.size(), 1u);
    EXPECT_EQ(host.message_boxes[0],
              J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                "数値地図25000(土地条件)地理情報標準対応CDのdataフォルダー内のLZHファイルを解凍した"
                "フォルダーを指定してください。"));
}

TEST(LandUseScan, ReadsAreaNameZoneTextAndEdition) {
    test::TempDir dir;
    // The zone text is cut before the bracket and keeps its blank: "JGD2000 / 9 (X,Y)" gives
    // "JGD2000 / 9 ", from which land_use_zone_code makes 2000 + 9 = 2009.
    test::write_file(dir / "e2.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lu:GI>\n<dataset>\n"
                     "<lu:LandUseDS.areaOfSurvey>渋谷区</lu:LandUseDS.areaOfSurvey>\n"
                     "<jps:RS_Identifier><jps:RS_Identifier.code>JGD2000 / 9 (X,Y)</jps:RS_Identifier.code>\n");
    test::write_file(dir / "e1.XmL",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lu:GI>\n<Dataset>\n"
                     "<areacode>目黒区</areacode>\n<jps:code>JGD2000 / 12 (X,Y)</jps:code>\n");
    std::string late = "<?xml version=\"1.0\"?>\n";
    for (int i = 0; i < 200; ++i) late += "<x/>\n";
    late += "<areacode>遠い</areacode>\n";  // line 202: past the 200 lines read
    test::write_file(dir / "late.xml", late);

    RecordingHost host;
    std::vector<xml::XmlSheet> sheets;
    ASSERT_TRUE(scan_land_use_folder(dir.path(), host, sheets));
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "e1.XmL");
    EXPECT_EQ(sheets[0].title, J("目黒区"));
    EXPECT_EQ(sheets[0].zone, "JGD2000 / 12 ");
    EXPECT_EQ(sheets[0].edition, 1);
    EXPECT_EQ(sheets[1].title, J("渋谷区"));
    EXPECT_EQ(sheets[1].zone, "JGD2000 / 9 ");
    EXPECT_EQ(sheets[1].edition, 0);
    EXPECT_EQ(land_use_zone_code("JGD2000 / 9 "), 2009);
    EXPECT_EQ(land_use_zone_code("JGD2000 / 12 "), 2012);
    // Compared before the data set scans with the same host, so the list holds only what the first
    // scan reported.
    EXPECT_EQ(host.skipped_files, (std::vector<fs::path>{dir / "late.xml"}));
    LandUseDataSet data_set;
    ASSERT_TRUE(data_set.scan_folder(dir.path(), host));
    EXPECT_EQ(data_set.sheet_rows()[1].cells,
              (std::vector<std::string>{"e2.xml", J("渋谷区"), "JGD2000 / 9 ", "000001"}));

    test::TempDir empty;
    // sheets still holds the two entries of the earlier scan, so the false result must come from
    // this folder alone. The single message box also shows that the earlier scans raised none.
    EXPECT_FALSE(scan_land_use_folder(empty.path(), host, sheets));
    ASSERT_EQ(host.message_boxes.size(), 1u);
    EXPECT_EQ(host.message_boxes[0],
              J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                "数値地図5000(土地利用)地理情報標準対応CDのdataフォルダー内のLZHファイルを解凍した"
                "フォルダーを指定してください。"));
}

TEST(TupleList, EveryCommaSeparatesAndEmptyValuesStay) {
    struct Case {
        std::string tuple;
        std::vector<std::string_view> values;
    };
    // A tuple with n commas gives n + 1 values: "P4,,,,,9" has five and gives six, and the closing
    // comma of "P5,a," adds an empty third.
    const std::vector<Case> cases = {
        {"P1,山地,1,2,3,1110", {"P1", "山地", "1", "2", "3", "1110"}},
        {"P2,台地,2,,1,1220", {"P2", "台地", "2", "", "1", "1220"}},
        {"P3,低地,4", {"P3", "低地", "4"}},
        {"P4,,,,,9", {"P4", "", "", "", "", "9"}},
        {"P5,a,", {"P5", "a", ""}},
        {"P6", {"P6"}},
    };
    // Shared by all cases, so split_tuple has to replace old contents: the six values of P2 must
    // not linger behind the three of P3.
    std::vector<std::string_view> values;
    for (const Case& c : cases) {
        split_tuple(c.tuple, values);
        EXPECT_EQ(values, c.values) << c.tuple;
    }
    std::vector<std::string_view> tuples;
    // Blank lines yield no tuple, and spaces, the tab and the carriage return around a tuple are
    // trimmed.
    split_tuple_lines("\n  P1,a,b\r\n\n\tP2,c  \n", tuples);
    EXPECT_EQ(tuples, (std::vector<std::string_view>{"P1,a,b", "P2,c"}));
    // tuples still holds two entries here, so empty input has to clear the vector.
    split_tuple_lines("", tuples);
    EXPECT_TRUE(tuples.empty());
}

}  // namespace
}  // namespace grivlet
