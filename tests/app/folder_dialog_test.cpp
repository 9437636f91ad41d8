// The input-folder dialog and its history, as the chooser runs it.
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>
#include <QDropEvent>
#include <QApplication>

#include "app/converter_view.h"
#include "app/drop_fields.h"
#include "app/grivlet_dlg.h"
#include "app/qt_text.h"
#include "app/sel_map_root.h"
#include "app_test_support.h"
#include "dialogs/folder_history.h"
#include "platform/cp932.h"
#include "platform/settings_store.h"

namespace grivlet::app::test {
namespace {

// Drives the input-folder dialog with scripted handlers and checks what reaches the stored
// history. Handlers are queued with runner.expect in the order the dialogs should open, before
// run_command(1000) starts the chain of CSelMapRoot and then Cs10000Dlg. Other tests build
// CSelMapRoot themselves, and init_dialog then fills its combo from the settings store. The tests
// that expect an empty history or a missing key need a store that no earlier test has filled.
const char* const kKey = FolderHistory::kKey;

class FolderDialogTest : public AppTest {
protected:
    // The stored history, Path1 ... Path5 ("-" for a missing value).
    static std::vector<std::string> history() {
        std::vector<std::string> out;
        const auto slots_now = FolderHistory::load(SettingsStore::user());
        // A missing slot keeps its place in the result, so a comparison checks the position of an
        // entry as well as its text.
        for (const auto& s : slots_now) out.push_back(s ? *s : "-");
        return out;
    }
    static void store_history(const std::vector<std::string>& entries) {
        SettingsStore store = SettingsStore::user();
        // entries[0] becomes Path1. Slots beyond the end of a shorter list are not touched. A
        // failed write ends only this helper, and the calling test goes on.
        for (std::size_t i = 0; i < entries.size(); ++i)
            ASSERT_TRUE(store.write(kKey, FolderHistory::value_name(i), entries[i]));
    }
    // One 1:10,000 command with the folder typed as text; the converter dialog
    // is closed at once.
    void run_with_folder(const QString& typed, std::filesystem::path* input_folder = nullptr) {
        // The typed folder must hold sheets. Without them the notice and a second CSelMapRoot
        // would come, which this script does not expect.
        runner.expect("CSelMapRoot", [typed](QDialog& d) {
            child<QComboBox>(d, "combo1064")->setEditText(typed);
            click(d, "button1");
        });
        runner.expect("Cs10000Dlg", [input_folder](QDialog& d) {
            // The model is reached only through the open dialog, so the folder is copied out here,
            // before the dialog is closed.
            if (input_folder) *input_folder = static_cast<ConverterView&>(d).model().input_folder;
            click(d, "button1084");
        });
        CGrivletDlg chooser(runner);
        chooser.run_command(1000);
    }
};

TEST_F(FolderDialogTest, EmptyHistoryThenTheFirstFolderIsPath1Only) {
    const auto folder = sample_folder("map");
    runner.expect("CSelMapRoot", [&](QDialog& d) {
        auto* combo = child<QComboBox>(d, "combo1064");
        EXPECT_EQ(combo->count(), 0);
        EXPECT_EQ(combo->currentText(), QString());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("数値地図フォルダーの指定"));
        EXPECT_EQ(label_text(d, "text1044"),
                  QStringLiteral("数値地図10000の入っているフォルダーを指定してください"));
        combo->setEditText(qpath(folder));
        click(d, "button1");
    });
    runner.expect("Cs10000Dlg", [](QDialog& d) { click(d, "button1084"); });
    CGrivletDlg chooser(runner);
    chooser.run_command(1000);
    // One accepted folder fills one slot; the other four stay missing and are not written as empty
    // values.
    EXPECT_EQ(history(), (std::vector<std::string>{folder.string(), "-", "-", "-", "-"}));
}

TEST_F(FolderDialogTest, ListIsSortedAndTheFieldStartsWithPath1) {
    store_history({"/maps/b", "/maps/D", "/maps/a", "/maps/C", "/maps/e"});
    CSelMapRoot dlg(runner);
    dlg.set_prompt(QStringLiteral("数値地図10000の入っているフォルダーを指定してください"));
    dlg.init_dialog();
    auto* combo = dlg.combo();
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    // The order ignores case. A plain byte comparison would put /maps/C and /maps/D before
    // /maps/a.
    EXPECT_EQ(items, (QStringList{"/maps/a", "/maps/b", "/maps/C", "/maps/D", "/maps/e"}));
    // The field shows the latest folder, Path1, and not the first line of the sorted list, which
    // is /maps/a.
    EXPECT_EQ(combo->currentText(), QStringLiteral("/maps/b"));
    screenshot(dlg, "folder_dialog");
}

TEST_F(FolderDialogTest, ReusedFolderSwapsWithPath1AndANewOneDropsPath5) {
    // Five folders with sheets, P..T, as the history P, Q, R, S, T.
    std::vector<std::string> names;
    for (const char* n : {"P", "Q", "R", "S", "T", "U"}) names.push_back(sample_folder(n).string());
    store_history({names[0], names[1], names[2], names[3], names[4]});

    run_with_folder(QString::fromStdString(names[2]));  // R again
    // R changes places with P, giving R Q P S T. Moving R to the front and shifting the rest would
    // give R P Q S T instead.
    EXPECT_EQ(history(), (std::vector<std::string>{names[2], names[1], names[0], names[3], names[4]}));

    // Puts back P Q R S T, since the run above has changed the order. The last case below does
    // build on the result of this one.
    store_history({names[0], names[1], names[2], names[3], names[4]});
    run_with_folder(QString::fromStdString(names[5]));  // a new U
    // A folder not yet in the history shifts the others down by one: U P Q R S, and T is lost.
    EXPECT_EQ(history(), (std::vector<std::string>{names[5], names[0], names[1], names[2], names[3]}));

    // Path1 used again: nothing moves.
    run_with_folder(QString::fromStdString(names[5]));
    EXPECT_EQ(history(), (std::vector<std::string>{names[5], names[0], names[1], names[2], names[3]}));
}

TEST_F(FolderDialogTest, TrailingSeparatorIsDroppedForTheScanAndRecordedAsTyped) {
    const auto folder = sample_folder("map");
    std::filesystem::path input;
    run_with_folder(qpath(folder) + "/", &input);
    // The comparison notices a leftover separator, because a path ending in one has an extra empty
    // last element.
    EXPECT_EQ(input, folder);
    EXPECT_EQ(history()[0], folder.string() + "/");
    // Only one separator is dropped.
    std::filesystem::path input2;
    run_with_folder(qpath(folder) + "//", &input2);
    // Compared as text on purpose: path equality treats "map//" and "map/" as the same and would
    // not show how many separators were dropped.
    EXPECT_EQ(input2.string(), folder.string() + "/");
}

TEST_F(FolderDialogTest, FolderWithoutSheetsAsksAgainAndCancelLeavesTheHistory) {
    const auto empty = work() / "empty";
    std::filesystem::create_directories(empty);
    runner.expect("CSelMapRoot", [&](QDialog& d) {
        child<QComboBox>(d, "combo1064")->setEditText(qpath(empty));
        click(d, "button1");
    });
    // The data set's own notice.
    runner.expect("MessageBox", [](QDialog& d) { d.accept(); });
    runner.expect("CSelMapRoot", [&](QDialog& d) {
        // No Path1: the field keeps what was typed.
        EXPECT_EQ(child<QComboBox>(d, "combo1064")->currentText(), qpath(empty));
        click(d, "button2");
    });
    CGrivletDlg chooser(runner);
    chooser.run_command(1000);
    // Neither the refused folder nor the cancel writes anything, so not even the key comes into
    // being.
    EXPECT_FALSE(SettingsStore::user().key_exists(kKey));
}

TEST_F(FolderDialogTest, BrowseSetsTheFieldAndCancelKeepsIt) {
    CSelMapRoot dlg(runner);
    dlg.init_dialog();
    dlg.combo()->setEditText("/typed");
    // One answer for each press of button1009, queued before the clicks. The second press is the
    // cancelled one.
    runner.folders << "/chosen/folder" << "";
    click(dlg, "button1009");
    EXPECT_EQ(dlg.combo()->currentText(), QStringLiteral("/chosen/folder"));
    click(dlg, "button1009");
    EXPECT_EQ(dlg.combo()->currentText(), QStringLiteral("/chosen/folder"));
    ASSERT_EQ(runner.browse_calls.size(), 2u);
    EXPECT_EQ(runner.browse_calls[0].title,
              QStringLiteral("数値地図が入っているフォルダーを選択してください。"));
}

// Sends a drop of the given local paths to a widget.
void drop_on(QWidget* target, const QStringList& paths) {
    // The events only point to this object. It can live on the stack because sendEvent returns
    // after the widget has handled the event.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A real drag delivers no drop to a widget that refuses the enter event. sendEvent skips that
    // rule, so acceptance is checked here.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST_F(FolderDialogTest, DroppedFileGivesItsFolderAndADroppedFolderStaysWhole) {
    const auto sheet = work() / "map" / "sheet";
    std::filesystem::create_directories(sheet);
    grivlet::test::write_file(sheet / "a.txt", "x");
    const QString folder = qpath(sheet);

    CDropCombo combo;
    CDropEdit edit;
    // Both field classes must give the same results. The casts are needed because the braced list
    // has to have a single element type.
    for (QWidget* field : {static_cast<QWidget*>(&combo), static_cast<QWidget*>(&edit)}) {
        auto text = [&] { return field == &combo ? combo.currentText() : edit.text(); };
        drop_on(field, {folder + "/a.txt"});
        // A dropped file leaves its folder with a trailing separator, while a dropped folder comes
        // without one. Each drop replaces the earlier text.
        EXPECT_EQ(text(), folder + "/");
        drop_on(field, {folder});
        EXPECT_EQ(text(), folder);
        // Only the first item counts.
        drop_on(field, {folder + "/a.txt", qpath(work())});
        EXPECT_EQ(text(), folder + "/");
    }
}

TEST_F(FolderDialogTest, JapaneseFolderNamesAreStoredAsProgramTextAndShownAgain) {
    const auto folder = sample_folder("地図フォルダ");
    run_with_folder(qpath(folder));
    // The store holds CP932 bytes, so the UTF-8 path must be converted before the comparison; for
    // this name the two differ.
    EXPECT_EQ(history()[0], utf8_to_cp932(folder.string()));
    CSelMapRoot dlg(runner);
    dlg.init_dialog();
    EXPECT_EQ(dlg.combo()->currentText(), qpath(folder));
}

}  // namespace
}  // namespace grivlet::app::test
