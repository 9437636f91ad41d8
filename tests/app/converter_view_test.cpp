// The generic converter-dialog view over the dialog models.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <memory>

#include "app/converter_view.h"
#include "app/drop_fields.h"
#include "app/qt_host.h"
#include "app/qt_text.h"
#include "app_test_support.h"
#include "dialogs/catalogue.h"
#include "dialogs/converter_dialog.h"
#include "job/run_frame.h"
#include "platform/cp932.h"

namespace grivlet::app::test {
namespace {

// A data set with fixed rows; its run is the test's.
class FakeDataSet : public DataSet {
public:
    // Also decides whether the scan succeeds: with no rows, scan_folder() reports failure, so a
    // test that needs a scanned model must fill this first.
    std::vector<SheetRow> rows;
    // A test sets this to a lambda that captures its locals by reference, so those locals must
    // still be alive at each click that starts a run.
    std::function<bool(const ConvertRequest&, Host&)> on_run;

    bool scan_folder(const std::filesystem::path&, Host&) override { return !rows.empty(); }
    std::vector<SheetRow> sheet_rows() const override { return rows; }
    // The same answer for every request, whichever sheets it holds, so the choice of sheets makes
    // no difference to the zone in these tests.
    int zone_code(const ConvertRequest&) const override { return 9; }
    bool run(const ConvertRequest& request, Host& host) override {
        // An unset on_run counts as a run that succeeded; calling an empty std::function would
        // throw std::bad_function_call.
        return on_run ? on_run(request, host) : true;
    }
};

// One cell per argument, in the order of the dialog's columns. The number of cells is not checked
// here, so each test has to match its own dialog.
SheetRow row(std::initializer_list<const char*> cells) {
    SheetRow r;
    for (const char* c : cells) r.cells.push_back(J(c));
    return r;
}

class ConverterViewTest : public AppTest {
protected:
    // A 1:10,000 dialog model over three fake sheets, scanned and initialised.
    std::unique_ptr<ConverterDialog> model_10000(FakeDataSet** fake_out = nullptr) {
        auto fake = std::make_unique<FakeDataSet>();
        // Listed out of number order on purpose of the sorting checks: the table begins with
        // 0901201, while a list sorted by its first column begins with 0901101, then 0901102, then
        // 0901201.
        fake->rows = {row({"0901201", "名古屋", "-39000 , -8000  -36000 , -4000", "000002"}),
                      row({"0901101", "豊田", "-36000 , -8000  -33000 , -4000", "000000"}),
                      row({"0901102", "岡崎", "-36000 , -4000  -33000 , 0", "000001"})};
        // Read before std::move empties fake. The caller only borrows the pointer, as ownership
        // goes into make_dialog(), and must not use it once the model is gone.
        if (fake_out) *fake_out = fake.get();
        auto model = make_dialog("10000", host, std::move(fake));
        // The path is not looked at by the fake; the scan succeeds because rows is filled. EXPECT
        // is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(model->scan_folder(work()));
        model->input_folder = work();
        model->initialise();
        return model;
    }
    // Shared by the models and views of a test. As a fixture member it outlives them, since they
    // are locals of the test body.
    QtHost host{runner};
};

// Every dialog of the catalogue renders from its row.
TEST_F(ConverterViewTest, RendersEveryCatalogueDialog) {
    for (const DialogSpec& def : dialog_catalogue()) {
        // Adds the dialog's class name to any failure below, as the same expectations run once for
        // each catalogue row.
        SCOPED_TRACE(def.class_name);
        auto model = make_dialog(def.id, host);
        ASSERT_NE(model, nullptr);
        // Declared after the model it draws, so that on each pass the view is destroyed first. The
        // test calls neither scan_folder() nor initialise(): what is checked below is the state a
        // new dialog starts in.
        ConverterView view(*model, runner, host);
        EXPECT_EQ(view.objectName().toStdString(), def.class_name);
        EXPECT_EQ(view.windowTitle(), u8(def.caption));

        // Both lists get the catalogue's columns; a width-0 column is hidden.
        // The 50 m dialog has two trees of labels instead.
        for (QTreeWidget* list : {view.data_list(), view.target_list()}) {
            if (def.tree_views) {
                EXPECT_TRUE(list->isHeaderHidden());
                EXPECT_EQ(list->columnCount(), 1);
                // With trees the selection is single whatever single_target says, which is why
                // that flag is consulted only after the continue.
                EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
                continue;
            }
            // An ASSERT, because the loop below indexes def.columns by the list's own column count
            // and would read past the end if the list had more.
            ASSERT_EQ(list->columnCount(), static_cast<int>(def.columns.size()));
            for (int c = 0; c < list->columnCount(); ++c) {
                const ColumnSpec& col = def.columns[static_cast<std::size_t>(c)];
                EXPECT_EQ(list->headerItem()->text(c), u8(col.heading));
                // Qt reports width 0 for a hidden column, so a width comparison could not tell a
                // hidden column from one that is merely shown with no width; the hidden state is
                // asked for directly.
                if (col.width == 0) {
                    EXPECT_TRUE(list->isColumnHidden(c));
                } else {
                    EXPECT_EQ(list->columnWidth(c), col.width);
                }
            }
            EXPECT_EQ(list->selectionMode(), def.single_target ? QAbstractItemView::SingleSelection
                                                               : QAbstractItemView::ExtendedSelection);
        }
        // With nothing moved to the target list the label already reads 0; it is not blank.
        EXPECT_EQ(view.count_label()->text(), QStringLiteral("0"));
        // The digital mapping data dialog shows its items in list 1088.
        EXPECT_EQ(view.item_list() != nullptr, def.item_list);

        // Layers: a check box where the layer has one, a name edit where it has a name.
        const auto& layers = model->layers();
        // The view's check boxes and edits use the model's layer index. A layer without one gives
        // null at its index and does not shift the ones after it.
        for (int i = 0; i < static_cast<int>(layers.size()); ++i) {
            const LayerState& l = layers[static_cast<std::size_t>(i)];
            EXPECT_EQ(view.layer_check(i) != nullptr, l.has_check) << i;
            if (view.layer_check(i)) {
                EXPECT_EQ(view.layer_check(i)->text(), qs(l.caption));
                EXPECT_TRUE(view.layer_check(i)->isChecked());
            }
            EXPECT_EQ(view.layer_edit(i) != nullptr, l.has_name) << i;
            if (view.layer_edit(i)) {
                EXPECT_EQ(view.layer_edit(i)->text(), qs(l.name));
            }
        }

        // Buttons the catalogue lists, enabled as it says.
        auto b = [&](int id) { return view.findChild<QPushButton*>(QStringLiteral("button%1").arg(id)); };
        // Comparing presence with the flag works in both directions: a missing button fails, and
        // so does one the catalogue does not ask for.
        EXPECT_EQ(b(2) != nullptr, def.select_buttons);
        EXPECT_EQ(b(3) != nullptr, def.select_buttons);
        if (def.select_buttons) {
            EXPECT_EQ(b(2)->text(), QStringLiteral("全選択"));
            EXPECT_EQ(b(3)->text(), QStringLiteral("全解除"));
        }
        EXPECT_EQ(b(1055) != nullptr, def.add_all);
        EXPECT_EQ(b(1056) != nullptr, def.add_all);
        for (const ButtonSpec& extra : def.buttons) {
            // Stops the test here, since the next two lines dereference the button.
            ASSERT_NE(b(extra.id), nullptr) << extra.id;
            EXPECT_EQ(b(extra.id)->text(), u8(extra.caption));
            EXPECT_EQ(b(extra.id)->isEnabled(), extra.enabled) << extra.id;
        }
        // These buttons hang on no catalogue flag: every dialog must have them, with the same
        // captions.
        EXPECT_EQ(b(1)->text(), QStringLiteral("変換"));
        EXPECT_TRUE(b(1)->isDefault());
        EXPECT_EQ(b(1084)->text(), QStringLiteral("閉じる"));
        EXPECT_EQ(b(1009)->text(), QStringLiteral("参照"));

        // Option groups start on their defaults; the projection radios on the dialog's.
        for (std::size_t g = 0; g < def.options.size(); ++g) {
            const OptionSpec& o = def.options[g];
            if (o.kind == OptionKind::kRadio) {
                for (std::size_t c = 0; c < o.choices.size(); ++c) {
                    auto* radio = view.findChild<QRadioButton*>(
                        QStringLiteral("radio%1").arg(o.choices[c].control_id));
                    ASSERT_NE(radio, nullptr) << o.choices[c].control_id;
                    EXPECT_EQ(radio->text(), u8(o.choices[c].caption));
                    // default_value is a position within choices, not a control number. With 1,
                    // the second radio must be on and the others off; a negative value would mean
                    // that none is on.
                    EXPECT_EQ(radio->isChecked(), static_cast<int>(c) == o.default_value);
                }
            } else if (o.kind == OptionKind::kCombo) {
                // A combo box is one control for the whole option, so it is found by the option's
                // own number, where each radio above has the number of its choice.
                auto* combo = view.findChild<QComboBox*>(QStringLiteral("combo%1").arg(o.control_id));
                ASSERT_NE(combo, nullptr);
                EXPECT_EQ(combo->count(), static_cast<int>(o.choices.size()));
                EXPECT_EQ(combo->currentIndex(), o.default_value);
            }
        }
        auto* on = view.findChild<QRadioButton*>("radio1104");
        auto* off = view.findChild<QRadioButton*>("radio1105");
        EXPECT_EQ(on->text(), QStringLiteral("出力する"));
        EXPECT_EQ(off->text(), QStringLiteral("出力しない"));
        // A default_projection of 0 means 出力する is on, 1 means 出力しない is on. Each radio is compared
        // separately, so both being on fails too.
        EXPECT_EQ(on->isChecked(), def.default_projection == 0);
        EXPECT_EQ(off->isChecked(), def.default_projection == 1);

        // The output folder takes a dropped folder only where the catalogue says.
        EXPECT_EQ(qobject_cast<CDropEdit*>(view.output_edit()) != nullptr, def.drop_edit);
        // A plain QLineEdit accepts drops by default, so a dialog without the drop edit must have
        // them switched off; checking the class alone would not show that.
        EXPECT_EQ(view.output_edit()->acceptDrops(), def.drop_edit);
    }
}

// 1066 acts in every dialog that has it: the text searches and the 10 m land
// use's pick list 市区町村選択. The volcano dialog, which converts one sheet,
// selects one row at a time.
TEST_F(ConverterViewTest, ButtonsThatActAndListsThatSelectOneRowWhereOneIsMeant) {
    // Answers with a bool because the model and view it builds end with the call, and the button
    // with them. A missing button gives false, the same as a disabled one.
    auto button_1066 = [&](const std::string& id) {
        auto model = make_dialog(id, host);
        ConverterView view(*model, runner, host);
        auto* b = view.findChild<QPushButton*>(QStringLiteral("button1066"));
        return b && b->isEnabled();
    };
    EXPECT_TRUE(button_1066("10m"));
    EXPECT_TRUE(button_1066("2500"));
    EXPECT_TRUE(button_1066("25000tx"));

    auto model = make_dialog("10mv", host);
    ConverterView view(*model, runner, host);
    EXPECT_EQ(view.data_list()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(view.target_list()->selectionMode(), QAbstractItemView::SingleSelection);
}

// Moves three sheets by the selection button, by double click and by the two move-all buttons.
// After each step the label must equal the rows in the target list, and the two lists together
// must still hold all three.
TEST_F(ConverterViewTest, MovesSheetsBetweenTheListsAndCountsThem) {
    auto model = model_10000();
    ConverterView view(*model, runner, host);
    QTreeWidget* data = view.data_list();
    QTreeWidget* target = view.target_list();
    // Sorted by the first column; the hidden column carries the table position.
    ASSERT_EQ(data->topLevelItemCount(), 3);
    EXPECT_EQ(data->topLevelItem(0)->text(0), QStringLiteral("0901101"));
    EXPECT_EQ(data->topLevelItem(0)->text(1), QStringLiteral("豊田"));
    EXPECT_EQ(data->topLevelItem(2)->text(0), QStringLiteral("0901201"));

    // Selects two rows that are not neighbours, which works only because this dialog's list allows
    // extended selection; in a single-selection list the second call would drop the first.
    data->topLevelItem(0)->setSelected(true);
    data->topLevelItem(2)->setSelected(true);
    click(view, "button1053");
    ASSERT_EQ(target->topLevelItemCount(), 2);
    EXPECT_EQ(target->topLevelItem(0)->text(0), QStringLiteral("0901101"));
    EXPECT_EQ(target->topLevelItem(1)->text(0), QStringLiteral("0901201"));
    // Only 0901102, the row left unselected, remains.
    EXPECT_EQ(data->topLevelItemCount(), 1);
    EXPECT_EQ(view.count_label()->text(), QStringLiteral("2"));

    // A double click on the target list sends the row back to its sorted place.
    emit target->itemDoubleClicked(target->topLevelItem(1), 0);
    EXPECT_EQ(view.count_label()->text(), QStringLiteral("1"));
    ASSERT_EQ(data->topLevelItemCount(), 2);
    // The data list held 0901102 alone, so the returned 0901201 belongs after it, at index 1;
    // 0901101 stays in the target list.
    EXPECT_EQ(data->topLevelItem(1)->text(0), QStringLiteral("0901201"));

    // Takes the rows that are left without any selection: the one already in the target list plus
    // two make 3.
    click(view, "button1055");
    EXPECT_EQ(view.count_label()->text(), QStringLiteral("3"));
    EXPECT_EQ(data->topLevelItemCount(), 0);
    click(view, "button1056");
    EXPECT_EQ(view.count_label()->text(), QStringLiteral("0"));
    EXPECT_EQ(target->topLevelItemCount(), 0);
}

// Escape and the close box act as command 2. In a dialog whose button 2 is 全選択 that command ticks
// the layers and the dialog stays open; where there is no such button it closes the dialog.
TEST_F(ConverterViewTest, EscapeTicksEveryLayerWhereSelectAllIsIdTwoElseCloses) {
    auto model = model_10000();
    ConverterView view(*model, runner, host);
    // Shown first, because isVisible() is false for a dialog that was never shown and the checks
    // on it would mean nothing.
    view.show();
    click(view, "button3");  // 全解除
    // Reads a box for every index without a null check, so this loop suits only a dialog in which
    // each layer has a check box.
    for (int i = 0; i < static_cast<int>(model->layers().size()); ++i)
        EXPECT_FALSE(view.layer_check(i)->isChecked());
    QTest::keyClick(&view, Qt::Key_Escape);
    for (int i = 0; i < static_cast<int>(model->layers().size()); ++i)
        EXPECT_TRUE(view.layer_check(i)->isChecked());
    EXPECT_TRUE(view.isVisible());
    // Gives the close below something to change: with every layer still on, a close that did
    // nothing would pass as well. It also shows that a click on the box reaches the model.
    view.layer_check(0)->click();  // untick one through its box
    EXPECT_FALSE(model->layers()[0].on);
    view.close();  // the close box is the same command
    EXPECT_TRUE(view.isVisible());
    EXPECT_TRUE(model->layers()[0].on);

    // The 250 m mesh dialog has no 全選択 / 全解除: Escape closes it.
    auto mesh = make_dialog("250m", host);
    ConverterView mesh_view(*mesh, runner, host);
    mesh_view.show();
    QTest::keyClick(&mesh_view, Qt::Key_Escape);
    EXPECT_FALSE(mesh_view.isVisible());
    // Rejected is also the result a QDialog starts with, so it is the visibility check above that
    // proves the dialog closed.
    EXPECT_EQ(mesh_view.result(), QDialog::Rejected);
}

// Choosing grid output, the second choice of the first option group, must disable 出力する at once,
// and going back to the shape radio must enable it again. No scan is needed for this.
TEST_F(ConverterViewTest, GridOutputDisablesTheProjectionRadios) {
    auto model = make_dialog("10m", host);
    ConverterView view(*model, runner, host);
    auto* on = view.findChild<QRadioButton*>("radio1104");
    auto* grid = view.findChild<QRadioButton*>("radio1099");
    auto* shape = view.findChild<QRadioButton*>("radio1098");
    ASSERT_TRUE(on && grid && shape);
    EXPECT_TRUE(on->isEnabled());
    grid->click();
    // The model stores the position of the choice, so the second radio of the group gives 1.
    EXPECT_EQ(model->option_values()[0], 1);
    EXPECT_FALSE(on->isEnabled());
    shape->click();
    EXPECT_TRUE(on->isEnabled());
}

// 1 km: without "zumei.csv" the 標高／平均標高 group and its radios are
// disabled and neither is chosen; a scan with the list file enables them.
TEST_F(ConverterViewTest, OneKmElevationKindFollowsTheScan) {
    // Both folders scan successfully and differ in the list file: bare has the .TEM file directly
    // inside it, while listed has zumei.csv at the top and the .TEM file under DATA/1KM.
    const auto bare = work() / "bare";
    const auto listed = work() / "listed";
    std::filesystem::create_directories(bare);
    std::filesystem::create_directories(listed / "DATA" / "1KM");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the scan reads it.
    std::ofstream(bare / "5339.TEM") << "5339\r\n";
    std::ofstream(listed / "zumei.csv") << "5339,x\r\n";
    std::ofstream(listed / "DATA" / "1KM" / "5339.TEM") << "5339\r\n";
    auto model = make_dialog("1km", host);
    // Built before either scan, so the changes below have to reach existing widgets when the
    // model's state changes; drawing the right state at construction is not enough.
    ConverterView view(*model, runner, host);
    auto* group = view.findChild<QGroupBox*>("option1");
    auto* elev = view.findChild<QRadioButton*>("radio1080");
    auto* mean = view.findChild<QRadioButton*>("radio1081");
    ASSERT_TRUE(group && elev && mean);
    EXPECT_EQ(group->title(), QStringLiteral("標高／平均標高"));

    ASSERT_TRUE(model->scan_folder(bare));
    EXPECT_FALSE(group->isEnabled());
    EXPECT_FALSE(elev->isEnabled());
    EXPECT_FALSE(mean->isEnabled());
    EXPECT_FALSE(elev->isChecked());
    EXPECT_FALSE(mean->isChecked());
    QTest::mouseClick(mean, Qt::LeftButton);  // a disabled radio takes no click
    // The value -1 stands for no choice. Index 1 is the group "option1"; index 0 is the sea group.
    EXPECT_EQ(model->option_values()[1], -1);
    // The sea group stays as it was.
    EXPECT_TRUE(view.findChild<QGroupBox*>("option0")->isEnabled());

    ASSERT_TRUE(model->scan_folder(listed));
    EXPECT_TRUE(group->isEnabled());
    EXPECT_TRUE(mean->isEnabled());
    // The second scan gives the group a choice again, the first radio, without any click, so the
    // value does not stay at the -1 of the first scan.
    EXPECT_TRUE(elev->isChecked());
    QTest::mouseClick(mean, Qt::LeftButton);
    EXPECT_EQ(model->option_values()[1], 1);
    EXPECT_TRUE(mean->isChecked());
}

TEST_F(ConverterViewTest, NamesAndFolderGoIntoTheModelAsPathText) {
    auto model = model_10000();
    ConverterView view(*model, runner, host);
    QLineEdit* name = view.layer_edit(2);
    ASSERT_NE(name, nullptr);
    name->clear();
    // Sends real key events, one per letter, so the model has to follow each edit and end with the
    // whole name.
    QTest::keyClicks(name, "douro");
    EXPECT_EQ(model->layers()[2].name, "douro");
    // setText() emits textChanged but not textEdited. The folder must therefore reach the model on
    // any change of the text, as when the browse button fills it in.
    view.output_edit()->setText(QStringLiteral("/出力/先"));
    EXPECT_EQ(model->output_folder, "/出力/先");
    // A name outside CP932 (as pasted into the edit) is kept as typed.
    name->setText(QStringLiteral("naïve 😀"));
    // Emitted by hand because setText() does not emit textEdited, the signal a user's typing or
    // pasting would give.
    emit name->textEdited(name->text());
    EXPECT_EQ(model->layers()[2].name, "naïve 😀");
    // 参照: the chosen folder replaces the text; a cancelled browser leaves it.
    runner.folders << "/chosen" << "";
    click(view, "button1009");
    EXPECT_EQ(view.output_edit()->text(), QStringLiteral("/chosen"));
    click(view, "button1009");
    EXPECT_EQ(model->output_folder, "/chosen");
    EXPECT_EQ(runner.browse_calls.at(0).title,
              QStringLiteral("シェープファイルを格納するフォルダーを選択してください。"));
}

TEST_F(ConverterViewTest, RefusedConversionShowsTheMessageBox) {
    auto model = model_10000();
    ConverterView view(*model, runner, host);
    // Registered before the click, because the message box opens and has to be answered while
    // click() is still running. No sheet was moved to the target list, which is what the
    // conversion refuses.
    runner.expect("MessageBox", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("グリヴレット"));
        EXPECT_EQ(static_cast<QMessageBox&>(d).text(), QStringLiteral("変換対象データを選択してください。"));
        d.accept();
    });
    click(view, "button1");
    // After the refusal the button must be usable, so that the user can choose sheets and try
    // again.
    EXPECT_TRUE(view.findChild<QPushButton*>("button1")->isEnabled());
}

// A run drawn through the progress window: 変換 and 閉じる are disabled while it
// runs, the window shows the frame's state, and the end shows COkDlg or the log.
TEST_F(ConverterViewTest, RunShowsProgressWithButtonsDisabledThenTheCompletion) {
    FakeDataSet* fake = nullptr;
    auto model = model_10000(&fake);
    ConverterView view(*model, runner, host);
    view.show();
    const auto out = work() / "out";
    // Ends in a slash on purpose. As paths, "out/" and "out" compare unequal, so the check in
    // on_run passes only if the trailing separator is gone from the request.
    view.output_edit()->setText(qpath(out) + "/");
    click(view, "button1055");

    // Captured by reference, so one on_run serves both runs: with 0 it logs nothing, and after the
    // change to 1 below it logs one line.
    int log_lines = 0;
    std::vector<QString> percents;
    // Called from within the click on button1, so the checks in here see the dialog in the middle
    // of a run.
    fake->on_run = [&](const ConvertRequest& request, Host& h) {
        EXPECT_EQ(request.output_folder, out);
        EXPECT_EQ(request.sheets.size(), 3u);
        RunFrame frame(h, request.output_folder);
        if (!frame.begin()) return false;
        CWorkJobView* window = host.progress_window();
        EXPECT_NE(window, nullptr);
        // A lambda that returns bool cannot use ASSERT, so a missing window is reported by EXPECT
        // and then left by hand before it is dereferenced.
        if (!window) return false;
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("処理中です。しばらくお待ちください・・・・"));
        EXPECT_EQ(window->status_text(), QStringLiteral("変換するための情報を読み込んでいます。"));
        EXPECT_FALSE(view.findChild<QPushButton*>("button1")->isEnabled());
        EXPECT_FALSE(view.findChild<QPushButton*>("button1084")->isEnabled());
        frame.progress().set_message(J("0901101 豊田"));
        // Each step adds 3 to a total of 100, giving 3, 6 and 9. The texts are collected here and
        // compared after the run, which shows that the window is updated at each step and not only
        // at the end.
        for (int i = 0; i < 3; ++i) {
            frame.progress().advance(J("map0901.dat ａｂ"), 3);
            percents.push_back(window->percent_text());
        }
        EXPECT_EQ(window->status_text(), QStringLiteral("0901101 豊田"));
        // The item is shown in upper case, full-width letters included: ａｂ becomes ＡＢ.
        EXPECT_EQ(window->item_text(), QStringLiteral("MAP0901.DAT ＡＢ"));
        EXPECT_EQ(window->bar_value(), 9);
        // Beyond the total the text goes on; the bar stays at its end.
        frame.progress().advance("x", 200);
        // The 9 already counted plus 200 gives 209; the percentage is not capped, unlike the bar.
        EXPECT_EQ(window->percent_text(), QStringLiteral("209%"));
        EXPECT_EQ(window->bar_value(), 100);
        for (int i = 0; i < log_lines; ++i) frame.log().log(J("入力ファイル x が開けません。\n"));
        frame.finish();
        return true;
    };

