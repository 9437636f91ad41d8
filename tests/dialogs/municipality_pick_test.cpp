// The 10 m land-use pick list 市区町村選択: the municipality table (built in
// and a user's own), the overlap rule, the pick list's OK and the sheets that
// move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "dialogs/converter_dialog.h"
#include "dialogs/municipality_pick.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The 10 m land-use dialog's list columns: 図郭番号, 座標, hidden index.
class FakeSheets : public DataSet {
public:
    // Public so that a test can fill it before the object is handed to the dialog; sheet_rows()
    // returns a copy of it.
    std::vector<SheetRow> rows;
    // Succeeds for whatever path it gets and reads nothing, so the "." given by the tests below
    // has no meaning of its own.
    bool scan_folder(const fs::path&, Host&) override { return true; }
    std::vector<SheetRow> sheet_rows() const override { return rows; }
    int zone_code(const ConvertRequest&) const override { return 9; }
    bool run(const ConvertRequest&, Host&) override { return true; }
};

// The three cells stand in the order of the list's columns. The box text is "west , south  east ,
// north", the form that parse_coordinate_cell() reads.
SheetRow sheet(const std::string& name, const std::string& box) { return SheetRow{{name, box, "0"}}; }

// A row of sheets of 4 km x 3 km from x = 0, one sheet above the first, one far away.
std::unique_ptr<ConverterDialog> ten_metre_dialog(RecordingHost& host) {
    auto data = std::make_unique<FakeSheets>();
    // The rows have to be in place before the std::move below, since data is null after it.
    data->rows = {sheet("S001", "0 , 0  4000 , 3000"), sheet("S002", "4000 , 0  8000 , 3000"),
                  sheet("S003", "8000 , 0  12000 , 3000"), sheet("S101", "0 , 3000  4000 , 6000"),
                  sheet("S900", "-40000 , -30000  -36000 , -27000")};
    auto dlg = make_dialog("10m", host, std::move(data));
    dlg->set_settings(std::nullopt);
    // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which does not
    // compile in a function that returns the dialog.
    EXPECT_TRUE(dlg->scan_folder("."));
    return dlg;
}

// Keeps the order of the list, so a comparison with this result checks the order of the rows as
// well as their names. at() throws on a row without cells.
std::vector<std::string> names(const std::vector<SheetRow>& rows) {
    std::vector<std::string> v;
    for (const auto& r : rows) v.push_back(r.cells.at(0));
    return v;
}

// Has a rectangle in every case; a row whose area is unknown is built by hand with std::nullopt.
Municipality town(int code, PlaneBox box) { return Municipality{'S', code, "town", box}; }

// Both rectangles count as closed: a sheet moves when neither lies wholly beyond the other in x or
// in y. A west edge at 12000 equals the east edge of S003 and takes it; 12000.5 is past that edge
// and takes nothing.
TEST(MunicipalityPick, SheetsMeetingTheRectangleMoveTouchingEdgesAndCornersIncluded) {
    struct Case {
        const char* what;
        PlaneBox box;
        std::vector<std::string> moved;
    };
    // The last case has no width, west and east both being 4000. It still meets S001, which ends
    // at 4000, and S002, which begins there. S101 stays, as it starts at y = 3000 and the box ends
    // at 2000.
    const std::vector<Case> cases = {
        {"inside one sheet", {1000, 1000, 2000, 2000}, {"S001"}},
        {"touches the east edge of S003 only", {12000, 0, 13000, 3000}, {"S003"}},
        {"half a metre east of S003", {12000.5, 0, 13000, 3000}, {}},
        {"touches S001 at its south-west corner", {-1000, -1000, 0, 0}, {"S001"}},
        {"touches the shared corner of S001, S002 and S101", {4000, 6000, 5000, 7000}, {"S101"}},
        {"spans the shared edge of S002 and S003", {7000, 1000, 9000, 2000}, {"S002", "S003"}},
        {"lies on the shared edge of S001 and S002", {4000, 1000, 4000, 2000}, {"S001", "S002"}},
    };
    // A new dialog for each case: sheets that have moved are gone from the data list, so a later
    // case could not find them there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        auto dlg = ten_metre_dialog(host);
        const int moved = add_municipality_sheets(*dlg, {town(8208, c.box)}, {8208});
        EXPECT_EQ(names(dlg->target_rows()), c.moved);
        EXPECT_EQ(moved, static_cast<int>(c.moved.size()));
        EXPECT_EQ(dlg->selection_count(), static_cast<int>(c.moved.size()));
        // Five sheets in the two lists together show that a sheet is moved and not copied, and
        // that none is lost.
        EXPECT_EQ(dlg->data_rows().size() + dlg->target_rows().size(), 5u);
    }
}

