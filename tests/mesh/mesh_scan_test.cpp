// Folder scans of the mesh data sets and the behaviour of their drivers that
// shows in the host and the error log (the files written are read back with
// GDAL in tests/mesh_gdal).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "convert/mesh/mesh_datasets.h"
#include "job/error_log.h"
#include "mesh/mesh_fixtures.h"
#include "platform/cp932.h"
#include "support/test_support.h"
#include "support/unreadable.h"

namespace grivlet {
namespace {

using test::TempDir;
namespace fx = test::meshfx;

std::string u8(const std::string& cp932) { return cp932_to_utf8(cp932); }

std::vector<std::string> row_texts(const DataSet& ds) {
    std::vector<std::string> out;
    for (const auto& r : ds.sheet_rows()) {
        std::string s;
        for (std::size_t i = 0; i < r.cells.size(); ++i) s += (i ? "|" : "") + u8(r.cells[i]);
        out.push_back(s);
    }
    return out;
}

ConvertRequest request_for(const DataSet& ds, const std::filesystem::path& in,
                           const std::filesystem::path& out, const std::string& name,
                           std::vector<int> options = {}) {
    ConvertRequest r;
    r.sheets = ds.sheet_rows();
    r.layer_on = {1};
    r.layer_names = {name};
    r.input_folder = in;
    r.output_folder = out;
    r.options = std::move(options);
    std::filesystem::create_directories(out);
    return r;
}

std::vector<std::string> log_lines(const std::filesystem::path& out) {
    std::vector<std::string> lines;
    const auto p = out / ErrorLog::kFileName;
    if (!std::filesystem::exists(p)) return lines;
    std::string text = test::read_file(p);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(u8(text.substr(start, end - start)));
        start = end + 2;
    }
    return lines;
}

std::string all_flags(int n) { return std::string(static_cast<std::size_t>(n), '1'); }

// ---- 1 km / 250 m / 50 m ---------------------------------------------------------------

TEST(ElevScan, WithoutListFileTheFilesInTheFolderAreTheSheets) {
    TempDir dir;
    fx::put(dir / "in" / "5339.tem",
            fx::elev_file("5339  ", "東京", 80, all_flags(80), [](int, int) { return 5; }));
    fx::put(dir / "in" / "5340.TEM", fx::elev_header("5340", "千葉", "0"));
    fx::put(dir / "in" / "notes.txt", "x");
    RecordingHost host;
    ElevMeshDataSet ds(ElevMeshDataSet::Kind::k1km);
    ASSERT_TRUE(ds.scan_folder(dir / "in", host));
    // The name is the 20 bytes of chars 59-78 as they stand.
    const std::string pad(16, ' ');
    EXPECT_EQ(row_texts(ds), (std::vector<std::string>{"5339|東京" + pad + "|000000",
                                                       "5340|千葉" + pad + "|000001"}));
    EXPECT_FALSE(ds.kind_available());
    EXPECT_TRUE(host.message_boxes.empty());
    // Without the list file 平均標高 is unavailable: the very files found are converted.
    const auto out = dir / "out";
    auto req = request_for(ds, dir / "in", out, "mesh1k", {0, 1});
    req.sheets.resize(1);
    ASSERT_TRUE(ds.run(req, host));
    EXPECT_TRUE(std::filesystem::exists(out / "mesh1k.shp"));
    EXPECT_EQ(log_lines(out), std::vector<std::string>{});
    EXPECT_EQ(host.completions, std::vector<std::string>{completion_text_shape()});
}

TEST(ElevScan, NoDataFileAndUnreadableListFile) {
    TempDir dir;
    std::filesystem::create_directories(dir / "empty");
    RecordingHost host;
    ElevMeshDataSet ds(ElevMeshDataSet::Kind::k250m);
    EXPECT_FALSE(ds.scan_folder(dir / "empty", host));
    // A "zumei.csv" that cannot be read (here: a folder of that name).
    std::filesystem::create_directories(dir / "bad" / "ZUMEI.CSV");
    EXPECT_FALSE(ds.scan_folder(dir / "bad", host));
    ElevMeshDataSet km(ElevMeshDataSet::Kind::k1km);
    EXPECT_FALSE(km.scan_folder(dir / "bad", host));
    ASSERT_EQ(host.message_boxes.size(), 3u);
    EXPECT_EQ(u8(host.message_boxes[0]), "数値地図が見つかりません。");
    EXPECT_EQ(u8(host.message_boxes[1]), "標高データのファイル名一覧が開けません。");
    EXPECT_EQ(u8(host.message_boxes[2]), "標高データの図郭名一覧が開けません。");
}

TEST(ElevScan, ListFileRulesPerDataSet) {
    TempDir dir;
    const auto in = dir / "in";
    fx::put(in / "zumei.csv", utf8_to_cp932("5339,東京\r\n\r\n5340,千葉\r\n533945,東京,x\r\n"
                                            "0,零\r\n-5,負\r\n"));
    fx::put(in / "data" / "1km" / "5339.TEM", fx::elev_header("5339", "", "0"));
    fx::put(in / "data" / "5339" / "533945.mem", fx::elev_header("533945", "", "0"));
    RecordingHost host;

    ElevMeshDataSet km(ElevMeshDataSet::Kind::k1km);
    ASSERT_TRUE(km.scan_folder(in, host));
    // Kept when the file exists.
    EXPECT_EQ(row_texts(km), (std::vector<std::string>{"5339|東京|000000"}));
    EXPECT_TRUE(km.kind_available());
    // The sheets named but not found are told to the host (the dialog says nothing).
    ASSERT_EQ(host.skipped_files.size(), 4u);
    EXPECT_EQ(host.skipped_files[0], in / "data" / "1km" / "5340.TEM");
    host.skipped_files.clear();

    ElevMeshDataSet m250(ElevMeshDataSet::Kind::k250m);
    ASSERT_TRUE(m250.scan_folder(in, host));
    // Always kept; the name runs to the first white space, commas included.
    EXPECT_EQ(row_texts(m250),
              (std::vector<std::string>{"5339|東京|000000", "5340|千葉|000001",
                                        "533945|東京,x|000002", "0000|零|000003",
                                        "-005|負|000004"}));

    ElevMeshDataSet m50(ElevMeshDataSet::Kind::k50m);
    ASSERT_TRUE(m50.scan_folder(in, host));
    // Code > 0 and the file DATA\5339\533945.MEM exists; the name is cut at its comma.
    EXPECT_EQ(row_texts(m50), (std::vector<std::string>{"533945|東京|000000"}));
    EXPECT_EQ(m50.sheets()[0].file_name, "533945.MEM");
    EXPECT_TRUE(host.message_boxes.empty());
}

TEST(ElevDriver, MeanElevationComesFrom1kmav) {
    TempDir dir;
    const auto in = dir / "in";
    fx::put(in / "zumei.csv", utf8_to_cp932("5339,東京\r\n"));
    fx::put(in / "DATA" / "1KM" / "5339.TEM",
            fx::elev_file("5339", "", 80, all_flags(80), [](int, int) { return 10; }));
    RecordingHost host;
    ElevMeshDataSet ds(ElevMeshDataSet::Kind::k1km);
    ASSERT_TRUE(ds.scan_folder(in, host));
    const auto out = dir / "out";
    // 平均標高 without DATA\1KMAV\5339AV.TEM: the sheet cannot be opened.
    ASSERT_TRUE(ds.run(request_for(ds, in, out, "mean", {0, 1}), host));
    EXPECT_EQ(log_lines(out), std::vector<std::string>{(in / "DATA/1KMAV" / "5339AV.TEM").string() +
                                                       " がオープン出来ません。"});
    EXPECT_FALSE(std::filesystem::exists(out / "mean.shp"));
    EXPECT_EQ(host.opened_logs.size(), 1u);
    // With the file the mean values are converted and nothing is logged.
    fx::put(in / "DATA" / "1kmav" / "5339AV.TEM",
            fx::elev_file("5339", "", 80, all_flags(80), [](int, int) { return 20; }));
    ASSERT_TRUE(ds.run(request_for(ds, in, out, "mean", {0, 1}), host));
    EXPECT_TRUE(log_lines(out).empty());
    EXPECT_TRUE(std::filesystem::exists(out / "mean.shp"));
}

TEST(ElevDriver, ProgressAddsUpToFiveTimesTheBytes) {
    TempDir dir;
    const auto in = dir / "in";
    // Flags "1" on every other row; 40 records.
    std::string flags;
    for (int k = 0; k < 80; ++k) flags += (k % 2 == 0) ? '1' : '0';
    const std::string file = fx::elev_file("5339", "", 80, flags, [](int, int) { return 7; });
    fx::put(in / "5339.TEM", file);
    RecordingHost host;
    ElevMeshDataSet ds(ElevMeshDataSet::Kind::k1km);
    ASSERT_TRUE(ds.scan_folder(in, host));
    ASSERT_TRUE(ds.run(request_for(ds, in, dir / "out", "p"), host));
    ASSERT_FALSE(host.progress_updates.empty());
    EXPECT_EQ(host.progress_updates.back().percent_text, "100%");
    EXPECT_EQ(u8(host.progress_updates.front().message), "変換するための情報を読み込んでいます。");
    EXPECT_EQ(u8(host.progress_updates.back().message), "１ｋｍ標高（ポイント）を処理中です。");
    // Two messages; reading: two advances (every 20 records) and one at the
    // end; writing: 50 steps and the remainder.
    EXPECT_EQ(host.progress_updates.size(), 2u + 3u + 51u);
}

TEST(ElevDriver, ShortFilesAndSheetsOfFewValues) {
    TempDir dir;
    const auto in = dir / "in";
    // Three flagged rows but one record; a value count below 50 must not stop the
    // writing steps.
    std::string file = fx::elev_header("5339", "", "111") + "\r\n" + fx::elev_record({1, 2, 3}) + "\r\n";
    fx::put(in / "5339.TEM", file);
    fx::put(in / "5340.TEM", "");  // an empty file
    RecordingHost host;
    ElevMeshDataSet ds(ElevMeshDataSet::Kind::k1km);
    ASSERT_TRUE(ds.scan_folder(in, host));
    const auto out = dir / "out";
    ASSERT_TRUE(ds.run(request_for(ds, in, out, "short"), host));
    // The one record holds 3 of 80 values: it is logged, then the missing records.
    EXPECT_EQ(log_lines(out),
              (std::vector<std::string>{(in / "5339.TEM").string() + " の 1 番目のレコードが途中で切れています。",
                                        (in / "5339.TEM").string() + " のレコード数が足りません。"}));
    // The empty file marks no row: nothing of it, and the host hears of it.
    EXPECT_EQ(host.skipped_files, std::vector<std::filesystem::path>{in / "5340.TEM"});
    EXPECT_TRUE(std::filesystem::exists(out / "short.dbf"));
    // Every byte of the sheet is accounted for: 5 x bytes in all.
    EXPECT_EQ(host.progress_updates.back().percent_text, "100%");
}

// Points written to a shapefile, from the size of its index (100-byte header,
// 8 bytes a record).
std::uintmax_t shape_count(const std::filesystem::path& shx) {
    return (std::filesystem::file_size(shx) - 100) / 8;
}

// A file cut inside a value: "-9" of "-9999" is no value (it was written as
// ELEV -0.9); the cut record is logged with its number, and what it holds
// before the cut is written.
TEST(ElevDriver, ValueCutByTheEndOfTheFileIsLoggedNotWritten) {
    TempDir dir;
    const auto in = dir / "in";
    const std::string full = fx::elev_record(std::vector<int>(80, 5));
    fx::put(in / "5339.TEM", fx::elev_header("5339", "", "11") + "\r\n" + full + "\r\n" +
                                 fx::elev_record({100, 200}) + "-9");
    RecordingHost host;
    ElevMeshDataSet ds(ElevMeshDataSet::Kind::k1km);
    ASSERT_TRUE(ds.scan_folder(in, host));
    const auto out = dir / "out";
    ASSERT_TRUE(ds.run(request_for(ds, in, out, "cut", {2, 0}), host));
    EXPECT_EQ(shape_count(out / "cut.shx"), 82u);
    const auto lines = log_lines(out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("5339.TEM の 2 番目のレコードが途中で切れています。"), std::string::npos) << lines[0];
}

// ---- 5 m / volcano ----------------------------------------------------------------------

void put_5m_sheet(const std::filesystem::path& in, const std::string& title, double west,
                  double north, bool with_data = true, int spacing = 5) {
    const fx::LemHeader h = fx::sheet_5m(title, west, north, spacing);
    fx::put(in / "HEADER" / (title + ".CSV"), fx::lem_header_text(h));
    if (with_data)
        fx::put(in / "DATA" / (title + ".LEM"),
                fx::lem_file(h.rows, h.cols, [](int n, int c) { return n + c; }));
}

TEST(Mesh5mScan, RowsLimitAndMessages) {
    TempDir dir;
    RecordingHost host;
    Mesh5mDataSet ds;
    std::filesystem::create_directories(dir / "none");
    EXPECT_FALSE(ds.scan_folder(dir / "none", host));
    ASSERT_EQ(host.message_boxes.size(), 1u);
    EXPECT_EQ(u8(host.message_boxes[0]), "数値地図が見つかりません。正しいフォルダーを選択してください。");

    const auto in = dir / "in";
    put_5m_sheet(in, "A1", -2000, 3000, false, 2);
    put_5m_sheet(in, "B1", 0, 3000, false, 5);
    fx::put(in / "HEADER" / "c1.csv", "");  // counts even without keys
    ASSERT_TRUE(ds.scan_folder(in, host));
    EXPECT_EQ(row_texts(ds),
              (std::vector<std::string>{"A1|-2000 , 1500  0 , 3000|000000",
                                        "B1|0 , 1500  2000 , 3000|000001",
                                        "|0 , 0  0 , 0|000002"}));
    EXPECT_EQ(ds.selection_limit(), 2 * 2 * 100);
    EXPECT_EQ(ds.sheets()[1].file_name, "B1");
    // Zone code: 2000 + zone of the last chosen sheet.
    ConvertRequest r;
    r.sheets = {ds.sheet_rows()[1]};
    EXPECT_EQ(ds.zone_code(r), 2009);
}

TEST(Mesh5mDriver, GridLogsEverySheetThatCannotBeOpened) {
    TempDir dir;
    const auto in = dir / "in";
    put_5m_sheet(in, "A", 0, 3000);
    put_5m_sheet(in, "B", 2000, 3000, false);  // at the east edge, no data file
    RecordingHost host;
    Mesh5mDataSet ds;
    ASSERT_TRUE(ds.scan_folder(in, host));
    const auto out = dir / "out";
    ASSERT_TRUE(ds.run(request_for(ds, in, out, "grid", {1}), host));
    const auto lines = log_lines(out);
    EXPECT_EQ(lines, std::vector<std::string>{(in / "DATA" / "B.LEM").string() + " がオープン出来ません。"});
    // The grid covers the sheet that could be read.
    const std::string grid = test::read_file(out / "grid.asc");
    EXPECT_EQ(grid.substr(0, grid.find("cellsize")), "ncols 400\r\nnrows 300\r\nxllcorner 0\r\nyllcorner 1500\r\n");
    EXPECT_TRUE(std::filesystem::exists(out / "grid.prj"));
    EXPECT_TRUE(host.completions.empty());

    // Points: the same sheet is logged once, by the point reader.
    ASSERT_TRUE(ds.run(request_for(ds, in, out, "pts", {0}), host));
    EXPECT_EQ(log_lines(out), lines);
}

// 5 m points, the 5 m mosaic and the volcano grid: a record cut inside a
// value is logged with its number; the cut value is no point and no data.
TEST(Mesh5mDriver, ValueCutByTheEndOfTheFileIsLoggedNotWritten) {
    TempDir dir;
    const auto in = dir / "in";
    put_5m_sheet(in, "A", 0, 3000, false);
    fx::put(in / "DATA" / "A.LEM", fx::lem_record(1, std::vector<int>(400, 7)) + "\r\n" +
                                       fx::lem_record(2, {10, 20}) + "-9\r\n");
    RecordingHost host;
    Mesh5mDataSet ds;
    ASSERT_TRUE(ds.scan_folder(in, host));
    const auto out = dir / "out";
    ASSERT_TRUE(ds.run(request_for(ds, in, out, "pts", {0}), host));
    EXPECT_EQ(shape_count(out / "pts.shx"), 402u);
    // The file also ends before the sheet's last row: that follows.
    auto lines = log_lines(out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("A.LEM の 2 番目のレコードが途中で切れています。"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("A.LEM のレコード数が足りません。"), std::string::npos) << lines[1];

    ASSERT_TRUE(ds.run(request_for(ds, in, out, "grid", {1}), host));
    lines = log_lines(out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("A.LEM の 2 番目のレコードが途中で切れています。"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("A.LEM のレコード数が足りません。"), std::string::npos) << lines[1];
    EXPECT_EQ(test::read_file(out / "grid.asc").find("-0.9"), std::string::npos);
}

TEST(Mesh5mDriver, CleanGridRunShowsTheGridCompletionText) {
    TempDir dir;
    const auto in = dir / "in";
    put_5m_sheet(in, "A", 0, 3000);
    RecordingHost host;
    Mesh5mDataSet ds;
    ASSERT_TRUE(ds.scan_folder(in, host));
    ASSERT_TRUE(ds.run(request_for(ds, in, dir / "out", "g", {1}), host));
    EXPECT_EQ(host.completions, std::vector<std::string>{completion_text_grid()});
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "errorlog.txt"));
    // (300 / 5) steps per sheet, reading and writing together.
    EXPECT_EQ(host.progress_updates.back().percent_text, "100%");
    EXPECT_EQ(u8(host.progress_updates.back().message), "メッシュ標高（グリッド）を処理中です。");
    EXPECT_EQ(u8(host.progress_updates.back().item), "書き込み中...");
}

TEST(Mesh5mDriver, SpacingThatDoesNotDivideTheSheetIsLoggedNotGridded) {
    TempDir dir;
    const auto in = dir / "in";
    put_5m_sheet(in, "A", 0, 3000, true, 7);
    RecordingHost host;
    Mesh5mDataSet ds;
    ASSERT_TRUE(ds.scan_folder(in, host));
    ASSERT_TRUE(ds.run(request_for(ds, in, dir / "out", "g", {1}), host));
    EXPECT_EQ(log_lines(dir / "out"), std::vector<std::string>{(in / "DATA" / "A.LEM").string() +
                                                               " のデータ間隔（7）ではグリッドを作成できません。"});
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "g.asc"));
}

