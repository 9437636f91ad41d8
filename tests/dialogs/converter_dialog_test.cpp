// The shared converter-dialog behaviour, driven through the models with a
// stand-in data set that records what 変換 hands it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <typeinfo>

#include "dialogs/catalogue.h"
#include "dialogs/converter_dialog.h"
#include "dialogs/dataset_registry.h"
#include "platform/cp932.h"
#include "support/test_support.h"
#include "support/unreadable.h"
#include "writers/gdal_module.h"
#include "writers/output_file.h"
#include "writers/output_options.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Sheets as the test gives them; records every run.
class FakeDataSet : public DataSet {
public:
    // Handed out unchanged and in this order, so any sorting a test sees was done by the dialog.
    std::vector<SheetRow> rows;
    // Returned for any request. A 9 in a built request therefore shows that the dialog asked the
    // data set, while 2000 and above or -1 show that it decided by itself.
    int zone = 9;
    bool run_result = true;
    bool scan_result = true;
    // Holds copies of the requests. An empty vector proves that convert() stopped before the data
    // set was started.
    std::vector<ConvertRequest> runs;

    // A failing scan reports the reason itself through the host, so the dialog need not add a
    // message of its own.
    bool scan_folder(const fs::path&, Host& host) override {
        if (!scan_result) host.message_box(J("数値地図が見つかりません。"));
        return scan_result;
    }
    std::vector<SheetRow> sheet_rows() const override { return rows; }
    int zone_code(const ConvertRequest&) const override { return zone; }
    bool run(const ConvertRequest& r, Host&) override {
        // The request is recorded before the result is returned, so a run that reports failure
        // still counts as started.
        runs.push_back(r);
        return run_result;
    }
};

// Cells hold program text, hence J on each argument. The third cell is the one that serves as the
// 座標系 column in the tests of the coordinate rule and of the zone codes.
SheetRow row(std::string a, std::string b = "", std::string c = "", std::string d = "") {
    return SheetRow{{J(a), J(b), J(c), J(d)}};
}

// Converts back to UTF-8 so that the expected values can be plain literals. The at(0) call throws
// for a row without cells.
std::vector<std::string> first_cells(const std::vector<SheetRow>& rows) {
    std::vector<std::string> v;
    for (const auto& r : rows) v.push_back(cp932_to_utf8(r.cells.at(0)));
    return v;
}

// A dialog over a FakeDataSet, scanned and initialised as if a user had just opened a folder.
// Members are destroyed in reverse order, so the dialog goes before the folder and the host it was
// built with; keep dlg below them.
struct Fixture {
    RecordingHost host;
    TempDir dir;
    // Does not own the data set. The dialog does, so the pointer is good for as long as dlg is.
    FakeDataSet* data = nullptr;
    std::unique_ptr<ConverterDialog> dlg;

    explicit Fixture(const std::string& id, std::vector<SheetRow> rows = {}) {
        auto ds = std::make_unique<FakeDataSet>();
        ds->rows = std::move(rows);
        // The raw pointer has to be taken before the move, because ds is null afterwards.
        data = ds.get();
        dlg = make_dialog(id, host, std::move(ds));
        // The store must be set before initialise(), which reads the remembered folder and layer
        // names from it. It lies in the temporary folder, so tests do not see each other's
        // settings.
        dlg->set_settings(SettingsStore(dir / "settings"));
        // A constructor returns no value, so the ASSERT macros cannot be used here. A failed scan
        // is reported, but the set-up carries on.
        EXPECT_TRUE(dlg->scan_folder(dir.path()));
        dlg->input_folder = dir.path();
        dlg->initialise();
    }
    std::string out(const std::string& name) const { return (dir / name).string(); }  // path text
};

// Deliberately out of order, so that a list left unsorted shows up in the comparisons.
std::vector<SheetRow> four_sheets() {
    return {row("0003", "c"), row("0001", "a"), row("0004", "d"), row("0002", "b")};
}

// ---- lists ----------------------------------------------------------------------

TEST(DialogLists, ScanFillsTheDataListSortedByTheFirstColumn) {
    Fixture f("10000", four_sheets());
    EXPECT_EQ(first_cells(f.dlg->data_rows()),
              (std::vector<std::string>{"0001", "0002", "0003", "0004"}));
    EXPECT_TRUE(f.dlg->target_rows().empty());
    EXPECT_EQ(f.dlg->selection_count_text(), "0");
}

