// The format chooser CGrivletDlg and the application object CGrivletApp.
#pragma once

#include <QDialog>
#include <QStringList>

#include "app/qt_host.h"

class QMenu;
class QPushButton;

namespace grivlet::app {

class DialogRunner;

class CGrivletDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGrivletDlg(DialogRunner& runner, QWidget* parent = nullptr);

    // A data-set command (the button id / command id, 1000 ...): the input
    // folder, the scan under the wait cursor (a folder without sheets asks
    // again), the converter dialog, then the folder goes into the history.
    void run_command(int command);
    // The command-line argument: its command runs, or the message
    // "コマンドパラメータが正しくありません." is shown.
    void run_argument(const QString& argument);
    // ヘルプ: the HTML manual's index (help_index) opened in the desktop's
    // browser; nothing when the manual is missing.
    void help();
    // The folder help() looks from; the running program's folder by default.
    void set_program_dir(const QString& dir) { program_dir_ = dir; }
    // The version dialog.
    void about();

    // The chooser's menu (the version command), shown as its context menu.
    QMenu* make_menu();
    QPushButton* button(int id) const;
    QtHost& host() { return host_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    DialogRunner& runner_;
    QtHost host_;
    QString program_dir_;
};

class CGrivletApp {
public:
    explicit CGrivletApp(DialogRunner& runner) : runner_(runner) {}
    // The whole program after the QApplication exists. arguments as
    // QCoreApplication::arguments() (the program first). With an argument the
    // chooser is never shown: the argument's command runs and the program ends.
    int run(const QStringList& arguments);

private:
    DialogRunner& runner_;
};

// The program's font: a Japanese UI font (Noto Sans CJK JP) for every window.
void apply_program_font();

}  // namespace grivlet::app