TEST(MunicipalityPick, TwoNeighboursMoveTheSheetsOfBothAndASheetOfBothOnce) {
    RecordingHost host;
    auto dlg = ten_metre_dialog(host);
    // West town covers most of S001 and reaches S002's west edge; its
    // neighbour to the east starts on that edge and ends inside S002.
    const std::vector<Municipality> area = {town(11201, {500, 500, 4000, 2500}),
                                            town(11203, {4000, 500, 7000, 2500}),
                                            town(11204, {8000, 3000, 8000, 3000})};
    // 11201 ends at x = 4000 and so meets S001 and the edge of S002; 11203 starts at 4000 and
    // meets the same two. The result is 2 and not 4, because a sheet counts once. The row of 11204
    // is not asked for and has no effect.
    EXPECT_EQ(add_municipality_sheets(*dlg, area, {11201, 11203}), 2);
    EXPECT_EQ(names(dlg->target_rows()), (std::vector<std::string>{"S001", "S002"}));
    EXPECT_EQ(names(dlg->data_rows()), (std::vector<std::string>{"S003", "S101", "S900"}));
    // A code without a row and a row without a rectangle move nothing.
    const std::vector<Municipality> unknown = {Municipality{'S', 12101, "x", std::nullopt}};
    // 12101 has a row but no rectangle, 99999 has no row at all. Neither is an error: the call
    // returns 0 and the target list keeps its two sheets.
    EXPECT_EQ(add_municipality_sheets(*dlg, unknown, {12101, 99999}), 0);
    EXPECT_EQ(dlg->target_rows().size(), 2u);
    // A point rectangle on a corner shared by S002 and S003 (S002 has gone already).
    EXPECT_EQ(add_municipality_sheets(*dlg, area, {11204}), 1);
    // The 1 returned above counts the sheets moved by that call, not the length of the target
    // list, which is now three.
    EXPECT_EQ(names(dlg->target_rows()), (std::vector<std::string>{"S001", "S002", "S003"}));
}

// The order of the four numbers is west, south, east, north. A cell with fewer numbers gives no
// box at all, not a partly filled one.
TEST(MunicipalityPick, CoordinateCellsReadAsTheListWritesThem) {
    const auto b = parse_coordinate_cell("-31936 , -108748  -20502 , -92387");
    // The fatal check has to come first: reading through an empty optional is undefined.
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->west, -31936);
    EXPECT_EQ(b->south, -108748);
    EXPECT_EQ(b->east, -20502);
    EXPECT_EQ(b->north, -92387);
    EXPECT_FALSE(parse_coordinate_cell("S001").has_value());
    EXPECT_FALSE(parse_coordinate_cell("1 , 2  3").has_value());
}

// ok() takes row positions in the list, not municipality codes, and answers whether the selection
// was accepted.
TEST(MunicipalityPick, OkNeedsAChoosableRowAndKeepsTheCodesInListOrder) {
    RecordingHost host;
    CAddSelDlg dlg(host, {town(8208, {0, 0, 1, 1}), Municipality{'S', 8210, "b", std::nullopt},
                          town(8211, {0, 0, 1, 1})});
    // Codes are held as numbers, which lose a leading zero; the text is filled up to five digits
    // again, 8208 becoming "08208".
    EXPECT_EQ(CAddSelDlg::code_text(8208), "08208");
    EXPECT_EQ(CAddSelDlg::code_text(26101), "26101");
    EXPECT_TRUE(dlg.choosable(0));
    EXPECT_FALSE(dlg.choosable(1));
    // Position 3 is one past the last row; it is answered with false like a row that has no
    // rectangle.
    EXPECT_FALSE(dlg.choosable(3));

    EXPECT_FALSE(dlg.ok({}));
    EXPECT_FALSE(dlg.ok({1}));  // only a row whose area is not known
    // One message for each refused OK: the empty selection and the selection of row 1 alone.
    ASSERT_EQ(host.message_boxes.size(), 2u);
    EXPECT_EQ(host.message_boxes[0], J("追加する市区町村を選択してください"));
    EXPECT_TRUE(dlg.chosen_codes().empty());

    // A mixed selection is accepted. Row 1 is dropped for want of a rectangle, and the rest come
    // out in list order, 8208 before 8211, though row 2 was given first.
    EXPECT_TRUE(dlg.ok({2, 1, 0}));
    EXPECT_EQ(dlg.chosen_codes(), (std::vector<int>{8208, 8211}));
    EXPECT_EQ(host.message_boxes.size(), 2u);
}