    runner.expect("COkDlg", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("変換終了"));
        EXPECT_EQ(label_text(d, "text1101"), QStringLiteral("シェープファイルへの変換が正常に終了しました"));
        click(d, "button1");
    });
    click(view, "button1");
    EXPECT_EQ(percents, (std::vector<QString>{"3%", "6%", "9%"}));
    // The window exists only during the run, so a pointer to it must not be kept beyond on_run.
    EXPECT_EQ(host.progress_window(), nullptr);
    EXPECT_TRUE(view.findChild<QPushButton*>("button1")->isEnabled());
    EXPECT_TRUE(view.findChild<QPushButton*>("button1084")->isEnabled());
    EXPECT_TRUE(runner.opened.isEmpty());
    EXPECT_TRUE(std::filesystem::is_directory(out));
    // A run that logs nothing must leave no log file behind in the output folder.
    EXPECT_FALSE(std::filesystem::exists(out / "errorlog.txt"));

    // A run with a problem: the log is handed to the desktop, no completion notice.
    log_lines = 1;
    click(view, "button1");
    EXPECT_EQ(runner.opened, QStringList{qpath(out / "errorlog.txt")});
    EXPECT_TRUE(std::filesystem::exists(out / "errorlog.txt"));
}

// The run pumps events, so Escape or the close box can arrive during it; in a
// dialog where they would close it, nothing happens until the run is over.
TEST_F(ConverterViewTest, EscapeDuringARunDoesNotCloseTheDialog) {
    auto fake = std::make_unique<FakeDataSet>();
    // Kept because the move empties fake, while on_run can be set only later, when the view it
    // captures exists.
    FakeDataSet* data = fake.get();
    fake->rows = {row({"5339", "東京", "000000"})};
    auto model = make_dialog("250m", host, std::move(fake));
    ASSERT_TRUE(model->scan_folder(work()));
    model->initialise();
    ConverterView view(*model, runner, host);
    view.show();
    view.output_edit()->setText(qpath(work() / "out"));
    // At least one sheet has to be in the target list, or the conversion would be refused and
    // on_run never called.
    click(view, "button1055");
    data->on_run = [&](const ConvertRequest&, Host&) {
        QTest::keyClick(&view, Qt::Key_Escape);
        view.close();
        EXPECT_TRUE(view.isVisible());
        // The request is dropped, not put off: a flag left set here could close the dialog as soon
        // as the run ended, which the visibility check after the click rules out.
        EXPECT_FALSE(model->close_requested());
        return true;
    };
    click(view, "button1");
    EXPECT_TRUE(view.isVisible());
    // Afterwards Escape closes it as before.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
}