TEST(DialogLists, AddMovesSelectedRowsInListOrderAndCounts) {
    Fixture f("10000", four_sheets());
    // The sorted data list makes these indices 0004, 0001 and 0003, and the target list gets them
    // as 0001, 0003, 0004.
    f.dlg->add({3, 0, 2});  // selection order does not matter
    EXPECT_EQ(first_cells(f.dlg->target_rows()), (std::vector<std::string>{"0001", "0003", "0004"}));
    EXPECT_EQ(first_cells(f.dlg->data_rows()), (std::vector<std::string>{"0002"}));
    EXPECT_EQ(f.dlg->selection_count_text(), "3");
    // Removed again, a row returns to its sorted place.
    f.dlg->remove({1});  // "0003"
    EXPECT_EQ(first_cells(f.dlg->data_rows()), (std::vector<std::string>{"0002", "0003"}));
    EXPECT_EQ(f.dlg->selection_count(), 2);
    // Out-of-range and repeated indices are ignored.
    f.dlg->add({7, -1, 0, 0});
    // The data list held 0002 and 0003, so index 0 moved 0002. The repeated 0 must not take 0003
    // as well, although that row has moved up to index 0 by then.
    EXPECT_EQ(first_cells(f.dlg->target_rows()), (std::vector<std::string>{"0001", "0002", "0004"}));
}

TEST(DialogLists, AddAllRemoveAllAndDoubleClick) {
    Fixture f("10000", four_sheets());
    // Index 1 of the sorted list is 0002. Once all four rows are in the target list, its index 0
    // is 0001, which the second double click sends back.
    f.dlg->double_click_data(1);
    EXPECT_EQ(first_cells(f.dlg->target_rows()), (std::vector<std::string>{"0002"}));
    f.dlg->add_all();
    EXPECT_TRUE(f.dlg->data_rows().empty());
    EXPECT_EQ(f.dlg->selection_count_text(), "4");
    f.dlg->double_click_target(0);
    EXPECT_EQ(first_cells(f.dlg->data_rows()), (std::vector<std::string>{"0001"}));
    f.dlg->remove_all();
    EXPECT_TRUE(f.dlg->target_rows().empty());
    EXPECT_EQ(f.dlg->data_rows().size(), 4u);
}

TEST(DialogLists, FiftyMetreDoubleClickDoesNothing) {
    Fixture f("50m", four_sheets());
    f.dlg->double_click_data(0);
    EXPECT_TRUE(f.dlg->target_rows().empty());
    // Adding through the selection still works here, which gives the double click on the target
    // list a row it could have removed.
    f.dlg->add({0});
    f.dlg->double_click_target(0);
    EXPECT_EQ(f.dlg->selection_count(), 1);
}

TEST(DialogLists, VolcanoTakesOneSheetAndHasNoAddAll) {
    Fixture f("10mv", four_sheets());
    f.dlg->add_all();
    EXPECT_TRUE(f.dlg->target_rows().empty());
    f.dlg->add({1});
    EXPECT_EQ(first_cells(f.dlg->target_rows()), (std::vector<std::string>{"0002"}));
    // The second sheet is refused with a message box, and the first one stays in place instead of
    // being swapped.
    f.dlg->add({0});
    EXPECT_EQ(f.dlg->selection_count(), 1);
    ASSERT_EQ(f.host.message_boxes.size(), 1u);
    EXPECT_EQ(f.host.message_boxes[0], J("変換対象には一つしか追加できません。"));
}

