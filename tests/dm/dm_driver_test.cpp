// The conversion driver: layers per item, log messages, progress, extents.
// (The files are read back with GDAL in tests/dm_gdal.)
#include <gtest/gtest.h>

#include <cstring>

#include "convert/dm/dm_dataset.h"
#include "convert/dm/dm_driver.h"
#include "dm_text.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet::dm {
namespace {

using grivlet::test::read_bytes;
using grivlet::test::read_file;
using grivlet::test::TempDir;
using grivlet::test::write_file;
using namespace grivlet::dm::test;

namespace fs = std::filesystem;

// Brings the log to the form of the literals in this file: UTF-8 with bare line feeds. Without
// dropping the carriage returns the comparisons with "\n" would fail.
std::string log_utf8(const fs::path& folder) {
    std::string s = cp932_to_utf8(read_file(folder / "errorlog.txt"));
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

// Field names of a .dbf, in order.
std::vector<std::string> dbf_fields(const fs::path& dbf) {
    const auto b = read_bytes(dbf);
    std::vector<std::string> names;
    // Field descriptors of 32 bytes follow a header of 32 and end at 0x0D. strnlen stops at 11,
    // the width of the name, so a name without a terminator does not run into the next bytes.
    for (std::size_t off = 32; off + 32 <= b.size() && b[off] != 0x0D; off += 32)
        names.emplace_back(reinterpret_cast<const char*>(&b[off]), strnlen(reinterpret_cast<const char*>(&b[off]), 11));
    return names;
}

// xmin, ymin, xmax, ymax of a .shp header.
std::array<double, 4> shp_box(const fs::path& shp) {
    const auto b = read_bytes(shp);
    std::array<double, 4> box{};
    // Copies four doubles as they lie in the file, which is right on a little-endian machine. The
    // file must hold at least 68 bytes, as the length is not checked here.
    std::memcpy(box.data(), &b[36], 32);
    return box;
}

// Takes over all scanned sheets. The default zone of -1 means no coordinate system, and then no
// .prj is written.
RunInput input_for(const DmScan& scan, const fs::path& out, std::vector<DmItem> items, int zone = -1) {
    RunInput in;
    in.sheets = scan.sheets;
    in.items = std::move(items);
    in.output_folder = out;
    in.zone = zone;
    return in;
}

TEST(DmDriver, UnsupportedCircleItemLogsAndMakesNoFiles) {
    TempDir out;
    const DmScan scan = scan_folder(grivlet::test::fixtures_dir() / "dm" / "basic");
    RecordingHost host;
    // An item of an unsupported type does not fail the run: the result is true, the item is named
    // in the log and the other item is converted.
    ASSERT_TRUE(run_conversion(input_for(scan, out.path(), {make_item(11, 3), make_item(30, 1)}), host));
    EXPECT_EQ(log_utf8(out.path()), "データタイプ 円 には対応していません。\n");
    EXPECT_FALSE(fs::exists(out / "dmdt1103.shp"));
    EXPECT_FALSE(fs::exists(out / "dmdt1103.dbf"));
    EXPECT_TRUE(fs::exists(out / "dmdt3001.shp"));
    EXPECT_FALSE(fs::exists(out / "dmdt3001.prj"));
    // A run that wrote a log opens it once and shows no completion message; a run without a log
    // does the reverse, as the next test checks.
    ASSERT_EQ(host.opened_logs.size(), 1u);
    EXPECT_TRUE(host.completions.empty());
}

TEST(DmDriver, FieldsPerTypeAndTheAttributeField) {
    TempDir out;
    const DmScan scan = scan_folder(grivlet::test::fixtures_dir() / "dm" / "basic");
    std::vector<DmItem> items;
    // Leaves out the types that would write a log line, since this test expects no log and a
    // completion message.
    for (const DmItem& it : scan.items)
        if (is_converted_type(it.type)) items.push_back(it);
    // Relies on the scan giving 3001 as its first item.
    items[0].has_attribute = true;   // 3001
    items[0].attribute = "HEIGHT_OF_BUILDING";
    RecordingHost host;
    // Zone 2009 is zone 9 in JGD2000; the 2000 selects the datum, as the .prj check at the end
    // shows.
    ASSERT_TRUE(run_conversion(input_for(scan, out.path(), items, 2009), host));
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
    ASSERT_EQ(host.completions.size(), 1u);
    EXPECT_EQ(host.completions[0], J("シェープファイルへの変換が正常に終了しました"));

    using V = std::vector<std::string>;
    // A .dbf field name holds ten characters, so HEIGHT_OF_BUILDING is cut to HEIGHT_OF_.
    EXPECT_EQ(dbf_fields(out / "dmdt3001.dbf"), (V{"LAYER", "CODE", "HEIGHT_OF_"}));
    EXPECT_EQ(dbf_fields(out / "dmdt2102.dbf"), (V{"LAYER", "CODE", "LFLAG"}));
    EXPECT_EQ(dbf_fields(out / "dmdt7305.dbf"), (V{"LAYER", "CODE", "ZCOORD", "ELEV"}));
    EXPECT_EQ(dbf_fields(out / "dmdt3506.dbf"), (V{"LAYER", "CODE", "DIRECTION", "ANGLE"}));
    EXPECT_EQ(dbf_fields(out / "dmdt8107.dbf"),
              (V{"LAYER", "CODE", "VERTICAL", "ANGLE", "SIZE", "THICKNESS", "LINESIZE", "STRING"}));
    for (const char* name : {"dmdt3001", "dmdt2102", "dmdt7305", "dmdt3506", "dmdt8107"})
        EXPECT_NE(read_file(out / (std::string(name) + ".prj")).find("JGD_2000_Japan_Zone_9"), std::string::npos) << name;
}

TEST(DmDriver, PointWithoutHeightsHasNoZcoord) {
    TempDir out;
    DmScan scan = scan_folder(grivlet::test::fixtures_dir() / "dm" / "basic");
    DmItem it = make_item(73, 5);  // has_height not set: a 2D point item
    RecordingHost host;
    ASSERT_TRUE(run_conversion(input_for(scan, out.path(), {it}), host));
    // The scanned item of the same folder gave a ZCOORD field above, so the field depends on the
    // item and not on the records found in the files.
    EXPECT_EQ(dbf_fields(out / "dmdt7305.dbf"), (std::vector<std::string>{"LAYER", "CODE", "ELEV"}));
}

TEST(DmDriver, LayerThatCannotBeCreatedStopsTheSheetsBeingRead) {
    struct Case {
        int layer, type;
        const char* message;
    };
    const Case cases[] = {{30, 1, "シェープファイル（面）が作成できません。\n"},
                          {21, 2, "シェープファイル（線）が作成できません。\n"},
                          {73, 5, "シェープファイル（点）が作成できません。\n"},
                          {35, 6, "シェープファイル（方向）が作成できません。\n"},
                          {81, 7, "シェープファイル（注記）が作成できません。\n"}};
    const DmScan scan = scan_folder(grivlet::test::fixtures_dir() / "dm" / "basic");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TempDir out;
        DmItem bad = make_item(c.layer, c.type);
        // The name becomes part of the output path. Its folders do not exist in the fresh output
        // folder, so the files cannot be created.
        bad.name = "missing/folder/set";
        // A good item made before the bad one.
        const DmItem good = c.type == 1 ? make_item(21, 2) : make_item(30, 1);
        RecordingHost host;
        // Here too the result is true; the failure shows in the log, which holds this one message
        // and nothing about the good item.
        ASSERT_TRUE(run_conversion(input_for(scan, out.path(), {good, bad}), host));
        EXPECT_EQ(log_utf8(out.path()), c.message);
        // No sheet was read: the other layer got no record and left no files.
        EXPECT_FALSE(fs::exists(out / (c.type == 1 ? "dmdt2102.shp" : "dmdt3001.shp")));
        // The message for a sheet being processed contains this word, so its absence shows that no
        // sheet was begun.
        for (const auto& u : host.progress_updates) EXPECT_EQ(u.message.find(J("図郭")), std::string::npos);
    }
}

TEST(DmDriver, MissingSheetFileIsLoggedAndTheOthersConverted) {
    TempDir out;
    DmScan scan = scan_folder(grivlet::test::fixtures_dir() / "dm" / "basic");
    // Inserting an element of the vector into itself is allowed. The copy at the front is then
    // pointed at a file that does not exist, so the failure comes first and both real sheets still
    // have to be read after it.
    scan.sheets.insert(scan.sheets.begin(), scan.sheets[0]);
    scan.sheets[0].path = out / "gone.dm";
    RecordingHost host;
    ASSERT_TRUE(run_conversion(input_for(scan, out.path(), {make_item(30, 1)}), host));
    EXPECT_EQ(log_utf8(out.path()), "入力ファイル " + (out / "gone.dm").string() + " が開けません。\n");
    // Two polygons from the first sheet, one from the second.
    const auto shx = read_bytes(out / "dmdt3001.shx");
    // An .shx has a header of 100 bytes and 8 bytes for each record, so three polygons give 124.
    EXPECT_EQ(shx.size(), 100u + 3 * 8);
}

// A file cut inside the coordinate line of its last 面: the element's points
// are not all there, so it is dropped, and that is logged.
TEST(DmDriver, ElementCutShortByTheEndOfTheFileIsLogged) {
    TempDir in;
    TempDir out;
    std::vector<std::string> lines = header("09LD3599", "CUT", 1, 0, 0, 1000, 1000, 0);
    // The group announces two elements of type 1, and two follow; the second is the one that gets
    // cut.
    lines.push_back(group(30, {{1, 2}}));
    lines.push_back(element(1, 30, 1).num(28, 31, 5).num(32, 35, 1));
    lines.push_back(coords({0, 0, 0, 10, 10, 10, 10, 0, 0, 0}));
    // Has the same 5 in columns 28 to 31 as the whole element above, which is followed by five
    // coordinate pairs. The text ends before this one has as many.
    lines.push_back(element(1, 30, 1).num(28, 31, 5).num(32, 35, 1));
    std::string text = join(lines) + coords({0, 0, 0, 10, 10, 10}).substr(0, 30);  // cut after 2 points
    write_file(in / "cut.dm", text);
    const DmScan scan = scan_folder(in.path());
    ASSERT_EQ(scan.sheets.size(), 1u);
    RecordingHost host;
    ASSERT_TRUE(run_conversion(input_for(scan, out.path(), {make_item(30, 1)}), host));
    EXPECT_EQ(log_utf8(out.path()),
              (in / "cut.dm").string() + " ファイルのライン座標レコード数が足りません。\n");
    // One record: 100 + 8 bytes. The incomplete element leaves no partial polygon behind.
    EXPECT_EQ(read_bytes(out / "dmdt3001.shx").size(), 100u + 8);  // the whole one is kept
}

// A DM file whose sheet is passed over by the scan (as the dialog has it) is
// named to the host; other files of the folder are not.
TEST(DmScan, FilesWithoutASheetAreNamedToTheHost) {
    TempDir in;
    write_file(in / "a.dm", join(header("09LD3511", "A", 1, 0, 0, 1000, 1000, 0)));
    write_file(in / "b.txt", "readme\r\n");
    write_file(in / "c.dm", join(header("09LD3512", "C", 1, 0, 0, 0, 0, 0)));  // empty rectangle
    RecordingHost host;
    DmDataSet ds;
    ASSERT_TRUE(ds.scan_folder(in.path(), host));
    EXPECT_EQ(ds.sheets().size(), 1u);
    // The comparison is with the full list, so it also shows that a.dm and b.txt are not named.
    // The scan succeeds all the same and shows no message box.
    EXPECT_EQ(host.skipped_files, (std::vector<fs::path>{in / "c.dm"}));
    EXPECT_TRUE(host.message_boxes.empty());
}

TEST(DmDriver, ProgressMessagesAndBytes) {
    TempDir out;
    const DmScan scan = scan_folder(grivlet::test::fixtures_dir() / "dm" / "basic");
    RecordingHost host;
    ASSERT_TRUE(run_conversion(input_for(scan, out.path(), {make_item(30, 1)}), host));
    ASSERT_FALSE(host.progress_updates.empty());
    EXPECT_EQ(host.progress_opens, 1);
    // One opening and one closing for the whole run, although it reads two sheets.
    EXPECT_EQ(host.progress_closes, 1);
    EXPECT_EQ(host.progress_updates[0].message, J("変換するための情報を読み込んでいます。"));
    bool saw_sheet = false;
    for (const auto& u : host.progress_updates)
        if (u.message == J("図郭 09LD3511 [試験一丁目          ] を処理しています。")) saw_sheet = true;
    EXPECT_TRUE(saw_sheet);
    // Both files read to their end: 100%.
    EXPECT_EQ(host.progress_updates.back().percent_text, "100%");
    EXPECT_EQ(host.progress_updates.back().item, J("シェープファイルに変換中・・・"));
}

TEST(DmDriver, ExtentIsTheSheetRectangleWidenedByFeaturesBeyondIt) {
    TempDir in, out;
    auto v = header("09LD3511", "", 1, 0, 0, 100, 200, 0);  // metres: X 0-100, Y 0-200
    v.push_back(group(73, {{5, 2}}));
    v.push_back(element(5, 73, 1, '0').num(36, 42, 50).num(43, 49, 50));
    v.push_back(group(81, {{7, 1}}));
    // X 150 is past the sheet's 100 and Y -20 is below its 0. The point of layer 73 above, at 50
    // and 50, lies inside.
    v.push_back(element(7, 81, 1).num(36, 42, 150).num(43, 49, -20));  // beyond the sheet
    v.push_back(Rec().put(21, "OUTSIDE"));
    write_file(in / "a.dm", join(v));
    const DmScan scan = scan_folder(in.path());
    RecordingHost host;
    ASSERT_TRUE(run_conversion(input_for(scan, out.path(), {make_item(73, 5), make_item(81, 7)}), host));
    // The axes change places: the file's Y, 0 to 200, becomes x in the shapefile, and its X, 0 to
    // 100, becomes y. The annotation lying outside does not widen this layer.
    EXPECT_EQ(shp_box(out / "dmdt7305.shp"), (std::array<double, 4>{0, 0, 200, 100}));
    // The -20 and the 150 come from the annotation, the 0 and the 200 from the sheet: the box is
    // the union of both, not the bounds of the feature alone.
    EXPECT_EQ(shp_box(out / "dmdt8107.shp"), (std::array<double, 4>{-20, 0, 200, 150}));
}

TEST(DmDriver, ElementsGoToTheItemOfTheirGroupsLayer) {
    TempDir in, out;
    auto v = header("09LD3511", "", 1, 0, 0, 100, 200, 0);
    v.push_back(group(30, {{5, 1}}));
    v.push_back(element(5, 99, 7, '0'));  // the element's own layer field says 99
    write_file(in / "a.dm", join(v));
    const DmScan scan = scan_folder(in.path());
    RecordingHost host;
    // The item for 99 comes first in the list and still gets nothing, as the group says 30. A
    // layer that receives no record leaves no file.
    ASSERT_TRUE(run_conversion(input_for(scan, out.path(), {make_item(99, 5), make_item(30, 5)}), host));
    EXPECT_FALSE(fs::exists(out / "dmdt9905.shp"));
    ASSERT_TRUE(fs::exists(out / "dmdt3005.dbf"));
    const std::string dbf = read_file(out / "dmdt3005.dbf");
    // One row: deleted flag, LAYER "99", CODE " 7".
    EXPECT_EQ(dbf.substr(dbf.size() - 6, 5), " 99 7");
}

TEST(DmDriver, RequestLayersMapToItemsInListOrder) {
    DmDataSet ds;
    RecordingHost host;
    ASSERT_TRUE(ds.scan_folder(grivlet::test::fixtures_dir() / "dm" / "basic", host));
    ConvertRequest r;
    r.sheets = {ds.sheet_rows()[1]};
    // One flag for each scanned item, in the order of the scan; the names below run parallel to it
    // and replace the item's own name.
    r.layer_on = {0, 1, 0, 0, 1, 0};  // 2102, 7305
    r.layer_names = {"a", "roads", "c", "d", "points", "f"};
    r.options = {8, 1};
    // The first option is the zone counted from 0, the second adds 2000 when set: 8 + 1 + 2000 =
    // 2009, and with both at 0 the result is 1.
    EXPECT_EQ(ds.zone_code(r), 2009);
    r.options = {0, 0};
    EXPECT_EQ(ds.zone_code(r), 1);
    const RunInput in = ds.run_input(r);
    // The request names one row, so the run gets that sheet and not every sheet of the scanned
    // folder.
    ASSERT_EQ(in.sheets.size(), 1u);
    EXPECT_EQ(in.sheets[0].number, "AB123456");
    ASSERT_EQ(in.items.size(), 2u);
    EXPECT_EQ(in.items[0].code(), 2102);
    EXPECT_EQ(in.items[0].name, "roads");
    EXPECT_EQ(in.items[1].code(), 7305);
    EXPECT_TRUE(in.items[1].has_attribute);
    EXPECT_EQ(in.items[1].name, "points");
    // Without layer choices (a front end that knows no items) every item is converted.
    r.layer_on.clear();
    r.layer_names.clear();
    EXPECT_EQ(ds.run_input(r).items.size(), 6u);
}

}  // namespace
}  // namespace grivlet::dm