TEST_F(ConverterViewTest, SearchButtonAsksForTheTextAndMovesTheMatchingSheets) {
    auto fake = std::make_unique<FakeDataSet>();
    // The text 中央 is part of two of the three names, so a search that matches within the name
    // moves A02 and A03 and leaves A01.
    fake->rows = {row({"A01", "千代田区", "0 , 0  1 , 1"}), row({"A02", "中央区", "0 , 0  1 , 1"}),
                  row({"A03", "中央町", "0 , 0  1 , 1"})};
    auto model = make_dialog("2500", host, std::move(fake));
    ASSERT_TRUE(model->scan_folder(work()));
    ConverterView view(*model, runner, host);
    auto* search = view.findChild<QPushButton*>("button1066");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->text(), QStringLiteral("市区町村検索"));

    runner.expect("CSaerchName", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("検索"));
        child<QLineEdit>(d, "edit1060")->setText(QStringLiteral("中央"));
        click(d, "button1");
    });
    search->click();
    EXPECT_EQ(view.count_label()->text(), QStringLiteral("2"));
    ASSERT_EQ(view.target_list()->topLevelItemCount(), 2);
    EXPECT_EQ(view.target_list()->topLevelItem(0)->text(1), QStringLiteral("中央区"));

    // ｷｬﾝｾﾙ moves nothing, even for a text that would match.
    runner.expect("CSaerchName", [](QDialog& d) {
        child<QLineEdit>(d, "edit1060")->setText(QStringLiteral("千代田"));
        click(d, "button2");
    });
    // A01 is still in the data list and would match 千代田, so the count would become 3 if the
    // cancelled search were carried out.
    search->click();
    EXPECT_EQ(view.count_label()->text(), QStringLiteral("2"));
}

