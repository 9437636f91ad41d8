// The 25000a data set on small files: both title forms, both spellings of the
// element names, CP932 documents declared "Shift_JIS", records per name and
// route number, features under GI and GI/dataset, features without geometry.
#include "convert/xml/framework25000a_dataset.h"

#include <gtest/gtest.h>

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

// A document as the decoder writes it: CP932 bytes, declared Shift_JIS.
std::string document(const std::string& title_line, const std::string& crs, const std::string& dataset,
                     const std::string& under_root = "") {
    // J converts the whole text to CP932, so callers pass plain UTF-8 and must not convert their
    // parts first. under_root lands behind the dataset but inside GI, which makes its features
    // direct children of the root. The id stands in single quotes because framework25000a_crs does
    // not accept the double-quoted form.
    return J("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<GI>\n" + title_line + "\n<SC_CRS id='" + crs +
             "'></SC_CRS>\n" + dataset + under_root + "\n</GI>\n");
}

std::string title(const std::string& name) { return "<title>数値地図25000（空間データ基盤）" + name + "</title>"; }

// Needs a scanned set, as the rows come from it. The zone is set after the sheets because
// zone_code reads r.sheets. options holds the issue number alone: 0 selects the DoroKukan
// spelling, 1 the DouroKukan spelling.
ConvertRequest request(const Framework25000aDataSet& set, const fs::path& out, int issue) {
    ConvertRequest r;
    r.sheets = set.sheet_rows();
    r.output_folder = out;
    r.options = {issue};
    r.zone = set.zone_code(r);
    return r;
}

TEST(Framework25000aScan, TitleFormsAndCoordinateSystem) {
    struct Case {
        const char* line;
        bool found;
        const char* title;
    } cases[] = {
        // Full-width digits: the name starts 44 bytes behind the marker's start.
        {"<title>数値地図２５０００（空間データ基盤） 丸ノ内</title>", true, "丸ノ内"},
        {"  <title>数値地図25000（空間データ基盤）丸ノ内</title>", true, "丸ノ内"},
        {"<title>数値地図25000（空間データ基盤）丸ノ内", false, ""},
        {"<title>数値地図2500（空間データ基盤）丸ノ内</title>", false, ""},
        {"<title>数値地図25000</title>", false, ""},
    };
    // The 44 bytes of the full-width case are 7 for the title tag, 8 for 数値地図, 10 for the digits,
    // 18 for the part in parentheses and 1 for the space. With half-width digits and no space the
    // name starts at 38, so the offset depends on the form.
    for (const auto& c : cases) {
        std::string t;
        EXPECT_EQ(framework25000a_title(J(c.line), t), c.found) << c.line;
        if (!c.found) continue;
        EXPECT_EQ(t, J(c.title)) << c.line;
    }
    std::string crs;
    EXPECT_TRUE(framework25000a_crs("<SC_CRS id='TOKYO'>", crs));
    EXPECT_EQ(crs, "TOKYO");
    EXPECT_FALSE(framework25000a_crs("<SC_CRS id=\"TOKYO\">", crs));
}

