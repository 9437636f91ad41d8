// Folder scans, sheet rows and the run frame of the boundary and JMC drivers:
// progress texts, set creation failures, unreadable inputs. The content of the
// written sets is read back with GDAL in tests/boundary_gdal.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "boundary/records.h"
#include "convert/legacy/boundary_job.h"
#include "convert/legacy/jmc_job.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "support/test_support.h"
#include "support/unreadable.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using namespace test::rec;

std::string small_boundary_file(const std::string& code) {
    File f;
    f.add(sheet(code, J("東京"))).add_layer(1, join({bline(1, 1, 1101, 0, 0, {{0, 0}, {100, 100}}),
                                                     {barea(13101, {50, 50}, 0, "A")}}));
    f.add_layer(5, bline(1, 1, 5101, 0, 0, {{0, 0}, {100, 100}}));
    return f.text();
}

TEST(BoundaryScan, ListsFilesOfEitherCaseWithTheirRows) {
    test::TempDir dir;
    test::write_file(dir / "b.SBY", small_boundary_file("543900"));
    test::write_file(dir / "a.sby", small_boundary_file("533900"));
    test::write_file(dir / "c.mby", small_boundary_file("533946"));
    test::write_file(dir / "notes.txt", "x");
    RecordingHost host;
    BoundaryDataSet ds(BoundaryScale::k200000);
    ASSERT_TRUE(ds.scan_folder(dir.path(), host));
    EXPECT_TRUE(host.message_boxes.empty());
    const auto rows = ds.sheet_rows();
    ASSERT_EQ(rows.size(), 2u);
    // 1:200,000: the name is (8, 10) of the first line.
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"5339", J("東京      "),
                                                       "139.000 , 35.333  140.000 , 36.000", "000000"}));
    EXPECT_EQ(rows[1].cells[0], "5439");
    EXPECT_EQ(rows[1].cells[2], "139.000 , 36.000  140.000 , 36.667");
    EXPECT_EQ(rows[1].cells[3], "000001");
    EXPECT_EQ(ds.sheets()[1].path.filename(), "b.SBY");

    // 1:25,000: the name comes from the first-order mesh name table.
    BoundaryDataSet ds25(BoundaryScale::k25000);
    test::write_file(dir / "d.MBY", small_boundary_file("999946"));
    ASSERT_TRUE(ds25.scan_folder(dir.path(), host));
    const auto rows25 = ds25.sheet_rows();
    ASSERT_EQ(rows25.size(), 2u);
    EXPECT_EQ(rows25[0].cells[0], "5339");
    EXPECT_EQ(rows25[0].cells[1], J("東京"));
    EXPECT_EQ(rows25[1].cells[0], "9999");
    EXPECT_EQ(rows25[1].cells[1], "");

    // JMC: ".dat" in any case, names from the same table.
    test::write_file(dir / "e.DAT", small_boundary_file("523646"));
    JmcDataSet jmc;
    ASSERT_TRUE(jmc.scan_folder(dir.path(), host));
    ASSERT_EQ(jmc.sheet_rows().size(), 1u);
    EXPECT_EQ(jmc.sheet_rows()[0].cells,
              (std::vector<std::string>{"5236", J("名古屋"), "136.000 , 34.667  137.000 , 35.333", "000000"}));
    EXPECT_TRUE(host.message_boxes.empty());
}

TEST(BoundaryScan, EmptyFolderShowsTheNotice) {
    test::TempDir dir;
    test::write_file(dir / "a.txt", "x");
    RecordingHost host;
    BoundaryDataSet ds(BoundaryScale::k25000);
    JmcDataSet jmc;
    EXPECT_FALSE(ds.scan_folder(dir.path(), host));
    EXPECT_FALSE(jmc.scan_folder(dir.path(), host));
    const std::string notice = J("数値地図が見つかりません。正しいフォルダーを選択してください。");
    EXPECT_EQ(host.message_boxes, (std::vector<std::string>{notice, notice}));
    EXPECT_TRUE(ds.sheet_rows().empty());
}