TEST(VolcanoScan, OldHeaderFolderAndZone) {
    TempDir dir;
    const auto in = dir / "in";
    fx::LemHeader h;
    h.volcano = true;
    h.name = "浅間山";
    h.zone = 8;
    h.cols = 4;
    h.rows = 5;
    h.west = 100;
    h.east = 140;
    h.north = 250;
    h.south = 200;
    fx::put(in / "旧ヘッダ" / "ASAMA.CSV", fx::lem_header_text(h));
    RecordingHost host;
    VolcanoDataSet ds;
    ASSERT_TRUE(ds.scan_folder(in, host));
    EXPECT_EQ(row_texts(ds), (std::vector<std::string>{"浅間山|  8|000000"}));
    ConvertRequest r;
    r.sheets = ds.sheet_rows();
    r.options = {1, 0};
    EXPECT_EQ(ds.zone_code(r), 2008);
    r.options = {1, 1};
    EXPECT_EQ(ds.zone_code(r), 8);
    std::filesystem::create_directories(dir / "none");
    EXPECT_FALSE(ds.scan_folder(dir / "none", host));
}

// ---- land use ------------------------------------------------------------------------------

TEST(Landuse10mScan, AreaFromTheFirstTitle) {
    TempDir dir;
    RecordingHost host;
    Landuse10mDataSet ds;
    fx::put(dir / "n" / "LUDATA" / "NS890102.TDU", "");
    fx::put(dir / "n" / "LUDATA" / "NS890103.TDU", "");
    ASSERT_TRUE(ds.scan_folder(dir / "n", host));
    EXPECT_EQ(row_texts(ds),
              (std::vector<std::string>{"NS890102|-72000 , 24000  -68000 , 27000|000000",
                                        "NS890103|-68000 , 24000  -64000 , 27000|000001"}));
    EXPECT_EQ(ds.zone_code(ConvertRequest{}), 2009);
    fx::put(dir / "k" / "ludata" / "K890000.tdu", "");
    ASSERT_TRUE(ds.scan_folder(dir / "k", host));
    EXPECT_EQ(ds.zone_code(ConvertRequest{}), 6);
    EXPECT_TRUE(host.message_boxes.empty());

    fx::put(dir / "x" / "ludata" / "X890102.tdu", "");
    EXPECT_FALSE(ds.scan_folder(dir / "x", host));
    std::filesystem::create_directories(dir / "none");
    EXPECT_FALSE(ds.scan_folder(dir / "none", host));
    ASSERT_EQ(host.message_boxes.size(), 2u);
    EXPECT_EQ(u8(host.message_boxes[0]), "現在未対応のフォーマットです。");
    EXPECT_EQ(u8(host.message_boxes[1]), "数値地図が見つかりません。");
}

