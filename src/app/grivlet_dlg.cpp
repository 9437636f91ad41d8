/*
 * Builds the format chooser from two fixed button tables and runs the data set behind a chosen
 * button. A click and a command-line word both end in run_command, which looks the command up in
 * the catalogue, asks for a folder, scans it and opens the converter dialog on the resulting
 * model. The dialogs run through one shared DialogRunner, and the model is given host_ to report
 * through. CGrivletApp either runs a single argument and ends, or runs the chooser.
 */
#include "app/grivlet_dlg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/commands.h"
#include "app/converter_view.h"
#include "app/dialog_runner.h"
#include "app/help_manual.h"
#include "app/notice_dialogs.h"
#include "app/qt_text.h"
#include "app/sel_map_root.h"
#include "dialogs/catalogue.h"
#include "dialogs/converter_dialog.h"
#include "dialogs/dataset_registry.h"

namespace grivlet::app {

namespace {

// The id serves twice: as the command number looked up in the catalogue and as the suffix of the
// button's object name, so 1009 gives "button1009".
struct ChooserButton {
    int id;
    const char* caption;
};

struct ChooserGroup {
    const char* caption;
    std::vector<ChooserButton> buttons;
};

// The shown groups. The group "数値地図　空間データ基盤" (1008, 1011, 1010, 1017) is
// never shown; 1008, 1010 and 1011 are reached through their command-line words.
const std::vector<ChooserGroup>& left_groups() {
    static const std::vector<ChooserGroup> groups = {
        {"数値情報　土地利用/土地条件",
         {{1009, "細密数値情報(10mメッシュ土地利用)"},
          {1007, "国土数値情報1/10細分区画土地利用データ"},
          {1015, "数値地図25000(土地条件) 地理情報標準対応"},
          {1016, "数値地図5000(土地利用) 地理情報標準対応"}}},
        {"数値地図　標高",
         {{1004, "数値地図250mメッシュ(標高)"},
          {1005, "数値地図1kmメッシュ(標高/平均標高)"},
          {1012, "数値地図5m/2m/1mメッシュ(標高)"},
          {1086, "数値地図10mメッシュ(火山標高)"}}},
    };
    return groups;
}

const std::vector<ChooserGroup>& right_groups() {
    static const std::vector<ChooserGroup> groups = {
        {"数値地図　総合", {{1000, "数値地図10000(総合)"}, {1013, "数値地図500万(総合)"}}},
        {"JMCマップ", {{1006, "JMCマップ(日本) "}}},
    };
    return groups;
}

// Returns null for a command the catalogue lacks; both callers test for that before using the
// entry.
const DialogSpec* spec_for_command(int command) {
    for (const DialogSpec& d : dialog_catalogue())
        if (d.command == command) return &d;
    return nullptr;
}

// The wait cursor for the length of a scope.
class WaitCursor {
public:
    // Override cursors form a stack in Qt, so each push needs exactly one pop. The destructor
    // gives it on every way out of the scope, and copying is barred because a copy would pop a
    // second time.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CGrivletDlg::CGrivletDlg(DialogRunner& runner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      runner_(runner),
      host_(runner, this) {
    setObjectName(QStringLiteral("CGrivletDlg"));
    setWindowTitle(app_title());
    setWindowIcon(program_icon());

    auto add_groups = [this](QVBoxLayout* column, const std::vector<ChooserGroup>& groups) {
        for (const ChooserGroup& g : groups) {
            auto* box = new QGroupBox(u8(g.caption), this);
            auto* inner = new QVBoxLayout(box);
            for (const ChooserButton& b : g.buttons) {
                auto* button = new QPushButton(u8(b.caption), box);
                button->setObjectName(QStringLiteral("button%1").arg(b.id));
                // No button is the default button.
                button->setAutoDefault(false);
                // The button of an unavailable data set stays enabled; its tooltip carries the
                // same text that run_command shows when it is clicked.
                if (const DialogSpec* def = spec_for_command(b.id); def && !dataset_available(def->id))
                    button->setToolTip(qs(not_implemented_text()));
                const int id = b.id;
                connect(button, &QPushButton::clicked, this, [this, id] { run_command(id); });
                inner->addWidget(button);
            }
            column->addWidget(box);
        }
    };
    auto* left = new QVBoxLayout;
    add_groups(left, left_groups());
    left->addStretch();
    auto* right = new QVBoxLayout;
    add_groups(right, right_groups());
    right->addStretch();
    auto* help = new QPushButton(QStringLiteral("ヘルプ"), this);
    help->setObjectName(QStringLiteral("button9"));
    help->setAutoDefault(false);
    auto* quit = new QPushButton(QStringLiteral("終　了"), this);
    quit->setObjectName(QStringLiteral("button2"));
    quit->setAutoDefault(false);
    right->addWidget(help);
    right->addWidget(quit);
    connect(help, &QPushButton::clicked, this, &CGrivletDlg::help);
    connect(quit, &QPushButton::clicked, this, &CGrivletDlg::reject);

    auto* layout = new QGridLayout(this);
    layout->addLayout(left, 0, 0);
    layout->addLayout(right, 0, 1);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    // A fixed dialog, as its layout sizes it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Searches by the object names given in the constructor, so 9 finds the help button and 2 the quit
// button as well. An id without a button gives null.
QPushButton* CGrivletDlg::button(int id) const {
    return findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
}

void CGrivletDlg::run_command(int command) {
    const DialogSpec* def = spec_for_command(command);
    if (!def) return;
    // A data set whose converter is not built yet says so before any folder is asked for.
    if (!dataset_available(def->id)) {
        host_.notice(not_implemented_text());
        return;
    }
    CSelMapRoot select(runner_, this);
    select.set_prompt(u8(def->prompt));
    // Each pass scans with a new model, so nothing from a failed scan reaches the next try, while
    // select is one object run again. The loop ends when the folder dialog is not accepted, when
    // no model can be made, or after the converter dialog has closed.
    for (;;) {
        if (runner_.run(select) != QDialog::Accepted) return;
        std::unique_ptr<ConverterDialog> model = make_dialog(def->id, host_);
        if (!model) return;
        bool found = false;
        {
            // The block ends the wait cursor as soon as the scan returns, before the folder dialog
            // or the converter dialog is run.
            WaitCursor wait;
            found = model->scan_folder(select.result_folder());
        }
        // A folder without sheets: the data set has said so; ask again.
        if (!found) continue;
        // Only a scan that found sheets gets this far. The view is built last, on a model that
        // already has its folder and has been initialised.
        model->input_folder = select.result_folder();
        model->initialise();
        {
            ConverterView view(*model, runner_, host_, this);
            runner_.run(view);
        }
        // The folder is recorded whatever result the converter dialog ended with, since that
        // result is not looked at. A cancelled folder dialog or a scan without sheets does not
        // reach this line.
        select.record_history();
        return;
    }
}

void CGrivletDlg::run_argument(const QString& argument) {
    // A result of 0 stands for a word that names no command.
    const int command = command_for_argument(QFile::encodeName(argument).toStdString());
    if (command == 0) {
        // The message has no parent window, because the chooser is not on screen when an argument
        // is run.
        show_message(runner_, nullptr, QStringLiteral("コマンドパラメータが正しくありません."));
        return;
    }
    run_command(command);
}

void CGrivletDlg::help() {
    const QString index = help_index(program_dir_.isEmpty() ? QCoreApplication::applicationDirPath() : program_dir_);
    if (!index.isEmpty()) runner_.open_file(index);
}

void CGrivletDlg::about() {
    CAboutDlg dlg(this);
    runner_.run(dlg);
}

// The menu is a child of the dialog, but a caller may delete it sooner: Qt takes a deleted child
// off its parent's list, so it is not freed twice.
QMenu* CGrivletDlg::make_menu() {
    auto* menu = new QMenu(this);
    QAction* about_action = menu->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(grivlet) (&A)..."));
    about_action->setObjectName(QStringLiteral("command16"));
    connect(about_action, &QAction::triggered, this, &CGrivletDlg::about);
    return menu;
}

void CGrivletDlg::contextMenuEvent(QContextMenuEvent* event) {
    // Owning the menu here frees it after each use; otherwise every right click would leave one
    // more menu attached to the dialog until it closes.
    std::unique_ptr<QMenu> menu(make_menu());
    // exec returns only once the menu has closed, so the menu still exists while a chosen command
    // is carried out.
    menu->exec(event->globalPos());
}

void CGrivletDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button takes Enter; elsewhere Enter is the OK command.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
            // The buttons have autoDefault off, so QDialog itself would not press the focused one
            // on Enter. Keys other than Return and Enter, such as Escape, go on to QDialog.
            b->click();
        } else {
            accept();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

int CGrivletApp::run(const QStringList& arguments) {
    CGrivletDlg chooser(runner_);
    // The first entry is the program itself, so a size above 1 means a real argument. Only that
    // one is used: with two words the second is ignored. The exit status is 0 even when the word
    // is unknown.
    if (arguments.size() > 1) {
        // Before the chooser is ever shown; the program ends afterwards.
        chooser.run_argument(arguments.at(1));
        return 0;
    }
    runner_.run(chooser);
    return 0;
}

void apply_program_font() {
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    // The style hint lets Qt choose another sans serif face where the named family is not
    // installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    QApplication::setFont(font);
}

}  // namespace grivlet::app
