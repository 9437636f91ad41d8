// The digital mapping data dialog: its item list and the item dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/converter_view.h"
#include "app/grivlet_dlg.h"
#include "app_test_support.h"

namespace grivlet::app::test {
namespace {

class DmViewTest : public AppTest {
protected:
    // The chooser's command for a copy of the DM sample, its dialog worked by handler.
    void run_on_sample(ScriptedRunner::Handler handler) {
        const auto input = work() / "dm";
        std::filesystem::copy(grivlet::test::source_dir() / "samples" / "dm", input);
        runner.expect("CSelMapRoot", [input](QDialog& d) {
            child<QComboBox>(d, "combo1064")->setEditText(qpath(input));
            click(d, "button1");
        });
        runner.expect("CdmDlg", std::move(handler));
        CGrivletDlg chooser(runner);
        chooser.run_command(1085);
    }
};

TEST_F(DmViewTest, ItemListTicksAllAndTheItemDialogStoresItsRow) {
    run_on_sample([&](QDialog& d) {
        auto& view = static_cast<ConverterView&>(d);
        QTreeWidget* items = view.item_list();
        ASSERT_NE(items, nullptr);
        ASSERT_EQ(items->columnCount(), 6);
        EXPECT_EQ(items->headerItem()->text(0), QStringLiteral("コード"));
        EXPECT_EQ(items->headerItem()->text(5), QStringLiteral("属性ﾌｨｰﾙﾄﾞ名"));
        // The three sample sheets hold the items 3001 2102 7102 7305 3506 8107.
        ASSERT_EQ(items->topLevelItemCount(), 6);
        EXPECT_EQ(view.data_list()->topLevelItemCount(), 3);

        screenshot(view, "dialog_dm");
        click(d, "button3");  // 全解除
        for (int i = 0; i < items->topLevelItemCount(); ++i)
            EXPECT_EQ(items->topLevelItem(i)->text(1), QString()) << i;
        click(d, "button2");  // 全選択
        for (int i = 0; i < items->topLevelItemCount(); ++i)
            EXPECT_EQ(items->topLevelItem(i)->text(1), QStringLiteral("変換する")) << i;

        const QString code = items->topLevelItem(0)->text(0);
        bool attribute_enabled = false;
        runner.expect("CDmSelDlg", [&](QDialog& sel) {
            EXPECT_EQ(sel.windowTitle(), QStringLiteral("変換項目の指定"));
            EXPECT_EQ(label_text(sel, "text1093"), code);
            EXPECT_FALSE(child<QPushButton>(sel, "button1091")->isEnabled());  // no row above
            EXPECT_TRUE(child<QPushButton>(sel, "button1092")->isEnabled());
            auto* name = child<QLineEdit>(sel, "edit1060");
            EXPECT_TRUE(name->isEnabled());
            name->setText(QStringLiteral("dmtest"));
            // 属性数値を取り出す with an empty field name stores "DATA" (not for 注記).
            auto* attribute = child<QCheckBox>(sel, "check1013");
            attribute_enabled = attribute->isEnabled();
            // Type 7 is 注記: no attribute.
            EXPECT_EQ(attribute_enabled, !code.endsWith(QStringLiteral("07")));
            if (attribute->isEnabled()) {
                attribute->setChecked(true);
                child<QLineEdit>(sel, "edit1090")->clear();
            }
            click(sel, "button2");
        });
        emit items->itemDoubleClicked(items->topLevelItem(0), 0);
        EXPECT_EQ(items->topLevelItem(0)->text(4), QStringLiteral("dmtest"));
        EXPECT_EQ(items->topLevelItem(0)->text(1), QStringLiteral("変換する"));
        EXPECT_EQ(items->topLevelItem(0)->text(5), attribute_enabled ? QStringLiteral("DATA") : QString());

        // Unticking 1011 disables the name and attribute fields; 次へ stores the row.
        runner.expect("CDmSelDlg", [&](QDialog& sel) {
            auto* convert = child<QCheckBox>(sel, "check1011");
            convert->setChecked(false);
            EXPECT_FALSE(child<QLineEdit>(sel, "edit1060")->isEnabled());
            EXPECT_FALSE(child<QCheckBox>(sel, "check1013")->isEnabled());
            click(sel, "button1092");
            EXPECT_EQ(label_text(sel, "text1093"), items->topLevelItem(1)->text(0));
            click(sel, "button2");
        });
        emit items->itemDoubleClicked(items->topLevelItem(0), 0);
        EXPECT_EQ(items->topLevelItem(0)->text(1), QString());
        click(d, "button1084");
    });
    EXPECT_EQ(runner.seen, (QStringList{"CSelMapRoot", "CdmDlg", "CDmSelDlg", "CDmSelDlg"}));
}

// Enter on the selected item opens its dialog, as a double click does, and does
// not reach 変換 (the default button: with no sheet chosen it would say so).
TEST_F(DmViewTest, EnterOnTheSelectedItemOpensItsDialog) {
    run_on_sample([&](QDialog& d) {
        auto& view = static_cast<ConverterView&>(d);
        QTreeWidget* items = view.item_list();
        ASSERT_NE(items, nullptr);
        ASSERT_GE(items->topLevelItemCount(), 2);
        view.show();
        items->setFocus();
        const QString code = items->topLevelItem(1)->text(0);
        items->setCurrentItem(items->topLevelItem(1));
        runner.expect("CDmSelDlg", [&](QDialog& sel) {
            EXPECT_EQ(label_text(sel, "text1093"), code);
            click(sel, "button2");
        });
        QTest::keyClick(items, Qt::Key_Return);
        runner.expect("CDmSelDlg", [&](QDialog& sel) { click(sel, "button2"); });
        QTest::keyClick(items, Qt::Key_Enter);
        click(d, "button1084");
    });
    EXPECT_EQ(runner.seen, (QStringList{"CSelMapRoot", "CdmDlg", "CDmSelDlg", "CDmSelDlg"}));
}

}  // namespace
}  // namespace grivlet::app::test
