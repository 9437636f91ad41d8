// The command line: the first argument, lower-cased, names a data set whose
// command runs before (and instead of) the chooser.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTreeWidget>

#include "app/commands.h"
#include "app/converter_view.h"
#include "app/grivlet_dlg.h"
#include "app_test_support.h"
#include "dialogs/dataset_registry.h"

namespace grivlet::app::test {
namespace {

// An argument that matches no word gives 0. Pairs such as "10m" (1009) and "10mv" (1086) would
// expose a match on the prefix alone.
TEST(CommandWords, MatchInOrderIgnoringAsciiCase) {
    struct Case {
        const char* argument;
        int command;
    };
    const Case cases[] = {
        {"10000", 1000}, {"10m", 1009},     {"10mv", 1086},    {"110", 1007},     {"1km", 1005},
        {"200000", 1002}, {"2500", 1008},   {"2500a", 1011},   {"25000", 1001},   {"25000a", 1010},
        {"250m", 1004},  {"50m", 1003},     {"dm", 1085},      {"jmc", 1006},     {"500", 1013},
        {"25000x", 1014}, {"5000tx", 1016}, {"25000tx", 1015},
        // Capitals are lowered first.
        {"DM", 1085}, {"2500A", 1011}, {"JMC", 1006}, {"10MV", 1086}, {"25000TX", 1015},
        // Exact equality only.
        {"5m", 0}, {"25000b", 0}, {"", 0}, {"dm ", 0}, {" dm", 0}, {"10000x", 0},
        // Full-width letters are not ASCII capitals.
        {"ＤＭ", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command_for_argument(c.argument), c.command) << c.argument;
    // The first 18 rows above are the lower-case words, one for each entry, so a word added to the
    // table fails here until it gets a row.
    EXPECT_EQ(command_words().size(), 18u);
}

using CommandLineTest = AppTest;

// The prompt the input-folder dialog shows, then cancels it.
ScriptedRunner::Handler expect_prompt(const char* prompt) {
    // The handler runs later, inside the runner, and keeps only the pointer; the prompt must
    // outlive it, as string literals do.
    return [prompt](QDialog& d) {
        EXPECT_EQ(label_text(d, "text1044"), QString::fromUtf8(prompt));
        click(d, "button2");
    };
}

// The refused word still ends with exit code 0, once the message box has been answered.
TEST_F(CommandLineTest, UnknownWordShowsTheMessageAndNeverTheChooser) {
    runner.expect("MessageBox", [](QDialog& d) {
        auto& box = static_cast<QMessageBox&>(d);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("グリヴレット"));
        EXPECT_EQ(box.text(), QStringLiteral("コマンドパラメータが正しくありません."));
        box.button(QMessageBox::Ok)->click();
    });
    CGrivletApp app(runner);
    EXPECT_EQ(app.run({"grivlet", "5m"}), 0);
    EXPECT_EQ(runner.seen, QStringList{"MessageBox"});
    // The runner's list holds only dialogs run through it; this also finds a chooser shown some
    // other way.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "CGrivletDlg" && w->isVisible());
}

// The runner is shared by all rows, so its list of seen dialogs is emptied for each one.
// Cancelling gives exit code 0.
TEST_F(CommandLineTest, CapitalWordsRunTheirCommandsAndCancelEndsTheProgram) {
    struct Case {
        const char* argument;
        const char* id;
        const char* prompt;
    };
    const Case cases[] = {
        {"DM", "dm", "ディジタルマッピングデータの入っているフォルダーを指定してください"},
        {"2500A", "2500a", "数値地図2500（空間データ基盤）地理情報標準対応の入っているフォルダーを指定してください"},
        {"25000", "25000", "数値地図25000（海岸線・行政界）（平成12年版以前の刊行）の\n入っているフォルダーを指定してください"},
    };
    for (const Case& c : cases) {
        runner.seen.clear();
        // A data set not converted yet says so instead of asking for a folder.
        const bool built = dataset_available(c.id);
        // Either branch queues exactly one dialog, so the check below holds whether or not the
        // converter is available. For "DM" that is CSelMapRoot with its prompt, or else CStartDlg
        // with the notice.
        if (built) {
            runner.expect("CSelMapRoot", expect_prompt(c.prompt));
        } else {
            runner.expect("CStartDlg", [](QDialog& d) {
                EXPECT_EQ(label_text(d, "text1044"), QStringLiteral("この形式の変換はまだ実装されていません。"));
                click(d, "button1");
            });
        }
        CGrivletApp app(runner);
        EXPECT_EQ(app.run({"grivlet", c.argument}), 0);
        // Only that dialog ran: no chooser before or after it.
        EXPECT_EQ(runner.seen, QStringList{built ? "CSelMapRoot" : "CStartDlg"}) << c.argument;
    }
}

// Only one dialog is scripted: if "2500" were run as well, its dialog would find the script empty
// and fail the test.
TEST_F(CommandLineTest, OnlyTheFirstArgumentCounts) {
    runner.expect("CSelMapRoot", expect_prompt("JMCマップ（日本）の入っているフォルダーを指定してください"));
    CGrivletApp app(runner);
    EXPECT_EQ(app.run({"grivlet", "jmc", "2500"}), 0);
    EXPECT_EQ(runner.seen, QStringList{"CSelMapRoot"});
}

// Drives a command past the folder dialog: the path typed into the combo box leads to the
// converter's window, whose list is filled from the copied sheets.
TEST_F(CommandLineTest, WordRunsTheWholeCommandThenEnds) {
    const auto folder = sample_folder("maps");
    runner.expect("CSelMapRoot", [&](QDialog& d) {
        child<QComboBox>(d, "combo1064")->setEditText(qpath(folder));
        click(d, "button1");
    });
    runner.expect("Cs10000Dlg", [](QDialog& d) {
        auto& view = static_cast<ConverterView&>(d);
        EXPECT_EQ(view.windowTitle(), QStringLiteral("数値地図10000(総合)"));
        // The count depends on the sample sheets; adding or removing some there can change it.
        EXPECT_EQ(view.data_list()->topLevelItemCount(), 3);
        click(d, "button1084");
    });
    CGrivletApp app(runner);
    EXPECT_EQ(app.run({"grivlet", "10000"}), 0);
    // Two entries in this order also show that closing the converter brings back neither the
    // folder dialog nor the chooser.
    EXPECT_EQ(runner.seen, (QStringList{"CSelMapRoot", "Cs10000Dlg"}));
}

}  // namespace
}  // namespace grivlet::app::test