TEST(DialogLists, CoordinateSystemsAreNotMixed) {
    // 2500a compares the 座標系 column with the first row of the target list.
    Fixture f("2500a", {row("a.xml", "", "9"), row("b.xml", "", "9"), row("c.xml", "", "10"),
                        row("d.xml", "", "9")});
    f.dlg->add({0});
    f.dlg->add({0, 1, 2});  // now b, c, d: b moves, c is refused, d is not tried
    // The refusal arrives as a notice and not as a message box, and only once although two rows
    // were left behind.
    ASSERT_EQ(f.host.notices.size(), 1u);
    EXPECT_EQ(f.host.notices[0], J("座標系の違うデータを同時に変換できません。"));
    EXPECT_EQ(first_cells(f.dlg->target_rows()), (std::vector<std::string>{"a.xml", "b.xml"}));
    EXPECT_EQ(first_cells(f.dlg->data_rows()), (std::vector<std::string>{"c.xml", "d.xml"}));
    // 全て追加 follows the same rule.
    f.dlg->add_all();
    // The list starts with c.xml, whose 10 differs from the 9 of a.xml, so adding stops at once
    // and d.xml stays although it would match.
    EXPECT_EQ(f.host.notices.size(), 2u);
    EXPECT_EQ(first_cells(f.dlg->data_rows()), (std::vector<std::string>{"c.xml", "d.xml"}));
    // A dialog without the rule mixes freely.
    Fixture g("10000", {row("1", "", "9"), row("2", "", "10")});
    g.dlg->add_all();
    EXPECT_TRUE(g.host.notices.empty());
    EXPECT_EQ(g.dlg->selection_count(), 2);
}

// ---- layers -------------------------------------------------------------------------

TEST(DialogLayers, SelectAllAndClearAllIncludeLayersWithoutName) {
    Fixture f("2500");
    f.dlg->clear_all_layers();
    for (const auto& l : f.dlg->layers()) EXPECT_FALSE(l.on);
    f.dlg->select_all_layers();
    for (const auto& l : f.dlg->layers()) EXPECT_TRUE(l.on);
    EXPECT_FALSE(f.dlg->layers().back().has_name);  // 建物イメージ（イメージ）
    // The layer without a name has no stored setting and so has slot 0. For the others the slot is
    // the index plus one, as index 21 shows, and the number appears in the setting's name: index 2
    // is stored as ShapeName03.
    EXPECT_EQ(f.dlg->layers().back().settings_slot, 0);
    EXPECT_EQ(f.dlg->layers()[21].settings_slot, 22);
}

// ---- 変換 ---------------------------------------------------------------------------------

TEST(DialogConvert, ChecksInOrderWithTheirMessages) {
    Fixture f("10000", four_sheets());
    // Starts with two conditions broken at once, so the first message tells which check comes
    // first. The following steps mend one condition at a time.
    f.dlg->clear_all_layers();
    f.dlg->output_folder = f.out("never");
    // Empty target list comes first, even with no layer ticked.
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kRefused);
    f.dlg->add({0});
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kRefused);
    // One ticked layer is enough to get past the second check and reach the folder check.
    f.dlg->set_layer_on(2, true);
    // Two levels below an existing folder: refused, nothing created.
    f.dlg->output_folder = f.out("a/b");
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kRefused);
    ASSERT_EQ(f.host.message_boxes.size(), 3u);
    EXPECT_EQ(f.host.message_boxes[0], J("変換対象データを選択してください。"));
    EXPECT_EQ(f.host.message_boxes[1], J("変換する項目を最低１つ選択してください。"));
    EXPECT_EQ(f.host.message_boxes[2],
              J("出力フォルダー見つからないか作成に失敗しました。\n別なフォルダーを選択して下さい。"));
    EXPECT_FALSE(fs::exists(f.dir / "a"));
    // The first two attempts named this folder, so its absence shows that the list and layer
    // checks run before any folder is created.
    EXPECT_FALSE(fs::exists(f.dir / "never"));
    EXPECT_TRUE(f.data->runs.empty());
    // Nothing was stored by the refused attempts.
    EXPECT_FALSE(SettingsStore(f.dir / "settings").key_exists(J(registry_path(f.dlg->def()))));
}

// Where GDAL cannot be loaded, a GeoPackage run is refused with its message
// before anything is written. The test programs of the build tree always find
// the module, so this part runs in a copy of this program outside the tree
// (DialogConvert.GeoPackageRefusedWhereGdalCannotBeLoaded below starts it).
TEST(DialogConvert, DISABLED_RunWithoutGdal) {
    // Stops here if the module can be loaded after all, because the refusal below could then not
    // occur.
    ASSERT_FALSE(gdal_available()) << "run from a copy of the program outside the build tree";
    Fixture f("10000", four_sheets());
    f.dlg->add({0});
    f.dlg->output_folder = f.out("out");
    OutputOptions gpkg;
    gpkg.format = OutputFormat::gpkg;
    // The object needs a name: an unnamed temporary would end with this statement, before
    // convert() looks at the options.
    const ScopedOutputOptions scoped(gpkg);
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kRefused);
    ASSERT_EQ(f.host.message_boxes.size(), 1u);
    EXPECT_EQ(f.host.message_boxes[0], gdal_missing_text());
    EXPECT_NE(f.host.message_boxes[0].find(J("GDALを読み込めません")), std::string::npos);
    EXPECT_NE(gdal_load_error(), "");
    EXPECT_TRUE(f.data->runs.empty());
    // Either outcome is accepted, since the output folder may be created before the refusal, but
    // it must not contain a file.
    EXPECT_TRUE(!fs::exists(f.dir / "out") || fs::is_empty(f.dir / "out"));
}

