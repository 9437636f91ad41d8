// The desktop program as a desktop user meets it: the error log always on
// screen, an output folder that takes no files named, list columns as wide as
// their texts, Qt's own texts in Japanese, window frames, and dialogs that fit
// a 1280 x 720 screen.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>
#include <fstream>

#include "app/converter_view.h"
#include "app/grivlet_dlg.h"
#include "app/log_window.h"
#include "app/qt_host.h"
#include "app/qt_text.h"
#include "app/qt_translations.h"
#include "app/sel_map_root.h"
#include "app/work_job_view.h"
#include "app_test_support.h"
#include "dialogs/catalogue.h"
#include "dialogs/converter_dialog.h"
#include "platform/cp932.h"
#include "platform/settings_store.h"
#include "support/unreadable.h"

namespace grivlet::app::test {
namespace {

namespace fs = std::filesystem;

// Adds to the common fixture a model filled from sample files on disk, so that list widths and
// conversions are tried with real texts; the host is shared by the models and views of a test.
class DesktopTest : public AppTest {
protected:
    // A scanned and initialised model over a copy of a sample data set.
    std::unique_ptr<ConverterDialog> sample_model(const std::string& id) {
        // Works on a copy, so nothing a test does can change the samples. The id is part of the
        // folder name, which lets one test prepare several data sets side by side.
        const fs::path input = work() / ("in" + id);
        fs::copy(grivlet::test::source_dir() / "samples" / id, input, fs::copy_options::recursive);
        auto model = make_dialog(id, host);
        EXPECT_TRUE(model->scan_folder(input));
        model->input_folder = input;
        model->initialise();
        return model;
    }
    QtHost host{runner};
};

// The widest text of a column (heading included) as the list draws it.
int widest_text(QTreeWidget* list, int column) {
    const QFontMetrics fm(list->font());
    // Starts from the heading, measured in the header's own font, so a list with no rows still
    // gives a width. Cell margins are not included: the result is a lower bound for the column.
    int widest = QFontMetrics(list->header()->font()).horizontalAdvance(list->headerItem()->text(column));
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        widest = std::max(widest, fm.horizontalAdvance(list->topLevelItem(r)->text(column)));
    return widest;
}

// Searches from the right because the final column may be a hidden one. Returns -1 if every column
// is hidden.
int last_visible_column(QTreeWidget* list) {
    for (int c = list->columnCount() - 1; c >= 0; --c)
        if (!list->isColumnHidden(c)) return c;
    return -1;
}

TEST_F(DesktopTest, TheProgramShowsTheLogItselfWhenTheDesktopCannotOpenIt) {
    const fs::path log = work() / "出力" / "errorlog.txt";
    fs::create_directories(log.parent_path());
    {
        // The inner block closes the stream, so the whole text is on disk before open_log() is
        // called. Binary mode keeps the \r\n as written; the window is expected to show plain \n.
        std::ofstream out(log, std::ios::binary);
        out << J("入力ファイル /データ/a.dat が開けません。\r\n") << J("/データ/b.dat のレコード数が足りません。\r\n");
    }
    // The desktop opens it: nothing of the program's own.
    host.open_log(log);
    EXPECT_EQ(runner.opened, QStringList{qpath(log)});
    EXPECT_TRUE(runner.seen.isEmpty());

    // From here on the desktop refuses to open anything, which is the case where the program has
    // to show the log itself.
    runner.open_succeeds = false;
    runner.expect("CLogWindow", [&](QDialog& d) {
        auto& window = static_cast<CLogWindow&>(d);
        EXPECT_EQ(window.shown_text(), QStringLiteral("入力ファイル /データ/a.dat が開けません。\n"
                                                      "/データ/b.dat のレコード数が足りません。\n"));
        EXPECT_EQ(window.shown_path(), qpath(log));
        EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("errorlog.txt")));
        screenshot(window, "log_window");
        click(d, "openFolder");
        // The runner records a request even when opening fails, so the last entry is the folder,
        // after the log file itself.
        EXPECT_EQ(runner.opened.last(), qpath(log.parent_path()));
        click(d, "button1");
    });
    host.open_log(log);
    EXPECT_EQ(runner.seen, QStringList{"CLogWindow"});
}

TEST_F(DesktopTest, AnOutputFolderThatTakesNoFilesIsNamedAndNotRemembered) {
    auto model = sample_model("10000");
    // Sheets must be chosen, or the conversion would be refused for that reason before the folder
    // mattered.
    model->add_all();
    const fs::path out = work() / "読み取り専用";
    fs::create_directory(out);
    // Everyone may list and enter the folder but nobody may write, so it exists and can be read,
    // and only creating files in it fails.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    ConverterView view(*model, runner, host);
    view.output_edit()->setText(qpath(out));
    runner.expect("MessageBox", [&](QDialog& d) {
        EXPECT_EQ(static_cast<QMessageBox&>(d).text(),
                  QStringLiteral("出力フォルダー ") + qpath(out) +
                      QStringLiteral(" に書き込めません。\n別なフォルダーを選択して下さい。"));
        d.accept();
    });
    {
        // Permission bits do not hold back a privileged user, so the click runs without those
        // rights. The inner block limits this to the click.
        grivlet::test::AsUnprivileged unprivileged;
        click(view, "button1");
    }
    EXPECT_EQ(runner.seen, QStringList{"MessageBox"});  // no progress, no completion notice
    // A refused folder must not be stored as the output path, or it would be offered again next
    // time.
    EXPECT_FALSE(SettingsStore::user()
                     .read(J("Software\\Halvorn\\Plotmere\\S10000\\Parameters"), "OutputPath")
                     .has_value());
    // Finding out that the folder takes no files must leave nothing behind in it.
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_TRUE(view.findChild<QPushButton*>("button1")->isEnabled());
}

