// The format chooser: its groups and buttons, the version dialog, help, quitting.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "app/commands.h"
#include "app/grivlet_dlg.h"
#include "dialogs/catalogue.h"
#include "dialogs/dataset_registry.h"
#include "app_test_support.h"

namespace grivlet::app::test {
namespace {

using ChooserTest = AppTest;

struct ShownButton {
    int id;
    const char* caption;
    const char* group;
};

const ShownButton kShown[] = {
    {1009, "細密数値情報(10mメッシュ土地利用)", "数値情報　土地利用/土地条件"},
    {1007, "国土数値情報1/10細分区画土地利用データ", "数値情報　土地利用/土地条件"},
    {1015, "数値地図25000(土地条件) 地理情報標準対応", "数値情報　土地利用/土地条件"},
    {1016, "数値地図5000(土地利用) 地理情報標準対応", "数値情報　土地利用/土地条件"},
    {1004, "数値地図250mメッシュ(標高)", "数値地図　標高"},
    {1005, "数値地図1kmメッシュ(標高/平均標高)", "数値地図　標高"},
    {1012, "数値地図5m/2m/1mメッシュ(標高)", "数値地図　標高"},
    {1086, "数値地図10mメッシュ(火山標高)", "数値地図　標高"},
    {1000, "数値地図10000(総合)", "数値地図　総合"},
    {1013, "数値地図500万(総合)", "数値地図　総合"},
    {1006, "JMCマップ(日本) ", "JMCマップ"},
};

TEST_F(ChooserTest, ShowsTheElevenDataSetButtonsInTheirGroupsWithHelpAndQuit) {
    CGrivletDlg chooser(runner);
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("グリヴレット"));
    EXPECT_FALSE(chooser.windowIcon().isNull());
    screenshot(chooser, "chooser");

    for (const ShownButton& b : kShown) {
        QPushButton* button = chooser.button(b.id);
        ASSERT_NE(button, nullptr) << b.id;
        // Exact captions: the ideographic spaces and the trailing blank included.
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.id;
        EXPECT_TRUE(button->isVisible()) << b.id;
        auto* group = qobject_cast<QGroupBox*>(button->parentWidget());
        ASSERT_NE(group, nullptr) << b.id;
        EXPECT_EQ(group->title(), QString::fromUtf8(b.group)) << b.id;
    }
    EXPECT_EQ(chooser.button(9)->text(), QStringLiteral("ヘルプ"));
    EXPECT_EQ(chooser.button(2)->text(), QStringLiteral("終　了"));