TEST(Landuse110Scan, FirstOrderSheetsWithTheirNames) {
    TempDir dir;
    const auto in = dir / "in";
    fx::put(in / "a.LUS", fx::lus_record("53394500", [](int, int) { return 1; }) + "\r\n");
    fx::put(in / "b.lus", fx::lus_record("12340000", [](int, int) { return 1; }) + "\r\n");
    RecordingHost host;
    Landuse110DataSet ds;
    ASSERT_TRUE(ds.scan_folder(in, host));
    EXPECT_EQ(row_texts(ds), (std::vector<std::string>{"5339|東京|000000", "1234||000001"}));
    EXPECT_DOUBLE_EQ(ds.sheets()[0].west, 139.0);
    std::filesystem::create_directories(dir / "none");
    EXPECT_FALSE(ds.scan_folder(dir / "none", host));
    EXPECT_EQ(u8(host.message_boxes.at(0)), "数値地図が見つかりません。正しいフォルダーを選択してください。");
}

// Files a scan cannot read are named to the host (the dialogs say nothing of
// them): the 1 km data files, the 1/10 subdivision files, and the header files
// of the 5 m and volcano data sets (whose sheets are listed all the same).
TEST(MeshScans, UnreadableFilesAreNamedToTheHost) {
    TempDir dir;
    fx::put(dir / "km" / "5339.TEM", fx::elev_header("5339", "", "1") + "\r\n");
    fx::put(dir / "km" / "5340.TEM", fx::elev_header("5340", "", "1") + "\r\n");
    fx::put(dir / "lus" / "a.lus", fx::lus_record("53394500", [](int, int) { return 1; }) + "\r\n");
    fx::put(dir / "lus" / "b.lus", fx::lus_record("53404500", [](int, int) { return 1; }) + "\r\n");
    put_5m_sheet(dir / "5m", "A", 0, 1500, false);
    put_5m_sheet(dir / "5m", "B", 2000, 1500, false);
    test::make_unreadable(dir / "km" / "5340.TEM");
    test::make_unreadable(dir / "lus" / "a.lus");
    test::make_unreadable(dir / "5m" / "HEADER" / "B.CSV");
    RecordingHost host;
    ElevMeshDataSet km(ElevMeshDataSet::Kind::k1km);
    Landuse110DataSet lus;
    Mesh5mDataSet five;
    {
        test::AsUnprivileged unprivileged;
        ASSERT_TRUE(km.scan_folder(dir / "km", host));
        ASSERT_TRUE(lus.scan_folder(dir / "lus", host));
        ASSERT_TRUE(five.scan_folder(dir / "5m", host));
    }
    EXPECT_EQ(km.sheet_rows().size(), 1u);
    EXPECT_EQ(lus.sheet_rows().size(), 1u);
    EXPECT_EQ(five.sheet_rows().size(), 2u);
    EXPECT_TRUE(host.message_boxes.empty());
    EXPECT_EQ(host.skipped_files, (std::vector<std::filesystem::path>{
                                      dir / "km" / "5340.TEM", dir / "lus" / "a.lus", dir / "5m" / "HEADER" / "B.CSV"}));
}