TEST(DialogConvert, GeoPackageRefusedWhereGdalCannotBeLoaded) {
    TempDir dir;
    const fs::path copy = dir / "test_dialogs";
    // On Linux this link leads to the running program. Reading it first gives the path of the real
    // file, and the copy lands in a folder without the build tree's neighbours.
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copy);
    fs::permissions(copy, fs::perms::owner_exec, fs::perm_options::add);
    // GoogleTest skips tests with the DISABLED_ prefix unless told otherwise, so both switches are
    // needed to run this one test in the copy.
    const auto r = test::run_command({copy.string(), "--gtest_also_run_disabled_tests",
                                      "--gtest_filter=DialogConvert.DISABLED_RunWithoutGdal"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The exit code is also 0 when the filter matches nothing, so the count in the summary proves
    // that the test really ran.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST(DialogConvert, OutputFolderThatIsAFileIsRefused) {
    Fixture f("10000", four_sheets());
    test::write_file(f.dir / "file", "x");
    f.dlg->add({0});
    f.dlg->output_folder = f.out("file");
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kRefused);
    EXPECT_TRUE(f.data->runs.empty());
}

TEST(DialogConvert, TrailingSeparatorDroppedFolderCreatedTextStoredAsTyped) {
    Fixture f("10000", four_sheets());
    // Index 2 is given first, yet the request must list 0001 before 0003, in list order.
    f.dlg->add({2, 0});
    f.dlg->set_layer_on(1, false);
    f.dlg->set_layer_name(2, "道路");  // path text, as the edit hands it over
    f.dlg->output_folder = f.out("out") + "/";
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kConverted);
    EXPECT_TRUE(fs::is_directory(f.dir / "out"));
    ASSERT_EQ(f.data->runs.size(), 1u);
    // This refers to an element of runs. The second convert() below appends to that vector and may
    // move its elements, so r must not be read after that call.
    const ConvertRequest& r = f.data->runs[0];
    // Path comparison treats "out/" and "out" as different, so equality here shows that the
    // separator was dropped.
    EXPECT_EQ(r.output_folder, f.dir / "out");
    EXPECT_EQ(r.input_folder, f.dir.path());
    EXPECT_EQ(first_cells(r.sheets), (std::vector<std::string>{"0001", "0003"}));
    EXPECT_EQ(r.layer_on, (std::vector<int>{1, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(r.layer_names[2], "道路");
    EXPECT_EQ(r.layer_names[7], "chuki");
    EXPECT_EQ(r.zone, 9);
    // The dialog is ready for another run with its lists as they were.
    EXPECT_FALSE(f.dlg->running());
    EXPECT_EQ(f.dlg->selection_count(), 2);
    f.dlg->set_projection(1);
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kConverted);
    ASSERT_EQ(f.data->runs.size(), 2u);
    // Projection 1 asks for no projection file, which the request expresses as zone -1 in place of
    // the data set's 9.
    EXPECT_EQ(f.data->runs[1].zone, -1);

    // A new store object on the same place reads what convert() saved, not what the dialog holds
    // in memory.
    SettingsStore store(f.dir / "settings");
    const std::string key = J("Software\\Halvorn\\Plotmere\\S10000\\Parameters");
    // The stored text keeps the trailing slash that the request lost, so the edit shows the same
    // text next time.
    EXPECT_EQ(store.read(key, "OutputPath").value_or("?"), f.out("out") + "/");
    EXPECT_EQ(store.read(key, "ShapeName03").value_or("?"), J("道路"));  // stored as program text
    EXPECT_EQ(store.read(key, "ShapeName02").value_or("?"), "gyosei");  // unticked layers too
    EXPECT_EQ(store.read(key, "ShapeName08").value_or("?"), "chuki");
    // The dialog has eight layers, so numbering ends at 08.
    EXPECT_FALSE(store.read(key, "ShapeName09").has_value());
}

// The first dialog lives in its own block and is gone before the second one opens, so the values
// can only travel through the settings folder.
TEST(DialogConvert, SettingsAreWrittenAfterAFailedRunAndReadBackByTheNextDialog) {
    RecordingHost host;
    TempDir dir;
    {
        auto ds = std::make_unique<FakeDataSet>();
        ds->rows = four_sheets();
        ds->run_result = false;  // the log could not be created: the run still started
        auto dlg = make_dialog("jmc", host, std::move(ds));
        dlg->set_settings(SettingsStore(dir / "settings"));
        ASSERT_TRUE(dlg->scan_folder(dir.path()));
        dlg->initialise();
        dlg->add_all();
        dlg->set_layer_name(6, "注記２");
        dlg->output_folder = (dir / "出力").string();
        // Unlike a refusal, this outcome means that the data set was started, and that is enough
        // for the settings to be saved.
        EXPECT_EQ(dlg->convert(), ConvertOutcome::kNotRun);
    }
    auto ds = std::make_unique<FakeDataSet>();
    ds->rows = four_sheets();
    auto dlg = make_dialog("jmc", host, std::move(ds));
    dlg->set_settings(SettingsStore(dir / "settings"));
    ASSERT_TRUE(dlg->scan_folder(dir.path()));
    // Until initialise() runs, the second dialog shows the catalogue defaults. Scanning alone does
    // not load the settings.
    EXPECT_EQ(dlg->output_folder, "");
    EXPECT_EQ(dlg->layers()[6].name, "chuki");
    dlg->initialise();
    EXPECT_EQ(dlg->output_folder, (dir / "出力").string());
    EXPECT_EQ(dlg->layers()[6].name, "注記２");
    EXPECT_EQ(dlg->layers()[0].name, "all");
}

// An output folder that exists but takes no files would convert nothing:
// refused with its name, nothing run, nothing remembered, no file left behind.
TEST(DialogConvert, AFolderThatTakesNoFilesIsRefusedByNameAndNotRemembered) {
    Fixture f("10000", four_sheets());
    f.dlg->add({0});
    const fs::path out = f.dir / "読み取り専用";
    fs::create_directory(out);
    // Read and search rights for everyone but no right to write, so the folder can be opened and
    // listed while creating a file in it fails.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    f.dlg->output_folder = out.string() + "/";
    {
        // Root passes the permission check whatever the bits say, so this attempt is made without
        // such rights. The block ends right after it, because the later steps need the usual
        // rights again.
        test::AsUnprivileged unprivileged;
        EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kRefused);
    }
    ASSERT_EQ(f.host.message_boxes.size(), 1u);
    // The message names the folder without the trailing slash that was typed, so the path is
    // tidied before the write test.
    EXPECT_EQ(f.host.message_boxes[0],
              J("出力フォルダー ") + path_to_text(out) + J(" に書き込めません。\n別なフォルダーを選択して下さい。"));
    EXPECT_TRUE(f.data->runs.empty());
    EXPECT_FALSE(f.dlg->running());
    SettingsStore store(f.dir / "settings");
    // The refusal came before the point where settings are saved, so a folder that cannot be used
    // does not return in the next dialog.
    EXPECT_FALSE(store.read(J("Software\\Halvorn\\Plotmere\\S10000\\Parameters"), "OutputPath").has_value());

    // Writable again: the run goes ahead and the probe leaves nothing behind.
    fs::permissions(out, fs::perms::all);
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kConverted);
    EXPECT_EQ(f.data->runs.size(), 1u);
    EXPECT_TRUE(fs::is_empty(out));
}