    // Nothing else is offered: the spatial-data-framework group is not shown.
    int visible = 0;
    for (QPushButton* b : chooser.findChildren<QPushButton*>()) {
        if (!b->isVisible()) continue;
        ++visible;
        // No button is the default button.
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
    }
    EXPECT_EQ(visible, 13);
    for (int hidden : {1008, 1010, 1011, 1017})
        EXPECT_TRUE(chooser.button(hidden) == nullptr || !chooser.button(hidden)->isVisible());
    QStringList groups;
    for (QGroupBox* g : chooser.findChildren<QGroupBox*>())
        if (g->isVisible()) groups << g->title();
    EXPECT_EQ(groups.size(), 4);
    EXPECT_FALSE(groups.contains(QStringLiteral("数値地図　空間データ基盤")));
}

const DialogSpec* spec_of_command(int command) {
    for (const DialogSpec& d : dialog_catalogue())
        if (d.command == command) return &d;
    return nullptr;
}

// What a data set whose converter is not built yet answers: the notice, before
// any folder is asked for (the registry says which; as converters arrive the
// notice goes by itself).
void expect_not_implemented(ScriptedRunner& runner) {
    runner.expect("CStartDlg", [](QDialog& d) {
        EXPECT_EQ(label_text(d, "text1044"), QStringLiteral("この形式の変換はまだ実装されていません。"));
        click(d, "button1");
    });
}

// Each button starts its own data set's command: the input-folder dialog with
// that data set's prompt (cancelled here, which returns to the chooser).
TEST_F(ChooserTest, EachButtonAsksForTheFolderOfItsDataSet) {
    CGrivletDlg chooser(runner);
    for (const ShownButton& b : kShown) {
        const DialogSpec* def = spec_of_command(b.id);
        ASSERT_NE(def, nullptr) << b.id;
        if (dataset_available(def->id)) {
            runner.expect("CSelMapRoot", [def](QDialog& d) {
                EXPECT_EQ(label_text(d, "text1044"), QString::fromStdString(def->prompt));
                click(d, "button2");
            });
            EXPECT_TRUE(chooser.button(b.id)->toolTip().isEmpty()) << b.id;
        } else {
            expect_not_implemented(runner);
            EXPECT_EQ(chooser.button(b.id)->toolTip(), QStringLiteral("この形式の変換はまだ実装されていません。"))
                << b.id;
        }
        chooser.button(b.id)->click();
    }
    EXPECT_EQ(runner.seen.size(), static_cast<qsizetype>(std::size(kShown)));
    // Two prompts written out in full.
    EXPECT_EQ(find_dialog_spec("10000")->prompt, "数値地図10000の入っているフォルダーを指定してください");
    EXPECT_EQ(find_dialog_spec("jmc")->prompt, "JMCマップ（日本）の入っているフォルダーを指定してください");
}

// Every command-line word alike: a data set not converted yet says so once and
// the command ends; no folder dialog, no loop.
TEST_F(ChooserTest, DataSetsNotConvertedYetSayItBeforeAnyFolderIsAsked) {
    CGrivletDlg chooser(runner);
    for (const CommandWord& w : command_words()) {
        const DialogSpec* def = spec_of_command(w.command);
        ASSERT_NE(def, nullptr) << w.word;
        if (dataset_available(def->id))
            runner.expect("CSelMapRoot", [](QDialog& d) { click(d, "button2"); });
        else
            expect_not_implemented(runner);
        chooser.run_argument(QString::fromLatin1(w.word.data(), static_cast<qsizetype>(w.word.size())));
        EXPECT_TRUE(runner.done()) << w.word;
    }
    EXPECT_EQ(runner.seen.size(), static_cast<qsizetype>(command_words().size()));
}

TEST_F(ChooserTest, ContextMenuOpensTheVersionDialog) {
    CGrivletDlg chooser(runner);
    std::unique_ptr<QMenu> menu(chooser.make_menu());
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* about = menu->actions().first();
    EXPECT_EQ(about->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(grivlet) (&A)..."));
    runner.expect("CAboutDlg", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
        EXPECT_EQ(label_text(d, "version"), QStringLiteral("グリヴレット Ver 10.4.0"));
        screenshot(d, "about");
        click(d, "button1");
    });
    about->trigger();
    EXPECT_EQ(runner.seen, QStringList{"CAboutDlg"});
}

// ヘルプ opens the manual's index found from the program's folder: beside the
// program in a build tree, under ../share/grivlet/help when installed; a
// missing manual opens nothing.
TEST_F(ChooserTest, HelpOpensTheManualFoundFromTheProgramFolder) {
    struct Case {
        const char* name;
        std::vector<const char*> pages;  // files made under the root
        const char* expected;            // path opened, relative to the root; "" = nothing
    };
    const Case cases[] = {
        {"no manual", {}, ""},
        {"manual folder without index", {"bin/help/cli.html", "share/grivlet/help/cli.html"}, ""},
        {"build tree", {"bin/help/index.html"}, "bin/help/index.html"},
        {"installed", {"share/grivlet/help/index.html"}, "share/grivlet/help/index.html"},
        {"both: the one beside the program", {"bin/help/index.html", "share/grivlet/help/index.html"},
         "bin/help/index.html"},
        {"an index that is a folder", {"share/grivlet/help/index.html/x"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
        for (const char* page : c.pages) {
            const QString path = root.filePath(page);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<html></html>");
        }
        runner.opened.clear();
        CGrivletDlg chooser(runner);
        chooser.set_program_dir(root.filePath("bin"));
        click(chooser, "button9");
        const QStringList expected =
            *c.expected ? QStringList{QDir::cleanPath(root.filePath(c.expected))} : QStringList{};
        EXPECT_EQ(runner.opened, expected);
        EXPECT_TRUE(runner.seen.isEmpty());
    }
}

// The program as built: its manual was built beside it and is what ヘルプ opens.
TEST_F(ChooserTest, HelpOpensTheBuiltManual) {
    CGrivletDlg chooser(runner);
    click(chooser, "button9");
    ASSERT_EQ(runner.opened.size(), 1);
    EXPECT_EQ(runner.opened.first(), QCoreApplication::applicationDirPath() + "/help/index.html");
    QFile index(runner.opened.first());
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_TRUE(index.readAll().contains("dataset-10000.html"));
}

TEST_F(ChooserTest, QuitAndEnterEndTheProgram) {
    {
        CGrivletApp app(runner);
        runner.expect("CGrivletDlg", [](QDialog& d) { click(d, "button2"); });
        EXPECT_EQ(app.run({"grivlet"}), 0);
        EXPECT_EQ(runner.seen, QStringList{"CGrivletDlg"});
    }
    {
        // Enter away from any button is the OK command: the chooser ends.
        CGrivletDlg chooser(runner);
        chooser.setFocus();
        QTest::keyClick(&chooser, Qt::Key_Return);
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
    }
}

}  // namespace
}  // namespace grivlet::app::test