// A volcano file that ends before its southernmost row has lost records: that
// is logged, for points and for the grid. Records that leave rows out but
// reach the last row are not.
TEST(VolcanoDriver, FileEndingBeforeTheLastRowIsLogged) {
    for (const int kind : {0, 1}) {  // points, grid
        TempDir dir;
        const auto in = dir / "in";
        fx::LemHeader h;
        h.volcano = true;
        h.name = "浅間山";
        h.cols = 3;
        h.rows = 5;
        h.west = 100;
        h.east = 130;
        h.north = 250;
        h.south = 200;
        fx::put(in / "HEADER" / "CUT.CSV", fx::lem_header_text(h));
        fx::put(in / "HEADER" / "GAPS.CSV", fx::lem_header_text(h));
        // Rows 1 to 3 of 5: the file was cut.
        fx::put(in / "LEM" / "CUT.LEM", fx::lem_file(3, 3, [](int n, int c) { return n + c; }));
        // Rows 3 and 5 of 5: complete.
        fx::put(in / "LEM" / "GAPS.LEM", fx::lem_record(3, {1, 2, 3}) + "\r\n" + fx::lem_record(5, {4, 5, 6}) + "\r\n");
        for (const int sheet : {0, 1}) {
            RecordingHost host;
            VolcanoDataSet ds;
            ASSERT_TRUE(ds.scan_folder(in, host));
            const auto out = dir / ("out" + std::to_string(sheet));
            ConvertRequest r = request_for(ds, in, out, "v", {kind, 0});
            r.sheets = {ds.sheet_rows().at(static_cast<std::size_t>(sheet))};
            ASSERT_TRUE(ds.run(r, host));
            const auto lines = log_lines(out);
            if (sheet == 0) {
                ASSERT_EQ(lines.size(), 1u) << kind;
                EXPECT_EQ(lines[0], u8(path_to_text(in / "LEM" / "CUT.LEM")) + " のレコード数が足りません。");
            } else {
                EXPECT_TRUE(lines.empty()) << kind << ": " << (lines.empty() ? "" : lines[0]);
            }
        }
    }
}