TEST(Framework25000aScan, ListsFilesWithTitleAndCoordinateSystemAndChoosesTheDatum) {
    TempDir dir;
    // ① is one of the NEC characters that CP932 adds to Shift_JIS, so a strict Shift_JIS reading
    // would lose it.
    write_file(dir / "a.xml", document(title("①丸ノ内"), "JGD2000", "<dataset/>"));
    write_file(dir / "b.xml", document("<title>数値地図２５０００（空間データ基盤） 大手町</title>", "TOKYO", "<dataset/>"));
    write_file(dir / "c.xml", document("<title>地図</title>", "JGD2000", "<dataset/>"));  // no title
    // Sixty bytes are 43 for the declaration line, 5 for the GI line and 12 of the title line, so
    // the file stops inside the marker, before SC_CRS.
    write_file(dir / "d.xml", document(title("有楽町"), "", "").substr(0, 60));           // no coordinate system
    RecordingHost host;
    Framework25000aDataSet set;
    ASSERT_TRUE(set.scan_folder(dir.path(), host));
    const auto rows = set.sheet_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"a.xml", J("①丸ノ内"), "JGD2000", "000000"}));
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"b.xml", J("大手町"), "TOKYO", "000001"}));
    ConvertRequest r;
    // zone_code goes by the sheets in the request: a.xml alone, with JGD2000, gives 2000, while
    // b.xml with TOKYO followed by a.xml gives 0.
    r.sheets = {rows[0]};
    EXPECT_EQ(set.zone_code(r), 2000);
    r.sheets = {rows[1], rows[0]};
    EXPECT_EQ(set.zone_code(r), 0);

    TempDir empty;
    EXPECT_FALSE(set.scan_folder(empty.path(), host));
    ASSERT_EQ(host.message_boxes.size(), 1u);
    EXPECT_TRUE(host.message_boxes[0].starts_with(J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n数値地図25000(空間データ基盤)")));
}

TEST(Framework25000aRun, TheIssueDateChoosesTheSpellingOfTheElementNames) {
    TempDir in;
    const std::string road_after = "<DoroKukan id=\"R1\"><Jotai>通常部</Jotai><curve><segment>"
                                   "<controlPoint>35 139</controlPoint><controlPoint>36 140</controlPoint></segment></curve></DoroKukan>";
    // R2 has a single point and R3 an empty segment, and both still become records for issue 1.
    // The road logged in the last test has a curve without any segment element.
    const std::string road_before = "<DouroKukan id=\"R2\"><Jyoutai>通常部</Jyoutai><curve><segment>"
                                    "<controlPoint>35 139</controlPoint></segment></curve></DouroKukan>"
                                    "<DouroKukan id=\"R3\"><curve><segment/></curve></DouroKukan>";
    write_file(in / "a.xml", document(title("丸ノ内"), "JGD2000", "<dataset>" + road_after + road_before + "</dataset>"));
    for (const int issue : {0, 1}) {
        TempDir out;
        RecordingHost host;
        Framework25000aDataSet set;
        ASSERT_TRUE(set.scan_folder(in.path(), host));
        EXPECT_TRUE(set.run(request(set, out.path(), issue), host));
        EXPECT_EQ(dbf_record_count(out / "dourokukan.dbf"), issue == 0 ? 1u : 2u) << issue;
        const std::string dbf = read_file(out / "dourokukan.dbf");
        // Both spellings sit in one file, so each run must find its own road and miss the other.
        // The spaces make the search match the id as a separate value in the record bytes.
        EXPECT_EQ(dbf.find(" R1 ") != std::string::npos, issue == 0);
        EXPECT_EQ(dbf.find(" R2 ") != std::string::npos, issue == 1);
        // R1 holds this text in Jotai and R2 in Jyoutai, so a match in both runs shows that child
        // names follow the issue as well.
        EXPECT_NE(dbf.find(J("通常部")), std::string::npos);
        EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
    }
}

TEST(Framework25000aRun, RecordsPerNameAndRouteNumberAndFeaturesUnderTheRoot) {
    TempDir in, out;
    const std::string dataset =
        "<dataset>"
        "<DoroKukan id=\"R1\"><KokudoBango>15</KokudoBango><KokudoBango>20</KokudoBango>"
        "<curve><segment><controlPoint>35 139</controlPoint><controlPoint>36 140</controlPoint></segment></curve></DoroKukan>"
        "<DoroKukan id=\"R2\"><Namae>甲</Namae><Namae>乙</Namae><KokudoBango>1</KokudoBango><KokudoBango>2</KokudoBango>"
        "<curve><segment><controlPoint>35 139</controlPoint></segment></curve></DoroKukan>"
        "<Hashi id=\"H1\"><Namae>日本橋</Namae><Namae>髙橋</Namae></Hashi>"
        "</dataset>";
    write_file(in / "a.xml", document(title("丸ノ内"), "JGD2000", dataset, "<Hashi id=\"H2\"><Namae>一石橋</Namae></Hashi>"));
    RecordingHost host;
    Framework25000aDataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    EXPECT_TRUE(set.run(request(set, out.path(), 0), host));
    // R1: two route numbers, no name; R2: two route numbers x two names.
    EXPECT_EQ(dbf_record_count(out / "dourokukan.dbf"), 6u);
    const std::string roads = read_file(out / "dourokukan.dbf");
    const std::size_t first = roads.find(J("甲"));
    ASSERT_NE(first, std::string::npos);
    // Route number outer, name inner: 甲 乙 甲 乙 in R2's rows.
    const std::size_t second = roads.find(J("乙"), first);
    // With the name as outer loop the rows would read 甲 甲 乙 乙 and no 甲 would follow the first 乙. A
    // missing 乙 makes second npos, and a search from there finds nothing, so the check below
    // covers that too.
    const std::size_t third = roads.find(J("甲"), second);
    EXPECT_NE(third, std::string::npos);
    // Two names under the dataset and one directly under GI; the NEC and IBM
    // extensions of CP932 come through a document declared Shift_JIS.
    EXPECT_EQ(dbf_record_count(out / "hashi.dbf"), 3u);
    const std::string bridges = read_file(out / "hashi.dbf");
    EXPECT_NE(bridges.find(J("髙橋")), std::string::npos);
    EXPECT_LT(bridges.find(J("日本橋")), bridges.find(J("一石橋")));
    // None of the bridges has a geometry, yet they are written and not logged, unlike a road
    // without one.
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
}

TEST(Framework25000aRun, AbsentElementsAreLoggedAndSkipped) {
    TempDir in, out;
    // No dataset element: the root's features are still converted.
    write_file(in / "a.xml", document(title("丸ノ内"), "JGD2000", "",
                                      "<DoroKukan id=\"R1\"><curve/></DoroKukan>"
                                      "<DoroSetten id=\"S1\"/>"
                                      "<DoroSetten id=\"S2\"><point><position>35 139</position></point></DoroSetten>"));
    RecordingHost host;
    Framework25000aDataSet set;
    ASSERT_TRUE(set.scan_folder(in.path(), host));
    EXPECT_TRUE(set.run(request(set, out.path(), 0), host));
    const std::string file = path_to_text(in / "a.xml");
    // The dataset line comes first, then R1; S1 has no point and is passed over without a line.
    // Only the fixed text goes through J, as the path is joined in as it is.
    EXPECT_EQ(read_file(out / "errorlog.txt"),
              J("入力ファイル ") + file + J(" に要素 /GI/dataset がありません。\r\n") + J("入力ファイル ") + file +
                  J(" の地物 R1 を変換できません（形状の要素がありません）。\r\n"));
    // R1 was the only road, and a layer with no converted feature leaves no shapefile.
    EXPECT_FALSE(fs::exists(out / "dourokukan.shp"));
    EXPECT_EQ(dbf_record_count(out / "dourosetten.dbf"), 1u);
}

}  // namespace
}  // namespace grivlet::xml