TEST(DialogConvert, NamesOutsideCp932ReachTheRequestUnchanged) {
    Fixture f("10000", four_sheets());
    f.dlg->add({0});
    // Neither ï nor the emoji exists in code page 932. They survive only if the name and the
    // folder stay path text all the way to the request.
    f.dlg->set_layer_name(0, "naïve 😀");
    f.dlg->output_folder = f.out("naïve 😀");
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kConverted);
    ASSERT_EQ(f.data->runs.size(), 1u);
    EXPECT_EQ(f.data->runs[0].output_folder, f.dir / "naïve 😀");
    EXPECT_EQ(f.data->runs[0].layer_names[0], "naïve 😀");
    EXPECT_TRUE(fs::is_directory(f.dir / "naïve 😀"));
}

TEST(DialogConvert, FolderThatAnotherRunHoldsIsRefused) {
    Fixture f("10000", four_sheets());
    f.dlg->add({0});
    fs::create_directory(f.dir / "busy");
    f.dlg->output_folder = f.out("busy");
    OutputFolderLock other_run;
    // Holds the lock as another conversion would. It must be taken before convert() and released
    // before the second attempt, which then succeeds with the same lists and folder.
    ASSERT_TRUE(other_run.acquire(f.dir / "busy"));
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kRefused);
    EXPECT_TRUE(f.data->runs.empty());
    ASSERT_EQ(f.host.message_boxes.size(), 1u);
    EXPECT_EQ(f.host.message_boxes[0], folder_in_use_text());
    other_run.release();
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kConverted);
}