TEST(MunicipalityTable, BuiltInTableHoldsEveryRowOfTheThreeAreas) {
    // The pointer for the bad line number may be null when the caller has no use for it.
    const auto table = parse_municipality_table(builtin_municipality_table(), nullptr);
    ASSERT_TRUE(table.has_value());
    const auto s = municipalities_of_area(*table, 'S');
    const auto k = municipalities_of_area(*table, 'K');
    const auto c = municipalities_of_area(*table, 'C');
    ASSERT_EQ(s.size(), 221u);
    ASSERT_EQ(k.size(), 113u);
    ASSERT_EQ(c.size(), 79u);
    // 221 + 113 + 79 = 413, so no row belongs to an area other than S, K and C.
    EXPECT_EQ(table->size(), 413u);

    // First and last rows of each area, names joined without the empty city part.
    EXPECT_EQ(s.front().code, 8208);
    EXPECT_EQ(s.front().name, J("茨城県龍ヶ崎市"));
    EXPECT_EQ(s.back().code, 14421);
    EXPECT_EQ(s.back().name, J("神奈川県津久井郡城山町"));
    EXPECT_EQ(k.front().name, J("京都府京都市北区"));
    EXPECT_EQ(k.back().code, 29427);
    EXPECT_EQ(c.front().name, J("愛知県名古屋市千種区"));
    EXPECT_EQ(c.back().name, J("三重県三重郡川越町"));
    const auto tokyo = std::find_if(s.begin(), s.end(), [](const Municipality& m) { return m.code == 13101; });
    // Has to be fatal, as the line after it reads through the iterator.
    ASSERT_NE(tokyo, s.end());
    EXPECT_EQ(tokyo->name, J("東京都千代田区"));

    // The three known rectangles, to the last digit given.
    ASSERT_TRUE(s.front().box.has_value());
    // EXPECT_EQ on doubles allows no tolerance, so a parser that rounds or reads through float
    // fails here.
    EXPECT_EQ(s.front().box->west, 23364.7600969529);
    EXPECT_EQ(s.front().box->south, -14494.1623183403);
    EXPECT_EQ(s.front().box->east, 38846.9400553429);
    EXPECT_EQ(s.front().box->north, 581.399957403957);
    ASSERT_TRUE(k.front().box.has_value());
    EXPECT_EQ(k.front().box->west, -31936.4839016336);
    EXPECT_EQ(k.front().box->north, -92387.5933977861);
    ASSERT_TRUE(c.front().box.has_value());
    EXPECT_EQ(c.front().box->south, -94831.3979870497);
    EXPECT_EQ(c.front().box->east, -15658.6573916501);
    int with_box = 0;
    for (const auto& m : *table) with_box += m.box ? 1 : 0;
    // The first row of each area has a rectangle, so these three are the only ones. A row without
    // one cannot be chosen in the pick list. This number has to change when rectangles are added
    // to the built-in table.
    EXPECT_EQ(with_box, 3);
    // Codes are unique within an area.
    for (const auto* area : {&s, &k, &c})
        for (std::size_t i = 0; i < area->size(); ++i)
            for (std::size_t j = i + 1; j < area->size(); ++j) EXPECT_NE((*area)[i].code, (*area)[j].code);
}

