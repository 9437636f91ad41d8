// Whole 1:2,500 runs on small sheet folders: the folder scan, the sheet
// table, attribute files, references and connections, the progress steps and
// the error log. Outputs are read back with ogrinfo.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "convert/dm2500/dm2500_dataset.h"
#include "convert/dm2500/dm2500_job.h"
#include "dm2500/dm2500_test_support.h"
#include "platform/cp932.h"
#include "support/ogr_read.h"
#include "support/test_support.h"
#include "writers/output_options.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using namespace dm2500test;

// Fixture for runs from sheet folders to output files. A test writes its sheets under in_, calls
// run, and reads the results from out_ and from host_, which records the progress, opened logs and
// notices. Google Test builds a new fixture for each test, so no folder or log carries over.
class Dm2500Run : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so a machine without ogrinfo
    // gives this one clear message instead of a row of failed reads.
    void SetUp() override { ASSERT_TRUE(test::have_program("ogrinfo")) << "ogrinfo (GDAL) is not installed"; }

    fs::path sheet(const std::string& name) { return in_.path() / name; }
    // A sheet folder with its GYOUSEI.ARC (origin -36000, -8000) and si_tyo.atr.
    fs::path add_sheet(const std::string& name, int datum = 1) {
        const fs::path s = sheet(name);
        // The mixed-case names are deliberate: the run asks for GYOUSEI/GYOUSEI.ARC, so on a
        // case-sensitive file system these sheets are found only if the lookup ignores case.
        write_records(s / "gyousei" / "Gyousei.arc", 1, arc(1101, 0, 1, {{0, 0}, {0, 10}}), datum);
        // Fields are code, ID, number of values, then the values. Both records carry the same
        // town, which lets the scan test check that a sheet's row lists a name once.
        write_records(s / "gyousei" / "SI_TYO.atr", 2, {"A1101,1,2,13101,千代田区", "A1101,2,2,13101,千代田区"},
                      datum);
        return s;
    }
    // Takes layer numbers counted from 1 and sets the flag one place lower: layer 11 is
    // layer_on[10] and gets the name tatemono. Returns what run_dm2500 returns, which is true even
    // when problems were logged.
    bool run(const std::vector<std::string>& sheets, const std::vector<int>& layers) {
        Dm2500Request r;
        r.sheet_names = sheets;
        for (int l : layers) r.layer_on[static_cast<std::size_t>(l - 1)] = 1;
        // Position decides the layer, so the order must not change. The loop below runs to the
        // size of the request's table, so this list needs at least that many entries.
        const char* names[] = {"road",   "roadnode", "roadntwk", "gyosei",   "si_tyo",   "si_tyon",
                               "tyome",  "tyomen",   "gaiku",    "gaikun",   "tatemono", "mizu",
                               "tetudo", "zyouti",   "eki",      "sankaku",  "kokudoc",  "kokunode",
                               "kokuntwk", "kokudok", "kasenc",  "kasenk",   ""};
        for (std::size_t i = 0; i < r.layer_names.size(); ++i) r.layer_names[i] = names[i];
        r.input_folder = in_.path();
        r.output_folder = out_.path();
        r.zone = 9;
        return run_dm2500(r, host_);
    }
    // Gives the log as UTF-8 so that it compares with the literals here. A run that wrote no log
    // gives an empty string too, so a test expecting "" accepts both an absent and an empty file.
    std::string log_text() {
        const fs::path p = out_.path() / "errorlog.txt";
        return fs::exists(p) ? cp932_to_utf8(test::read_file(p)) : "";
    }
    fs::path out(const std::string& name) { return out_.path() / name; }

    test::TempDir in_, out_;
    RecordingHost host_;
};

TEST_F(Dm2500Run, SheetWithoutGyouseiArcIsLeftOutAndReported) {
    add_sheet("09AB001");
    // The folder exists but holds no GYOUSEI.ARC, so the sheet fails on the file itself. The run
    // still succeeds with the other sheet.
    fs::create_directories(sheet("09AB002") / "GYOUSEI");
    ASSERT_TRUE(run({"09AB001", "09AB002"}, {4}));
    EXPECT_EQ(log_text(), "ファイル " + (sheet("09AB002") / "GYOUSEI/GYOUSEI.ARC").string() +
                              " がオープンできません。\r\n");
    // The run ends with the log, not the completion notice.
    EXPECT_EQ(host_.opened_logs.size(), 1u);
    EXPECT_TRUE(host_.completions.empty());
    const auto f = test::ogr::features(out("gyosei.shp"));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].fields.at("FILEID"), "09AB001");
    // Files hold north before east, shapes hold x (east) before y. The point 0,10 from origin
    // north -36000, east -8000 becomes x = -8000 + 10 = -7990, y = -36000.
    EXPECT_EQ(f[0].geometry, "LINESTRING (-8000 -36000,-7990 -36000)");
}