TEST_F(ConverterViewTest, NoticeIsCStartDlgAndMessagesAreCaptionedWithTheTitle) {
    runner.expect("CStartDlg", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("グリヴレット Ver4"));
        EXPECT_EQ(label_text(d, "text1044"), QStringLiteral("座標系の違うデータを同時に変換できません。"));
        click(d, "button1");
    });
    host.notice(J("座標系の違うデータを同時に変換できません。"));
    runner.expect("MessageBox", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("グリヴレット"));
        EXPECT_EQ(static_cast<QMessageBox&>(d).text(),
                  QStringLiteral("出力フォルダー見つからないか作成に失敗しました。\n別なフォルダーを選択して下さい。"));
        d.accept();
    });
    host.message_box(J("出力フォルダー見つからないか作成に失敗しました。\n別なフォルダーを選択して下さい。"));
    // Lists the dialogs in the order they appeared, which shows that notice() and message_box()
    // each opened one dialog of its own kind.
    EXPECT_EQ(runner.seen, (QStringList{"CStartDlg", "MessageBox"}));
}

TEST_F(ConverterViewTest, ProgressWindowScreenshot) {
    // A host of its own, so the progress window looked up below can only be the one this job
    // opened.
    QtHost progress_host(runner);
    CWorkJobDlg job(progress_host);
    // The total is 100, so advancing by 42 reads as 42%.
    ASSERT_TRUE(job.create(100));
    job.set_message(J("0901101 豊田 を変換しています。"));
    job.advance(J("/data/10000/map0901.dat"), 42);
    CWorkJobView* window = progress_host.progress_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->percent_text(), QStringLiteral("42%"));
    EXPECT_EQ(window->item_text(), QStringLiteral("/DATA/10000/MAP0901.DAT"));
    screenshot(*window, "progress");
    // Closes the window, so the screenshot has to come before it and the window pointer must not
    // be used after it.
    job.destroy();
    EXPECT_EQ(progress_host.progress_window(), nullptr);
}

}  // namespace
}  // namespace grivlet::app::test