TEST(DialogConvert, WithoutASettingsStoreNothingIsReadOrWritten) {
    Fixture f("10000", four_sheets());
    // Replaces the store that the fixture set. That store was already read by initialise(), so the
    // last check also shows that reading alone creates no folder.
    f.dlg->set_settings(std::nullopt);
    f.dlg->add_all();
    f.dlg->output_folder = f.out("o");
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kConverted);
    EXPECT_FALSE(fs::exists(f.dir / "settings"));
}

TEST(DialogConvert, FiftyMetreRefusesGdbFoldersCaseInsensitivelyAndKeepsTheText) {
    Fixture f("50m", four_sheets());
    f.dlg->add({0});
    // Upper case on purpose: the ending has to be recognised without regard to case, and the
    // refusal comes before the folder is created.
    f.dlg->output_folder = f.out("Data.GDB");
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kRefused);
    ASSERT_EQ(f.host.message_boxes.size(), 1u);
    EXPECT_EQ(f.host.message_boxes[0], J("出力フォルダーには通常のフォルダーを選択してください。"));
    EXPECT_FALSE(fs::exists(f.dir / "Data.GDB"));
    // Mixed case is used and stored as typed.
    f.dlg->output_folder = f.out("MeshOut");
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kConverted);
    EXPECT_TRUE(fs::is_directory(f.dir / "MeshOut"));
    // The comparison ignores no case, so a folder name lowered for the .gdb check must not be the
    // one that is used.
    EXPECT_EQ(f.data->runs.at(0).output_folder, f.dir / "MeshOut");
    EXPECT_EQ(SettingsStore(f.dir / "settings")
                  .read(J(registry_path(f.dlg->def())), "OutputPath")
                  .value_or("?"),
              f.out("MeshOut"));
}

TEST(DialogConvert, FiveMetreSelectionLimit) {
    Fixture f("5m", four_sheets());
    auto* dlg = dynamic_cast<Cs5mDlg*>(f.dlg.get());
    ASSERT_NE(dlg, nullptr);
    // Set by hand to keep the test small. With four rows chosen the run is refused, and with three
    // it goes ahead, so the limit itself is still allowed.
    dlg->selection_limit = 3;
    f.dlg->add_all();
    f.dlg->output_folder = f.out("o");
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kRefused);
    ASSERT_EQ(f.host.message_boxes.size(), 1u);
    EXPECT_EQ(f.host.message_boxes[0], J("変換対象データの選択数を3以下にしてください"));
    f.dlg->remove({0});
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kConverted);
}

TEST(DialogConvert, FiveMetreLimitComesFromTheScan) {
    const fs::path folder = test::source_dir() / "samples" / "5m";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    RecordingHost host;
    auto dlg = make_dialog("5m", host);
    dlg->set_settings(std::nullopt);
    ASSERT_TRUE(dlg->scan_folder(folder));
    auto* five = dynamic_cast<Cs5mDlg*>(dlg.get());
    ASSERT_NE(five, nullptr);
    // Sheets of 5 m spacing: at most 5 x 5 x 100 of them at once.
    EXPECT_EQ(five->selection_limit, 2500);
}