TEST_F(Dm2500Run, ProgressStepsOfTheRoadLayer) {
    for (const char* name : {"09AB001", "09AB002"}) {
        add_sheet(name);
        write_records(sheet(name) / "ROAD" / "ROADNTWK.ARC", 1, arc(2101, 0, 1, {{0, 0}, {5, 5}}));
        // The second line announces zero values and so gives no name row and no log entry: two
        // sheets make two rows below, not four.
        write_records(sheet(name) / "ROAD" / "ROAD.ATR", 2, {"L2101,1,1,内堀通り", "L2101,1,0"});
    }
    ASSERT_TRUE(run({"09AB001", "09AB002"}, {1}));
    std::vector<int> bars;
    for (const auto& s : host_.progress_updates) bars.push_back(s.bar);
    // Total 2 sheets x 10: lines 5, 5, then the names table 5, 5.
    ASSERT_GE(bars.size(), 4u);
    // The bar is a percentage of the 20 steps: 5/20 is 25, then 10, 15 and 20 steps give 50, 75
    // and 100. Only the last four updates are compared; the size check above keeps end() - 4
    // inside the vector.
    EXPECT_EQ(std::vector<int>(bars.end() - 4, bars.end()), std::vector<int>({25, 50, 75, 100}));
    EXPECT_EQ(test::ogr::features(out("road.shp")).size(), 2u);
    const auto names = test::ogr::features(out("roadname.dbf"));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].fields.at("NAME"), "内堀通り");
    EXPECT_EQ(names[1].fields.at("ID"), "2");  // running numbers go on across sheets
    EXPECT_EQ(log_text(), "");
}

TEST_F(Dm2500Run, AttributesRepeatGroupsAndReferences) {
    const fs::path s = add_sheet("09AB001");
    // Buildings: one polygon with three (TMCODE, NAME) groups; one polygon
    // without an attribute line; an attribute line of a missing polygon.
    write_records(s / "TATEMONO" / "TATEMONO.ARC", 1, arc(3001, 0, 1, {{0, 0}, {0, 10}, {10, 10}, {0, 0}}));
    // A minus sign means the arc is walked backwards. Arc 1 is a closed ring by itself, so both
    // polygons close.
    write_records(s / "TATEMONO" / "TATEMONO.PGN", 2, cat({polygon(3001, 5, {1}), polygon(3001, 6, {-1})}));
    // Six values make three pairs of code and name. ID 77 belongs to no polygon, so it yields a
    // log line and no row.
    write_records(s / "TATEMONO" / "TATEMONO.ATR", 2,
                  {"A3001,5,6,3001,区役所,3002,郵便局,3003,図書館", "A3001,77,1,1"});
    // Rivers: a centre line, an area naming it, an area naming a missing arc
    // and an area naming an arc that is no centre line.
    write_records(s / "KASEN" / "KASEN.ARC", 2,
                  cat({arc(5122, 0, 1, {{0, 0}, {0, 10}}), arc(5121, 0, 2, {{0, 0}, {0, 10}, {10, 10}, {0, 0}})}));
    write_records(s / "KASEN" / "KASEN.PGN", 3,
                  cat({polygon(5121, 10, {2}), polygon(5121, 11, {2}), polygon(5121, 12, {2})}));
    // An area's values are the river name, the ID of its centre line and ICHI. ID 10 names arc 1,
    // a real centre line (code 5122); ID 11 names arc 9, which does not exist; ID 12 names arc 2,
    // which has the area code 5121.
    write_records(s / "KASEN" / "KASEN.ATR", 4,
                  {"L5122,1,1,多摩川", "A5121,10,3,多摩川,1,1", "A5121,11,3,多摩川,9,2", "A5121,12,3,多摩川,2,1"});
    ASSERT_TRUE(run({"09AB001"}, {11, 21, 22}));

    const auto t = test::ogr::features(out("tatemono.shp"));
    // Three rows for the polygon with three groups plus one for the polygon without attributes.
    // The ID column is the running number, not the file's ID: polygon 5 becomes 1 on all its rows,
    // polygon 6 becomes 2.
    ASSERT_EQ(t.size(), 4u);
    const char* names[] = {"区役所", "郵便局", "図書館"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t[static_cast<std::size_t>(i)].fields.at("ID"), "1");
        EXPECT_EQ(t[static_cast<std::size_t>(i)].fields.at("NAME"), names[i]);
        EXPECT_EQ(t[static_cast<std::size_t>(i)].geometry, t[0].geometry);
    }
    EXPECT_EQ(t[3].fields.at("ID"), "2");
    EXPECT_EQ(t[3].fields.at("NAME"), "(null)");  // no attribute line: empty values

    const auto k = test::ogr::features(out("kasenk.shp"));
    ASSERT_EQ(k.size(), 3u);
    EXPECT_EQ(k[0].fields.at("ARCID"), "1");
    EXPECT_EQ(k[0].fields.at("ICHI"), "1");
    // 999999 stands for a reference that could not be resolved. The area is still written, and its
    // other values, such as ICHI 2, are kept.
    EXPECT_EQ(k[1].fields.at("ARCID"), "999999");
    EXPECT_EQ(k[1].fields.at("ICHI"), "2");
    EXPECT_EQ(k[2].fields.at("ARCID"), "999999");
    const std::string atr = (s / "TATEMONO" / "TATEMONO.ATR").string();
    const std::string kasen = (s / "KASEN" / "KASEN.ATR").string();
    // Messages quote the IDs as they stand in the files (77, 11, 12), not the running numbers, and
    // follow layer order: buildings before rivers.
    EXPECT_EQ(log_text(), atr + " :: CODE=3001 , ID=77 に対するポリゴンレコードがありません。\r\n" + kasen +
                              " :: CODE=5121 , ID=11 , ARCID=9 に対する中心線がありません。\r\n" + kasen +
                              " :: CODE=5121 , ID=12 , ARCID=2 に対するラインが中心線ではありません。\r\n");
}

