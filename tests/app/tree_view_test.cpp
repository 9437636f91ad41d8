// The 50 m elevation dialog: two trees of first-order meshes and sheets.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "app/converter_view.h"
#include "app/grivlet_dlg.h"
#include "app_test_support.h"
#include "mesh/mesh_fixtures.h"
#include "platform/cp932.h"

namespace grivlet::app::test {
namespace {

namespace fx = grivlet::test::meshfx;

using TreeViewTest = AppTest;

// Flattens a tree of two levels into one list, in display order: each top-level text as it stands,
// each child's text after two spaces. One comparison with a QStringList thus checks nesting and
// order together. Anything below a child is not visited.
QStringList labels(QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree->topLevelItem(i);
        out << root->text(0);
        for (int c = 0; c < root->childCount(); ++c) out << "  " + root->child(c)->text(0);
    }
    return out;
}

TEST_F(TreeViewTest, SheetsAndFirstOrderNodesMoveBetweenTheTrees) {
    const auto in = work() / "50m";
    fx::put(in / "zumei.csv", utf8_to_cp932("533946,東京東\r\n533945,東京西\r\n523977,横須賀\r\n"));
    for (const std::string c : {"533946", "523977", "533945"})
        fx::put(in / "DATA" / c.substr(0, 4) / (c + ".MEM"),
                fx::elev_file(c, "", 200, std::string(200, '0').replace(0, 1, "1"),
                              [](int, int col) { return col; }));

    // Both handlers are registered before run_command(1003) at the end, because the checks run
    // inside the dialogs: first the folder is typed in and accepted, then the tree dialog opens on
    // it.
    runner.expect("CSelMapRoot", [&](QDialog& d) {
        child<QComboBox>(d, "combo1064")->setEditText(qpath(in));
        click(d, "button1");
    });
    runner.expect("Cs50mDlg", [&](QDialog& d) {
        auto& view = static_cast<ConverterView&>(d);
        QTreeWidget* left = view.data_list();
        QTreeWidget* right = view.target_list();
        ASSERT_EQ(left->topLevelItemCount(), 2);
        EXPECT_EQ(right->topLevelItemCount(), 0);
        EXPECT_EQ(left->topLevelItem(1)->text(0), QStringLiteral("5339 東京"));
        // Index 1 is 5339 because 5239 sorts before it. Its children are sorted by code as well,
        // although the csv names 533946 first, so child(1) below is 533946.
        EXPECT_EQ(left->topLevelItem(1)->childCount(), 2);

        // 追加 on one sheet: it goes under its first-order node on the right.
        left->setCurrentItem(left->topLevelItem(1)->child(1));
        click(d, "button1053");
        EXPECT_EQ(labels(right), (QStringList{"5339 東京", "  533946 東京東"}));
        EXPECT_TRUE(right->topLevelItem(0)->isExpanded());
        EXPECT_EQ(view.count_label()->text(), QStringLiteral("1"));

        // 追加 on a first-order node: all its sheets; an emptied node leaves the tree.
        left->setCurrentItem(left->topLevelItem(1));
        click(d, "button1053");
        EXPECT_EQ(labels(right), (QStringList{"5339 東京", "  533945 東京西", "  533946 東京東"}));
        // 5239 is the node that remains, since both sheets of 5339 have moved.
        ASSERT_EQ(left->topLevelItemCount(), 1);
        EXPECT_EQ(view.count_label()->text(), QStringLiteral("2"));
        screenshot(view, "dialog_50m");

        // Nothing selected: 削除 moves nothing.
        right->clearSelection();
        click(d, "button1054");
        EXPECT_EQ(view.count_label()->text(), QStringLiteral("2"));

        // No selection is needed here: the one sheet still on the left, 523977, crosses over, so
        // the count goes from 2 to 3 and the left tree is empty.
        click(d, "button1055");
        EXPECT_EQ(view.count_label()->text(), QStringLiteral("3"));
        EXPECT_EQ(left->topLevelItemCount(), 0);
        click(d, "button1056");
        EXPECT_EQ(view.count_label()->text(), QStringLiteral("0"));
        // The way back rebuilds the nodes that had left the tree and restores the sorted order,
        // whatever order the sheets were moved in.
        EXPECT_EQ(labels(left), (QStringList{"5239 横須賀", "  523977 横須賀", "5339 東京",
                                             "  533945 東京西", "  533946 東京東"}));
        click(d, "button1084");
    });
    CGrivletDlg chooser(runner);
    chooser.run_command(1003);
}

}  // namespace
}  // namespace grivlet::app::test