// A 1/10 subdivision file cut inside a record loses the rest of the record:
// logged once for the file. A file without records is named to the host.
TEST(Landuse110Driver, RecordCutShortIsLoggedAndEmptyFileNamed) {
    TempDir dir;
    const auto in = dir / "in";
    const std::string whole = fx::lus_record("53394500", [](int, int) { return 1; });
    fx::put(in / "5339.lus", whole + "\r\n" + fx::lus_record("53394501", [](int, int) { return 2; }).substr(0, 58));
    fx::put(in / "5340.lus", "");
    RecordingHost host;
    Landuse110DataSet ds;
    ASSERT_TRUE(ds.scan_folder(in, host));
    const auto out = dir / "out";
    ASSERT_TRUE(ds.run(request_for(ds, in, out, "lu"), host));
    const auto lines = log_lines(out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], u8(path_to_text(in / "5339.lus")) + " のレコードが途中で切れています。");
    EXPECT_EQ(host.skipped_files, std::vector<std::filesystem::path>{in / "5340.lus"});
}

// A point set that cannot be created (here: its name names a folder that does
// not exist) is one line in the log, and nothing is read.
TEST(MeshDataSets, PointSetThatCannotBeCreatedIsLogged) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> put;
        std::function<std::unique_ptr<DataSet>()> make;
        std::vector<int> options;
    };
    const Case cases[] = {
        {"1 km", [](const auto& in) { fx::put(in / "5339.TEM", fx::elev_header("5339", "", "0")); },
         [] { return make_mesh1km_dataset(); }, {}},
        {"5 m", [](const auto& in) { put_5m_sheet(in, "A", 0, 3000); }, [] { return make_mesh5m_dataset(); }, {0}},
        {"10 m land use",
         [](const auto& in) { fx::put(in / "ludata" / "S890102.tdu", fx::tdu_file([](int, int) { return 1; })); },
         [] { return make_landuse10m_dataset(); }, {0}},
        {"1/10 subdivision",
         [](const auto& in) { fx::put(in / "a.lus", fx::lus_record("53394500", [](int, int) { return 1; }) + "\r\n"); },
         [] { return make_landuse110_dataset(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.put(dir / "in");
        auto ds = c.make();
        RecordingHost host;
        ASSERT_TRUE(ds->scan_folder(dir / "in", host));
        const auto out = dir / "out";
        ASSERT_TRUE(ds->run(request_for(*ds, dir / "in", out, "missing/x", c.options), host));
        EXPECT_EQ(log_lines(out), std::vector<std::string>{"シェープファイルが作成できません。"});
        EXPECT_EQ(host.opened_logs.size(), 1u);
    }
}

TEST(MeshDataSets, ErrorLogThatCannotBeCreatedStopsTheRun) {
    TempDir dir;
    const auto in = dir / "in";
    fx::put(in / "5339.TEM", fx::elev_header("5339", "", "0"));
    RecordingHost host;
    ElevMeshDataSet ds(ElevMeshDataSet::Kind::k1km);
    ASSERT_TRUE(ds.scan_folder(in, host));
    ConvertRequest r;
    r.sheets = ds.sheet_rows();
    r.layer_names = {"x"};
    r.output_folder = dir / "missing";
    EXPECT_FALSE(ds.run(r, host));
    EXPECT_EQ(host.progress_opens, host.progress_closes);
    EXPECT_TRUE(host.completions.empty());
}

}  // namespace
}  // namespace grivlet