TEST_F(Dm2500Run, ConnectionsAndRoadNames) {
    const fs::path s = add_sheet("09AB001");
    // The ID 300000 is far from the arc's place in the file, so the ARCID of 1 expected below can
    // only be the running number.
    write_records(s / "ROAD" / "ROADNTWK.ARC", 2,
                  cat({arc(2101, 0, 300000, {{0, 0}, {0, 10}}), arc(2101, 0, 2, {{0, 10}, {10, 10}})}));
    write_records(s / "ROAD" / "ROADNTWK.NOD", 2, {"1,1,0,0", "2,1,0,10"});
    // Each record is arc, start node, end node. Node 7 does not exist, so the second connection
    // loses its start only and keeps its row.
    write_records(s / "ROAD" / "ROADNTWK.TIE", 2, {"300000,1,2", "2,7,2"});
    // The name is the first value alone: road 300000 has an empty first value, and its second one
    // is not used in its place. ID 5 matches no arc and is logged.
    write_records(s / "ROAD" / "ROAD.ATR", 3, {"L2101,300000,2,,別名", "L2101,2,1,晴海通り", "L2101,5,1,x"});
    // Layer 2, the nodes, stays off, yet the connections of layer 3 must still find their nodes.
    ASSERT_TRUE(run({"09AB001"}, {1, 3}));
    const auto tie = test::ogr::features(out("roadntwk.dbf"));
    ASSERT_EQ(tie.size(), 2u);
    EXPECT_EQ(tie[0].fields.at("ARCID"), "1");
    EXPECT_EQ(tie[0].fields.at("STNODEID"), "1");
    EXPECT_EQ(tie[0].fields.at("EDNODEID"), "2");
    EXPECT_EQ(tie[1].fields.at("ARCID"), "2");
    EXPECT_EQ(tie[1].fields.at("STNODEID"), "999999");
    // The first road's name is empty: no row.
    const auto names = test::ogr::features(out("roadname.dbf"));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].fields.at("NAME"), "晴海通り");
    EXPECT_EQ(log_text(), (s / "ROAD" / "ROAD.ATR").string() +
                              " :: CODE=2101 , ID=5 に対するラインレコードがありません。\r\n" +
                              (s / "ROAD" / "ROADNTWK.TIE").string() +
                              " :: ARCID=2 , NODE=7-2 に対する始点ノードがありません。\r\n");
}