TEST(MunicipalityTable, RowsThatDoNotReadNameTheirLine) {
    // A row has nine fields parted by tabs: area, code, three parts of the name, then four
    // coordinates. The sample also mixes both line endings and holds a comment and a blank line,
    // which give no rows.
    const std::string good = "# comment\r\n\nK\t26101\t京都府\t京都市\t北区\t-1\t-2\t3\t4\r\nS\t8210\t茨城県\t\t下妻市\t\t\t\t\n";
    int bad = -1;
    const auto table = parse_municipality_table(good, &bad);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ((*table)[0].area, 'K');
    EXPECT_EQ((*table)[0].name, J("京都府京都市北区"));
    EXPECT_EQ((*table)[0].box->west, -1);
    EXPECT_EQ((*table)[0].box->north, 4);
    // Four empty coordinate fields are a valid row without a rectangle.
    EXPECT_FALSE((*table)[1].box.has_value());
    // A table that reads leaves the caller's number untouched.
    EXPECT_EQ(bad, -1);

    // Each line departs from a good row in one respect. Coordinates are given as four or not at
    // all, must be finite and in order, and may have nothing after the digits. The last part of
    // the name is required even when the prefecture is there.
    const std::vector<std::pair<const char*, std::string>> broken = {
        {"eight fields", "S\t8210\t茨城県\t\t下妻市\t\t\t"},
        {"unknown area", "X\t8210\t茨城県\t\t下妻市\t\t\t\t"},
        {"code with a letter", "S\t82a0\t茨城県\t\t下妻市\t\t\t\t"},
        {"code 0", "S\t0\t茨城県\t\t下妻市\t\t\t\t"},
        {"code of six digits", "S\t123456\t茨城県\t\t下妻市\t\t\t\t"},
        {"no name", "S\t8210\t茨城県\t\t\t\t\t\t"},
        {"three of four numbers", "S\t8210\t茨城県\t\t下妻市\t1\t2\t3\t"},
        {"west beyond east", "S\t8210\t茨城県\t\t下妻市\t5\t2\t3\t4"},
        {"not a number", "S\t8210\t茨城県\t\t下妻市\t1\t2\t3\t4m"},
        {"infinite", "S\t8210\t茨城県\t\t下妻市\t1\t2\tinf\t4"},
        {"not a number at all", "S\t8210\t茨城県\t\t下妻市\tnan\t2\t3\t4"},
    };
    for (const auto& [what, line] : broken) {
        SCOPED_TRACE(what);
        bad = -1;
        EXPECT_FALSE(parse_municipality_table("# t\n" + good + line + "\n", &bad).has_value());
        // Lines count from 1, comments and blank lines included: "# t" is 1, the four lines of the
        // good text are 2 to 5, the broken one is 6. One such line rejects the whole table.
        EXPECT_EQ(bad, 6);
    }
}

// XDG_CONFIG_HOME pointed at a temporary folder for the length of a test.
class UserTable : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string, because setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
        // Makes the folder but no table in it, so a test starts with the user's table absent.
        fs::create_directories(dir_ / "grivlet");
    }
    void TearDown() override {
        if (old_)
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    TempDir dir_;
    // Empty when the variable was not set, which differs from set to an empty text; TearDown then
    // removes it instead of setting it.
    std::optional<std::string> old_;
};

TEST_F(UserTable, AFullerTableBesideTheSettingsFileReplacesTheBuiltInOne) {
    EXPECT_EQ(user_municipality_table_path(), dir_ / "grivlet" / "municipalities_10m.tsv");
    RecordingHost host;
    EXPECT_EQ(load_municipality_table(host).size(), 413u);  // no file: the built-in table

    test::write_file(user_municipality_table_path(),
                     "S\t8210\t茨城県\t\t下妻市\t1\t2\t3\t4\nC\t23101\t愛知県\t名古屋市\t千種区\t\t\t\t\n");
    // The file is looked for at each call: this one finds what the call above could not. Its two
    // rows stand alone and are not merged with the 413.
    const auto table = load_municipality_table(host);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].code, 8210);
    EXPECT_TRUE(table[0].box.has_value());
    EXPECT_TRUE(host.message_boxes.empty());
}

TEST_F(UserTable, AUserTableThatDoesNotReadIsNamedAndTheBuiltInOneStands) {
    // The first line is good and the second has two fields. Nothing of the good line is kept
    // either: the load falls back to the built-in table as a whole.
    test::write_file(user_municipality_table_path(), "S\t8210\t茨城県\t\t下妻市\t1\t2\t3\t4\nS\t8211\n");
    RecordingHost host;
    EXPECT_EQ(load_municipality_table(host).size(), 413u);
    ASSERT_EQ(host.message_boxes.size(), 1u);
    EXPECT_EQ(host.message_boxes[0], J("市区町村の表 ") + path_to_text(user_municipality_table_path()) +
                                         J(" の 2 行目が読めません。組み込みの表を使います。"));
}

TEST(MunicipalityPick, TheAreaComesFromTheScanOfTheTenMetreDialog) {
    RecordingHost host;
    auto dlg = make_dialog("10m", host);
    dlg->set_settings(std::nullopt);
    // 0 stands for no area, as before a scan and for the other dialog below; otherwise the result
    // is the area letter used in the table.
    EXPECT_EQ(pick_list_area(*dlg), 0);
    ASSERT_TRUE(dlg->scan_folder(test::source_dir() / "samples" / "10m"));
    EXPECT_EQ(pick_list_area(*dlg), 'S');
    auto other = make_dialog("110", host);
    EXPECT_EQ(pick_list_area(*other), 0);
}

}  // namespace
}  // namespace grivlet
