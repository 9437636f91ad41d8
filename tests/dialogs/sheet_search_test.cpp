// The text search of the sheet list.
#include "dialogs/sheet_search.h"

#include <gtest/gtest.h>

#include "dialogs/catalogue.h"
#include "dialogs/converter_dialog.h"
#include "platform/cp932.h"

namespace grivlet {
namespace {

// Cells go through J like the search texts, so that both sides are in the same encoding when their
// bytes are compared. The number of cells is free, which allows rows that lack a column.
SheetRow row(std::initializer_list<const char*> cells) {
    SheetRow r;
    for (const char* c : cells) r.cells.push_back(J(c));
    return r;
}

TEST(SheetSearch, SearchedColumnFollowsTheEnabledButton) {
    EXPECT_EQ(search_column(*find_dialog_spec("2500")), 1);     // 市区町村検索: 市区町村名
    EXPECT_EQ(search_column(*find_dialog_spec("25000tx")), 1);  // 図名検索: 図名
    EXPECT_EQ(search_column(*find_dialog_spec("10m")), -1);     // 市区町村選択 is no text search
    EXPECT_EQ(search_column(*find_dialog_spec("10000")), -1);   // disabled
    EXPECT_EQ(search_column(*find_dialog_spec("10mv")), -1);    // no 1066
}

TEST(SheetSearch, RowsHoldingTheTextAsByteSubstring) {
    const std::vector<SheetRow> rows = {row({"01", "中央区", "x"}), row({"02", "北区", "x"}),
                                        row({"03", "中央町", "x"}), row({"04"})};
    // The result holds positions in the given rows, ascending. The row "04" has no column 1 and is
    // passed over, even by the empty text below.
    EXPECT_EQ(rows_containing(rows, 1, J("中央")), (std::vector<int>{0, 2}));
    EXPECT_EQ(rows_containing(rows, 1, J("区")), (std::vector<int>{0, 1}));
    EXPECT_EQ(rows_containing(rows, 1, J("南")), std::vector<int>{});
    // An empty text matches every row that has the column.
    EXPECT_EQ(rows_containing(rows, 1, ""), (std::vector<int>{0, 1, 2}));
    // A column of -1, which search_column() gives for a dialog without text search, finds nothing;
    // so does one beyond the last cell.
    EXPECT_EQ(rows_containing(rows, -1, ""), std::vector<int>{});
    EXPECT_EQ(rows_containing(rows, 7, ""), std::vector<int>{});
}

class FixedRows : public DataSet {
public:
    std::vector<SheetRow> rows;
    bool scan_folder(const std::filesystem::path&, Host&) override { return true; }
    std::vector<SheetRow> sheet_rows() const override { return rows; }
    int zone_code(const ConvertRequest&) const override { return 9; }
    bool run(const ConvertRequest&, Host&) override { return true; }
};

TEST(SheetSearch, MatchingRowsMoveAsAddMovesThem) {
    RecordingHost host;
    auto data = std::make_unique<FixedRows>();
    // The names stand in the second cell because search_column() gives 1 for the "2500" dialog.
    data->rows = {row({"A01", "中央区", "0 , 0  1 , 1"}), row({"A02", "北区", "0 , 0  1 , 1"}),
                  row({"A03", "中央町", "0 , 0  1 , 1"})};
    auto dlg = make_dialog("2500", host, std::move(data));
    dlg->set_settings(std::nullopt);
    ASSERT_TRUE(dlg->scan_folder("/"));
    EXPECT_EQ(search_and_add(*dlg, J("中央")), 2);
    ASSERT_EQ(dlg->target_rows().size(), 2u);
    EXPECT_EQ(dlg->target_rows()[0].cells[0], "A01");
    EXPECT_EQ(dlg->target_rows()[1].cells[0], "A03");
    EXPECT_EQ(dlg->selection_count(), 2);
    // Rows already in the target list are not searched again.
    EXPECT_EQ(search_and_add(*dlg, J("中央")), 0);
    // A02 is the one row left after the first search. The empty text matches it, which empties the
    // data list.
    EXPECT_EQ(search_and_add(*dlg, ""), 1);
    EXPECT_TRUE(dlg->data_rows().empty());
}

}  // namespace
}  // namespace grivlet