// A file the scan cannot read is not listed, as the dialog has it, and the host
// is told of it (grivlet-cli names it; the dialog stays silent).
TEST(BoundaryScan, UnreadableFilesAreNamedToTheHost) {
    test::TempDir dir;
    test::write_file(dir / "5339.mby", small_boundary_file("533946"));
    test::write_file(dir / "5439.mby", small_boundary_file("543946"));
    test::write_file(dir / "5236.dat", small_boundary_file("523646"));
    test::make_unreadable(dir / "5439.mby");
    test::make_unreadable(dir / "5236.dat");
    RecordingHost host;
    BoundaryDataSet ds(BoundaryScale::k25000);
    JmcDataSet jmc;
    {
        test::AsUnprivileged unprivileged;
        ASSERT_TRUE(ds.scan_folder(dir.path(), host));
        // The only JMC sheet cannot be read: no sheet and, as the dialog has
        // it, no notice; the host hears of the file.
        EXPECT_FALSE(jmc.scan_folder(dir.path(), host));
    }
    ASSERT_EQ(ds.sheet_rows().size(), 1u);
    EXPECT_EQ(ds.sheet_rows()[0].cells[0], "5339");
    EXPECT_TRUE(host.message_boxes.empty());
    EXPECT_EQ(host.skipped_files, (std::vector<fs::path>{dir / "5439.mby", dir / "5236.dat"}));
}

TEST(BoundaryScan, ChosenRowsFindTheirEntriesThroughTheHiddenColumn) {
    std::vector<BoundarySheet> table(3);
    table[0].code = "5339";
    table[1].code = "5439";
    table[2].code = "5340";
    std::vector<SheetRow> rows = {boundary_sheet_row(table[2], 2), boundary_sheet_row(table[0], 0),
                                  SheetRow{{"5439", "", "", "000007"}}, SheetRow{{"5439"}},
                                  SheetRow{{"5439", "", "", "x"}}};
    const auto chosen = boundary_chosen_sheets(table, rows);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].code, "5340");
    EXPECT_EQ(chosen[1].code, "5339");
}

struct RunCase {
    test::TempDir in;
    test::TempDir out;
    RecordingHost host;
    ConvertRequest req;
};

TEST(BoundaryJobRun, ProgressFollowsTheBytesOfEachLayer) {
    RunCase c;
    const std::string text = small_boundary_file("533900");
    test::write_file(c.in / "5339.sby", text);
    BoundaryDataSet ds(BoundaryScale::k200000);
    ASSERT_TRUE(ds.scan_folder(c.in.path(), c.host));
    c.req.sheets = ds.sheet_rows();
    c.req.output_folder = c.out.path();
    c.req.zone = -1;
    ASSERT_TRUE(ds.run(c.req, c.host));
    EXPECT_EQ(c.host.progress_opens, 1);
    EXPECT_EQ(c.host.progress_closes, 1);
    const auto& u = c.host.progress_updates;
    ASSERT_GE(u.size(), 5u);
    EXPECT_EQ(u[0].message, J("変換するための情報を読み込んでいます。"));
    EXPECT_EQ(u[1].message, J("図郭 5339 [東京      ] を処理しています。"));
    EXPECT_EQ(u[2].item, J("シェープファイルに変換中・・・"));
    EXPECT_EQ(u[2].percent_text, "0%");
    // Two layers, each advanced by the bytes read up to its end: the whole file.
    ASSERT_EQ(u.size(), 5u);
    EXPECT_EQ(u[4].percent_text, "100%");
    // After the first layer: the bytes up to the header line of layer 5.
    const std::size_t layer5 = text.find("\r\nH2 5") + 2;
    ASSERT_NE(layer5, std::string::npos + 2);
    EXPECT_EQ(u[3].bar, static_cast<int>(layer5 * 100 / text.size()));
    EXPECT_EQ(u[3].percent_text, std::to_string(layer5 * 100 / text.size()) + "%");
    EXPECT_EQ(u[4].bar, 100);
    EXPECT_EQ(c.host.completions.size(), 1u);
    EXPECT_FALSE(fs::exists(c.out / "errorlog.txt"));
    // zone -1: no projection files; the layer without areas wrote no polygons.
    EXPECT_TRUE(fs::exists(c.out / "lgyosei.shp"));
    EXPECT_FALSE(fs::exists(c.out / "lgyosei.prj"));
    EXPECT_TRUE(fs::exists(c.out / "agyosei.shp"));
    EXPECT_FALSE(fs::exists(c.out / "pgyosei.shp"));
    EXPECT_FALSE(fs::exists(c.out / "pmizu.shp"));
}