TEST(DialogConvert, NationalLandDialogConvertsNothing) {
    Fixture f("sj", four_sheets());
    f.dlg->add_all();
    f.dlg->output_folder = f.out("o");
    EXPECT_EQ(f.dlg->convert(), ConvertOutcome::kRefused);
    // Instead of a message the dialog asks to be closed. The lists are filled and a folder is
    // named, so none of the ordinary checks can be the cause of the refusal.
    EXPECT_TRUE(f.dlg->close_requested());
    EXPECT_TRUE(f.data->runs.empty());
    EXPECT_FALSE(fs::exists(f.dir / "o"));
}

// ---- zone codes ------------------------------------------------------------------------

struct ZoneCase {
    const char* id;
    // Read in different ways by different dialogs: "2500a" takes it as a number, "25000a" as a
    // name, and "5000tx" uses the two digits after the first nine characters.
    const char* system;  // 座標系 text of the first target row
    // Option names and values as on the command line, applied before the projection is set.
    std::vector<std::pair<const char*, const char*>> sets;
    // True selects projection 1, which gives -1 unless the output is a grid.
    bool no_prj;
    int expected;
};

TEST(DialogZone, CodesOfTheCatalogue) {
    // Plane zones are 2000 plus their number: "9" gives 2009, "12 " gives 2012 despite the
    // trailing blank, and "07" after nine other characters gives 2007. The name JGD2000 gives 2000
    // and TOKYO gives 0.
    const ZoneCase cases[] = {
        {"2500a", "9", {}, false, 2009},
        {"2500a", "12 ", {}, false, 2012},
        {"2500a", "9", {}, true, -1},
        {"25000a", "JGD2000", {}, false, 2000},
        {"25000a", "TOKYO", {}, false, 0},
        {"25000b", "", {}, false, 2000},
        {"25000x", "", {}, false, 2000},
        {"25000tx", "", {}, false, 2000},
        {"500", "", {}, false, 2000},
        {"5000tx", "123456789" "07 zone", {}, false, 2007},
        {"10000", "", {}, false, 9},  // the zone of the scan
        {"10000", "", {}, true, -1},
        // ASCII grids get their projection file whatever the radios say.
        {"5m", "", {{"output", "grid"}}, true, 9},
        {"5m", "", {{"output", "shape"}}, true, -1},
        {"10mv", "", {{"output", "grid"}}, true, 9},
        {"10m", "", {{"output", "grid"}}, true, 9},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.system);
        Fixture f(c.id, {SheetRow{{"a", "b", J(c.system), "000000"}}});
        // The system text is taken from the first target row, so a row has to be moved before the
        // request is built.
        f.dlg->add({0});
        for (const auto& [k, v] : c.sets) EXPECT_TRUE(f.dlg->set_option_by_cli(k, v));
        if (c.no_prj) f.dlg->set_projection(1);
        // Building the request directly leaves out the checks of convert(), so no output folder is
        // needed.
        EXPECT_EQ(f.dlg->build_request().zone, c.expected);
    }
}

TEST(DialogOptions, GridOutputDisablesTheProjectionChoice) {
    Fixture f("10m");
    EXPECT_TRUE(f.dlg->projection_enabled());
    EXPECT_TRUE(f.dlg->set_option_by_cli("output", "grid"));
    EXPECT_FALSE(f.dlg->projection_enabled());
    // The second choice of "output" is stored as 1. It switches the projection choice off, and
    // going back to "shape" switches it on again.
    EXPECT_EQ(f.dlg->option_values(), (std::vector<int>{1}));
    EXPECT_TRUE(f.dlg->set_option_by_cli("output", "shape"));
    EXPECT_TRUE(f.dlg->projection_enabled());
    // An unknown value and an unknown option both return false and leave the current choice alone,
    // as the final comparison with 0 confirms.
    EXPECT_FALSE(f.dlg->set_option_by_cli("output", "tiff"));
    EXPECT_FALSE(f.dlg->set_option_by_cli("colour", "red"));
    f.dlg->set_option(0, 5);  // out of range: ignored
    EXPECT_EQ(f.dlg->option_values(), (std::vector<int>{0}));
}