// Columns are at least as wide as their longest text (and their described
// width); the last visible one takes the room a wider dialog gives.
TEST_F(DesktopTest, ListColumnsShowTheirWholeTextsAndTheLastTakesTheRoomLeft) {
    for (const std::string id : {"10000", "10m", "50m", "jmc"}) {
        SCOPED_TRACE(id);
        auto model = sample_model(id);
        ConverterView view(*model, runner, host);
        view.show();
        // Lets the pending layout work finish, so that the widths read below are the ones on
        // screen.
        QApplication::processEvents();
        QTreeWidget* data = view.data_list();
        if (id == "50m") {  // the 50 m dialog shows trees, not lists
            EXPECT_EQ(data->columnCount(), 1);
            continue;
        }
        ASSERT_GT(data->topLevelItemCount(), 0);
        // Moves one sheet across so that the target list has a row to measure too, not only its
        // headings.
        model->add({0});
        const auto& columns = model->def().columns;
        for (QTreeWidget* list : {data, view.target_list()}) {
            for (int c = 0; c < list->columnCount(); ++c) {
                // A hidden column has width 0 and would fail both comparisons, though its text is
                // never seen.
                if (list->isColumnHidden(c)) continue;
                EXPECT_GE(list->columnWidth(c), widest_text(list, c)) << c;
                EXPECT_GE(list->columnWidth(c), columns[static_cast<std::size_t>(c)].width) << c;
            }
        }
        if (id == "10m") screenshot(view, "dialog_10m");
        const int last = last_visible_column(data);
        const int list_width = data->width();
        const int last_width = data->columnWidth(last);
        view.resize(view.width() + 300, view.height() + 100);
        QApplication::processEvents();
        EXPECT_GT(data->width(), list_width);
        EXPECT_GT(data->columnWidth(last), last_width);
        // Growth alone does not show that the room is used up. The visible widths together must
        // reach the viewport's width, which leaves no empty strip at the right.
        int used = 0;
        for (int c = 0; c < data->columnCount(); ++c)
            if (!data->isColumnHidden(c)) used += data->columnWidth(c);
        EXPECT_GE(used, data->viewport()->width());
    }
}

TEST_F(DesktopTest, QtsOwnTextsAreJapaneseAndTheProgramsOwnUnchanged) {
    // The translator acts on the whole application, so it is removed and deleted at the end to
    // keep later tests in the same process unaffected.
    QTranslator* translator = install_qt_translations();
    ASSERT_NE(translator, nullptr) << "Qt's Japanese translations (qt6-translations-l10n) are not installed";
    // Created after the translator is installed, since the standard buttons take their texts when
    // they are made.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    EXPECT_NE(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("Open"));
    CGrivletDlg chooser(runner);
    EXPECT_EQ(chooser.button(2)->text(), QStringLiteral("終　了"));
    EXPECT_EQ(chooser.button(1000)->text(), QStringLiteral("数値地図10000(総合)"));
    CSelMapRoot select(runner);
    // The program's caption is in half-width kana, whereas Qt's own Cancel above is キャンセル in full
    // width, so a caption replaced by Qt's translation would show here.
    EXPECT_EQ(child<QPushButton>(select, "button2")->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST_F(DesktopTest, TheProgressWindowHasATitleAloneAndTheChooserAndFolderDialogAFixedSize) {
    host.progress_open();
    CWorkJobView* progress = host.progress_window();
    ASSERT_NE(progress, nullptr);
    // Checks the flags asked of the widget and those of its native window. windowHandle() is null
    // until that window exists, so progress_open() has to come first.
    for (const Qt::WindowFlags flags : {progress->windowFlags(), progress->windowHandle()->flags()}) {
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        // Without this hint Qt adds its default title bar buttons, so asking for the title alone
        // would not be enough.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    }
    host.progress_close();

    CGrivletDlg chooser(runner);
    chooser.show();
    QApplication::processEvents();
    // Equal minimum and maximum sizes are what makes a Qt window impossible to resize.
    EXPECT_EQ(chooser.minimumSize(), chooser.maximumSize());
    CSelMapRoot select(runner);
    select.set_prompt(u8(find_dialog_spec("25000")->prompt));  // the prompt of two lines
    select.init_dialog();
    select.show();
    QApplication::processEvents();
    EXPECT_EQ(select.minimumSize(), select.maximumSize());
}

// A 1280 x 720 screen less a caption bar and a panel: every converter dialog
// fits, its lists giving up their height first.
TEST_F(DesktopTest, EveryConverterDialogFitsA1280By720Screen) {
    for (const DialogSpec& def : dialog_catalogue()) {
        SCOPED_TRACE(def.id);
        auto model = make_dialog(def.id, host);
        ConverterView view(*model, runner, host);
        // The smallest size the layout allows, with the lists already squeezed. The height limit
        // is 720 - 80 = 640, the 80 being left for the caption bar and panel.
        const QSize least = view.minimumSizeHint();
        EXPECT_LE(least.width(), 1280);
        EXPECT_LE(least.height(), 720 - 80);
        // Shrinks the dialog to that least size before showing it, so the list height below is
        // measured in the tightest case.
        view.resize(least);
        view.show();
        QApplication::processEvents();
        // The lists still show a few rows.
        EXPECT_GE(view.data_list()->height(), 80);
        view.hide();
    }
}

}  // namespace
}  // namespace grivlet::app::test