TEST_F(Dm2500Run, UnclosedPolygonIsReportedAndLeftOut) {
    const fs::path s = add_sheet("09AB001");
    write_records(s / "MIZU" / "MIZU.ARC", 2,
                  cat({arc(5101, 0, 1, {{0, 0}, {0, 10}, {10, 10}}), arc(5101, 0, 2, {{10, 10}, {0, 0}})}));
    // Arc 1 ends at (10,10). Polygon 2 goes on with arc 2 from there back to (0,0) and closes;
    // polygon 1 takes arc 2 backwards, which starts at (0,0), so the two do not join.
    write_records(s / "MIZU" / "MIZU.PGN", 2, cat({polygon(5101, 1, {1, -2}), polygon(5101, 2, {1, 2})}));
    // An attribute file with a zero count adds nothing to the log, as the exact comparison below
    // shows.
    write_records(s / "MIZU" / "MIZU.ATR", 0, {});
    ASSERT_TRUE(run({"09AB001"}, {12}));
    const auto f = test::ogr::features(out("mizu.shp"));
    ASSERT_EQ(f.size(), 1u);
    // The polygon left out keeps its number, so the one that remains is 2, not 1.
    EXPECT_EQ(f[0].fields.at("ID"), "2");
    EXPECT_EQ(log_text(), (s / "MIZU" / "MIZU.ATR").string() + " :: CODE=5101 , ID=1 ポリゴンが閉じていません。\r\n");
}

// Sheets are read folder by folder on worker threads and written in order
// (from 4 jobs on, the folder groups on lanes of their own): the progress texts
// and steps, the error log and every output file are those of one thread, for
// sheets with problems in several folders.
TEST_F(Dm2500Run, AnyJobsGiveTheSameProgressLogAndFiles) {
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "09AB00" + std::to_string(i + 1);
        names.push_back(name);
        const fs::path s = add_sheet(name);
        // The end point and the names differ from sheet to sheet, so sheets written in the wrong
        // order would change the output bytes.
        write_records(s / "ROAD" / "ROADNTWK.ARC", 1, arc(2101, 0, 1, {{0, 0}, {5, 5 + i}}));
        write_records(s / "ROAD" / "ROAD.ATR", 1, {"L2101,1,1,道" + std::to_string(i)});
        write_records(s / "MIZU" / "MIZU.ARC", 2,
                      cat({arc(5101, 0, 1, {{0, 0}, {0, 10}, {10, 10}}), arc(5101, 0, 2, {{10, 10}, {0, 0}})}));
        // Sheet 2: one polygon does not close; sheet 3: no attribute file.
        write_records(s / "MIZU" / "MIZU.PGN", 2,
                      cat({polygon(5101, 1, {1, i == 1 ? -2 : 2}), polygon(5101, 2, {1, 2})}));
        if (i != 2) write_records(s / "MIZU" / "MIZU.ATR", 1, {"A5101,2,1,池" + std::to_string(i)});
    }
    // Holds copies of all results, since the output folder and the host of a run end with the
    // lambda.
    struct Run {
        std::vector<ProgressState> progress;
        std::string log;
        std::map<std::string, std::string> files;
    };
    const auto convert = [&](int jobs) {
        OutputOptions options;
        options.jobs = jobs;
        ScopedOutputOptions scoped(options);
        test::TempDir out;
        RecordingHost host;
        Dm2500Request r;
        r.sheet_names = names;
        for (int l : {1, 4, 5, 12}) r.layer_on[static_cast<std::size_t>(l - 1)] = 1;
        r.layer_names[0] = "road";
        r.layer_names[3] = "gyosei";
        r.layer_names[4] = "si_tyo";
        r.layer_names[11] = "mizu";
        r.input_folder = in_.path();
        r.output_folder = out.path();
        r.zone = 9;
        // EXPECT, because ASSERT returns without a value and does not compile in a lambda that
        // returns a Run.
        EXPECT_TRUE(run_dm2500(r, host));
        Run result;
        result.progress = host.progress_updates;
        // Directory order is unspecified; the map keyed by file name makes the runs comparable.
        for (const auto& e : fs::directory_iterator(out.path()))
            result.files[e.path().filename().string()] = test::read_file(e.path());
        result.log = cp932_to_utf8(result.files["errorlog.txt"]);
        return result;
    };
    const Run one = convert(1);
    // The single-thread run must itself contain the problems, otherwise equal logs would prove
    // little.
    EXPECT_NE(one.log.find("ポリゴンが閉じていません"), std::string::npos) << one.log;
    EXPECT_NE(one.log.find((sheet("09AB003") / "MIZU" / "MIZU.ATR").string()), std::string::npos) << one.log;
    EXPECT_EQ(one.files.count("mizu.shp"), 1u);
    ASSERT_FALSE(one.progress.empty());
    EXPECT_EQ(one.progress.back().bar, 100);
    // The counts lie on both sides of the four-job threshold, and 6 and 12 exceed the five sheets.
    for (const int jobs : {2, 3, 6, 12}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        const Run many = convert(jobs);
        EXPECT_EQ(many.log, one.log);
        ASSERT_EQ(many.progress.size(), one.progress.size());
        for (std::size_t i = 0; i < one.progress.size(); ++i) {
            EXPECT_EQ(many.progress[i].message, one.progress[i].message) << i;
            EXPECT_EQ(many.progress[i].item, one.progress[i].item) << i;
            EXPECT_EQ(many.progress[i].bar, one.progress[i].bar) << i;
        }
        // Equal counts, plus each file of the first run found with the same bytes, rule out extra
        // files as well.
        ASSERT_EQ(many.files.size(), one.files.size());
        for (const auto& [name, bytes] : one.files) {
            const auto it = many.files.find(name);
            EXPECT_TRUE(it != many.files.end() && it->second == bytes) << name;
        }
    }
}