// 1 km: 標高／平均標高 can be chosen only when the scan read "zumei.csv";
// otherwise the choice is -1 (the files found are converted as they are).
TEST(DialogOptions, OneKmElevationKindNeedsTheListFile) {
    TempDir dir;
    // Two folders with the same kind of mesh file, of which only the second has the list file. The
    // data set is the real one here, since its scan decides whether the choice is available.
    test::write_file(dir / "bare" / "5339.TEM", "5339\r\n");
    test::write_file(dir / "listed" / "zumei.csv", "5339,x\r\n");
    test::write_file(dir / "listed" / "DATA" / "1KM" / "5339.TEM", "5339\r\n");
    RecordingHost host;
    auto dlg = make_dialog("1km", host);
    dlg->set_settings(std::nullopt);
    ASSERT_TRUE(dlg->scan_folder(dir / "bare"));
    EXPECT_TRUE(dlg->option_available(0));
    EXPECT_FALSE(dlg->option_available(1));
    // The first option is at its default 0, and -1 marks the second as not available.
    EXPECT_EQ(dlg->option_values(), (std::vector<int>{0, -1}));
    EXPECT_FALSE(dlg->set_option_by_cli("kind", "mean"));
    EXPECT_FALSE(dlg->set_option_by_cli("kind", "elev"));
    dlg->set_option(1, 1);
    // Setting the option by index is ignored as well, so -1 cannot be overwritten from either
    // side.
    EXPECT_EQ(dlg->option_values(), (std::vector<int>{0, -1}));
    EXPECT_TRUE(dlg->set_option_by_cli("sea", "zero"));
    // The -1 goes into the request as it is, next to the 1 for "zero", so the data set can tell
    // "no choice" from choice 0.
    EXPECT_EQ(dlg->build_request().options, (std::vector<int>{1, -1}));
    // A scan that reads the list file makes the choice available at its default.
    ASSERT_TRUE(dlg->scan_folder(dir / "listed"));
    EXPECT_TRUE(dlg->option_available(1));
    // The second scan keeps the "zero" chosen earlier and changes only the kind, from -1 to its
    // default 0.
    EXPECT_EQ(dlg->option_values(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(dlg->set_option_by_cli("kind", "mean"));
    EXPECT_EQ(dlg->option_values(), (std::vector<int>{1, 1}));
    EXPECT_TRUE(host.message_boxes.empty());
}

// ---- data sets not built yet ------------------------------------------------------------

TEST(DialogScan, DataSetWithoutConverterSaysSo) {
    const DialogSpec* pending = nullptr;
    // The loop variable must be a reference, because pending keeps its address after the loop.
    // With several matches the last one is used.
    for (const auto& d : dialog_catalogue())
        if (d.cli && !dataset_available(d.id)) pending = &d;
    // With no such entry there is nothing to scan, so the test is skipped and not counted as
    // passed.
    if (!pending) GTEST_SKIP() << "every data set has its converter";
    RecordingHost host;
    auto dlg = make_dialog(pending->id, host);
    dlg->set_settings(std::nullopt);
    EXPECT_FALSE(dlg->scan_folder(fs::temp_directory_path()));
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], J("この形式の変換はまだ実装されていません。"));
}

TEST(DialogScan, FailedScanLeavesListsEmpty) {
    RecordingHost host;
    auto ds = std::make_unique<FakeDataSet>();
    // The rows are there although the scan fails, so an empty list shows that the dialog did not
    // take them over.
    ds->rows = four_sheets();
    ds->scan_result = false;
    auto dlg = make_dialog("10000", host, std::move(ds));
    dlg->set_settings(std::nullopt);
    EXPECT_FALSE(dlg->scan_folder(fs::temp_directory_path()));
    EXPECT_TRUE(dlg->data_rows().empty());
    // The one message is the data set's own, and the dialog adds no second one.
    EXPECT_EQ(host.message_boxes.size(), 1u);
}

TEST(DialogModel, ChangeListenerHearsMoves) {
    Fixture f("10000", four_sheets());
    int calls = 0;
    // Set after the fixture has scanned and initialised, so those steps are not counted.
    f.dlg->set_change_listener([&] { ++calls; });
    f.dlg->add({0});
    f.dlg->set_layer_on(0, false);
    f.dlg->set_projection(1);
    // One call for each of the three changes: a moved row, a layer switched off and a new
    // projection setting.
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace grivlet