TEST(BoundaryJobRun, SetThatCannotBeCreatedStopsTheRunBeforeAnySheet) {
    RunCase c;
    test::write_file(c.in / "5339.sby", small_boundary_file("533900"));
    BoundaryDataSet ds(BoundaryScale::k200000);
    ASSERT_TRUE(ds.scan_folder(c.in.path(), c.host));
    c.req.sheets = ds.sheet_rows();
    c.req.output_folder = c.out.path();
    c.req.layer_names = {"lgyosei", "missing/pgyosei", "lmizu", "pmizu", "agyosei", "amizu"};
    c.req.zone = 0;
    ASSERT_TRUE(ds.run(c.req, c.host));
    EXPECT_EQ(test::read_file(c.out / "errorlog.txt"),
              J("シェープファイル 行政界・海岸線（ポリゴン）が作成できません。\r\n"));
    EXPECT_EQ(c.host.opened_logs.size(), 1u);
    EXPECT_TRUE(c.host.completions.empty());
    // The set created before it is empty and leaves nothing; none after it exists.
    std::vector<fs::path> left;
    for (auto& e : fs::directory_iterator(c.out.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"errorlog.txt"});
    for (auto& u : c.host.progress_updates) EXPECT_EQ(u.message.find(J("図郭")), std::string::npos);

    // The same for the JMC driver, with its own labels.
    RunCase j;
    test::write_file(j.in / "5339.dat", small_boundary_file("533946"));
    JmcDataSet jmc;
    ASSERT_TRUE(jmc.scan_folder(j.in.path(), j.host));
    j.req.sheets = jmc.sheet_rows();
    j.req.output_folder = j.out.path();
    j.req.layer_names = {"missing/all", "gyosei", "road", "tetsudo", "kasen", "gyoseipoly", "chuki"};
    ASSERT_TRUE(jmc.run(j.req, j.host));
    EXPECT_EQ(test::read_file(j.out / "errorlog.txt"), J("シェープファイル （ライン）が作成できません。\r\n"));
}

TEST(BoundaryJobRun, UnreadableFileIsReportedAndTheOthersConverted) {
    RunCase c;
    test::write_file(c.in / "5339.sby", small_boundary_file("533900"));
    test::write_file(c.in / "5439.sby", small_boundary_file("543900"));
    BoundaryDataSet ds(BoundaryScale::k200000);
    ASSERT_TRUE(ds.scan_folder(c.in.path(), c.host));
    fs::remove(c.in / "5339.sby");
    c.req.sheets = ds.sheet_rows();
    c.req.output_folder = c.out.path();
    ASSERT_TRUE(ds.run(c.req, c.host));
    EXPECT_EQ(test::read_file(c.out / "errorlog.txt"),
              J("入力ファイル ") + path_to_text(c.in / "5339.sby") + J(" が開けません。\r\n"));
    EXPECT_TRUE(fs::exists(c.out / "lgyosei.shp"));
    EXPECT_FALSE(fs::exists(c.out / "lgyosei.prj"));  // zone -1 by default in the request
}

// A listed file without any sheet header (empty, or not this format) gives
// nothing and the reader says nothing of it: the host is told.
TEST(BoundaryJobRun, ListedFileWithoutSheetIsNamedToTheHost) {
    for (const bool jmc_set : {false, true}) {
        RunCase c;
        const std::string good = jmc_set ? "5339.dat" : "5339.mby";
        const std::string empty = jmc_set ? "5439.dat" : "5439.mby";
        const std::string garbled = jmc_set ? "5440.dat" : "5440.mby";
        test::write_file(c.in / good, small_boundary_file("533946"));
        test::write_file(c.in / empty, "");
        test::write_file(c.in / garbled, "\x89PNG\r\n\x1a\nnot a sheet\n");
        std::unique_ptr<DataSet> ds;
        if (jmc_set)
            ds = std::make_unique<JmcDataSet>();
        else
            ds = std::make_unique<BoundaryDataSet>(BoundaryScale::k25000);
        ASSERT_TRUE(ds->scan_folder(c.in.path(), c.host));
        c.req.sheets = ds->sheet_rows();
        ASSERT_EQ(c.req.sheets.size(), 3u);  // listed, as the dialog lists them
        c.req.output_folder = c.out.path();
        ASSERT_TRUE(ds->run(c.req, c.host));
        EXPECT_EQ(c.host.skipped_files, (std::vector<fs::path>{c.in / empty, c.in / garbled})) << jmc_set;
        // Nothing of it in the error log: the run had no problem.
        EXPECT_EQ(c.host.completions.size(), 1u);
        EXPECT_FALSE(fs::exists(c.out / "errorlog.txt"));
    }
}

TEST(BoundaryJobRun, MissingOutputFolderMeansNoRun) {
    RunCase c;
    test::write_file(c.in / "5339.dat", small_boundary_file("533946"));
    JmcDataSet jmc;
    ASSERT_TRUE(jmc.scan_folder(c.in.path(), c.host));
    c.req.sheets = jmc.sheet_rows();
    c.req.output_folder = c.out / "not-there";
    EXPECT_FALSE(jmc.run(c.req, c.host));
    EXPECT_TRUE(c.host.completions.empty());
    EXPECT_TRUE(c.host.opened_logs.empty());
}

}  // namespace
}  // namespace grivlet