TEST_F(Dm2500Run, ImagesOfSheetsWithoutAnImageOrAZone) {
    // 09AB001 names zone 25: its image has no plane rectangular system.
    add_sheet("09AB001");
    // Replaces the file add_sheet wrote. The request says zone 9, so the refusal below shows that
    // the image goes by the zone in the sheet's own header. Plane rectangular systems are numbered
    // 1 to 19.
    test::write_file(sheet("09AB001") / "gyousei" / "Gyousei.arc",
                     header(1, 1, 25) + "\r\nL1101,0,1,2\r\n0,0\r\n0,10\r\n");
    fs::create_directories(sheet("09AB001") / "TATEMONO");
    test::write_file(sheet("09AB001") / "TATEMONO" / "TATEMONO.IMG", std::string(2000, '\0'));
    add_sheet("09AB002");  // no image: no row, ten steps
    ASSERT_TRUE(run({"09AB001", "09AB002"}, {23}));
    EXPECT_EQ(log_text(), (sheet("09AB001") / "TATEMONO" / "TATEMONO.IMG").string() +
                              " の系番号が正しくないため、建物イメージを変換できません。\r\n");
    EXPECT_FALSE(fs::exists(out("IMG09AB001.TIF")));
    EXPECT_FALSE(fs::exists(out("IMG09AB001.TIFw")));
    const auto rows = test::ogr::features(out("tatemonoimg.dbf"));
    // The row depends on the image file being there, not on its conversion: the first sheet has
    // one although no TIFF was written.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fields.at("IMAGE"), "IMG09AB001.TIF");
    // Of 20 steps, only the ten of the second sheet are counted: 10/20 is 50.
    EXPECT_EQ(host_.progress_updates.back().bar, 50);  // no steps for an image not converted
}

TEST_F(Dm2500Run, ScanFindsTheZoneAndTheSheetsOfIt) {
    add_sheet("09AB001", 2);
    add_sheet("09ab002", 2);
    // Has the same contents as the sheets above, so only its name can keep it out. The same goes
    // for the folder starting with a dot.
    add_sheet("10AB001", 2);  // another zone's folder
    fs::create_directories(sheet("09AB003"));  // no si_tyo.atr
    add_sheet(".09hidden", 2);
    Dm2500DataSet ds;
    ASSERT_TRUE(ds.scan_folder(in_.path(), host_));
    EXPECT_EQ(ds.zone(), 9);
    const auto rows = ds.sheet_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells[0], "09AB001");
    EXPECT_EQ(rows[1].cells[0], "09ab002");
    EXPECT_EQ(cp932_to_utf8(rows[0].cells[1]), "千代田区");  // each name once
    // East before north, lower corner then upper, although the header gives north first.
    EXPECT_EQ(rows[0].cells[2], "-8000 , -36000  -6000 , -34500");
    // Datum 2 adds 2000 to the zone: 2000 + 9.
    EXPECT_EQ(ds.zone_code({}), 2009);

    test::TempDir other;
    Dm2500DataSet none;
    EXPECT_FALSE(none.scan_folder(other.path(), host_));
    // The host is shared with the first scan, so a count of one also shows that the successful
    // scan raised no message.
    ASSERT_EQ(host_.message_boxes.size(), 1u);
    EXPECT_EQ(cp932_to_utf8(host_.message_boxes[0]), "数値地図が見つかりません。正しいフォルダーを選択してください。");
}

TEST_F(Dm2500Run, TokyoDatumGivesThePlainZone) {
    add_sheet("09AB001", 1);
    Dm2500DataSet ds;
    ASSERT_TRUE(ds.scan_folder(in_.path(), host_));
    EXPECT_EQ(ds.zone_code({}), 9);
}

}  // namespace
}  // namespace grivlet
