// The 10 m land-use dialog's pick list 市区町村選択 (CAddSelDlg): the
// municipalities of the scanned area, greyed rows whose area is not known, the
// message for an OK without a row, and the sheets that move.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "app/add_sel_view.h"
#include "app/converter_view.h"
#include "app/qt_host.h"
#include "app_test_support.h"
#include "dialogs/converter_dialog.h"
#include "dialogs/municipality_pick.h"
#include "platform/cp932.h"

namespace grivlet::app::test {
namespace {

namespace fs = std::filesystem;

// Runs the municipality pick list over a scanned 10 m sample and checks which sheets it moves to
// the target list. The fixture prepares the model, a ConverterView shows it, and button1066 opens
// CAddSelDlg, whose handler must be queued before that click. One test uses the built-in
// municipality table, the other writes a user table first, which then takes its place.
class PickListTest : public AppTest {
protected:
    // The 10 m land-use sample (two sheets of area S side by side), scanned.
    std::unique_ptr<ConverterDialog> sample_10m() {
        const fs::path input = work() / "10m";
        fs::copy(grivlet::test::source_dir() / "samples" / "10m", input, fs::copy_options::recursive);
        auto model = make_dialog("10m", host);
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed
        // scan the model is still returned.
        EXPECT_TRUE(model->scan_folder(input));
        model->input_folder = input;
        model->initialise();
        return model;
    }
    QtHost host{runner};
};

TEST_F(PickListTest, TheBuiltInTableOffersTheMunicipalitiesOfTheScannedArea) {
    auto model = sample_10m();
    ConverterView view(*model, runner, host);
    runner.expect("CAddSelDlg", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("市区町村選択"));
        QTreeWidget* list = static_cast<CAddSelView&>(d).list();
        ASSERT_EQ(list->columnCount(), 2);
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("名称"));
        EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("コード"));
        EXPECT_GE(list->columnWidth(0), 240);
        EXPECT_GE(list->columnWidth(1), 80);
        // Only the municipalities of the scanned sheets' area are listed, not the whole table.
        ASSERT_EQ(list->topLevelItemCount(), 221);  // area S
        EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("茨城県龍ヶ崎市"));
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("08208"));
        EXPECT_TRUE(list->topLevelItem(0)->flags() & Qt::ItemIsSelectable);
        EXPECT_EQ(list->topLevelItem(220)->text(0), QStringLiteral("神奈川県津久井郡城山町"));
        // The last row stays visible but disabled, as a municipality whose area is not known.
        EXPECT_FALSE(list->topLevelItem(220)->flags() & Qt::ItemIsEnabled);
        screenshot(d, "pick_list");
        click(d, "button2");
    });
    click(view, "button1066");
    // button2 closes the list without a choice, so no sheet moves.
    EXPECT_TRUE(model->target_rows().empty());
}

TEST_F(PickListTest, ChosenMunicipalitiesMoveTheSheetsTheyTouchAndUnknownAreasCannotBeChosen) {
    auto model = sample_10m();
    ASSERT_EQ(model->data_rows().size(), 2u);
    // The western sheet and a town whose rectangle touches its west edge only.
    std::optional<PlaneBox> west;
    std::string west_name;
    // Finds the sheet with the smallest west coordinate. Cell 0 holds the sheet name and cell 1
    // the coordinates as text; the first sheet is taken because west is still empty.
    for (const SheetRow& r : model->data_rows()) {
        const auto box = parse_coordinate_cell(r.cells.at(1));
        ASSERT_TRUE(box.has_value());
        if (!west || box->west < west->west) {
            west = box;
            west_name = r.cells.at(0);
        }
    }
    char line[256];
    // The rectangle is written as west, south, east, north. With a sheet starting at -20000, the
    // town would reach from -21000 to -20000, so the two share an edge and no surface.
    std::snprintf(line, sizeof line, "S\t90001\tテスト県\t\t西町\t%.3f\t%.3f\t%.3f\t%.3f\n", west->west - 1000,
                  west->south, west->west, west->north);
    fs::create_directories(user_municipality_table_path().parent_path());
    // The second row leaves its four coordinates empty, which makes its area unknown. The third
    // belongs to area K and must not be listed for a scan of area S.
    grivlet::test::write_file(user_municipality_table_path(),
                              std::string(line) + "S\t90002\tテスト県\t\t不明村\t\t\t\t\n"
                                                  "K\t90003\t別府\t\t別町\t0\t0\t1\t1\n");

    ConverterView view(*model, runner, host);
    runner.expect("CAddSelDlg", [&](QDialog& d) {
        QTreeWidget* list = static_cast<CAddSelView&>(d).list();
        // Two rows and not 223: the user table replaces the built-in one and is not added to it.
        ASSERT_EQ(list->topLevelItemCount(), 2);  // area S only
        EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("テスト県西町"));
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("90001"));
        QTreeWidgetItem* unknown = list->topLevelItem(1);
        EXPECT_FALSE(unknown->flags() & Qt::ItemIsEnabled);
        EXPECT_FALSE(unknown->flags() & Qt::ItemIsSelectable);
        EXPECT_EQ(unknown->toolTip(0), CAddSelView::unknown_area_text());
        // OK without a row: the message, and the pick list stays open.
        runner.expect("MessageBox", [](QDialog& m) {
            EXPECT_EQ(static_cast<QMessageBox&>(m).text(), QStringLiteral("追加する市区町村を選択してください"));
            m.accept();
        });
        click(d, "button1");
        // The handler is still working the same open dialog, so it can go on to select a row and
        // press OK again.
        EXPECT_NE(d.result(), QDialog::Accepted);

        // Select all takes the rows that can be chosen.
        list->selectAll();
        EXPECT_TRUE(list->topLevelItem(0)->isSelected());
        // Asks the selection model itself about row 1, the town without an area, which selectAll
        // must pass over.
        EXPECT_FALSE(list->selectionModel()->isSelected(list->model()->index(1, 0)));
        click(d, "button1");
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    click(view, "button1066");
    // CAddSelDlg appears once although OK was pressed twice, so the message did not make the list
    // close and reopen.
    EXPECT_EQ(runner.seen, (QStringList{"CAddSelDlg", "MessageBox"}));
    // Touching edges are enough to take a sheet. The eastern sheet does not meet the town and
    // stays behind.
    ASSERT_EQ(model->target_rows().size(), 1u);
    EXPECT_EQ(model->target_rows()[0].cells.at(0), west_name);
    EXPECT_EQ(view.target_list()->topLevelItemCount(), 1);
    // The count shown in the view follows the move, in step with the target list.
    EXPECT_EQ(view.count_label()->text(), QStringLiteral("1"));
}

}  // namespace
}  // namespace grivlet::app::test
