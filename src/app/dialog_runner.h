// Everything the program hands to the desktop or runs modally goes through one
// DialogRunner: running a dialog modally, the folder browser, opening a file
// with the desktop's handler. The program uses the real one; the tests put in
// their own, which answers each dialog in place instead of waiting for a user.
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace grivlet::app {

// A dialog with an initialisation step that runs each time it is run modally
// (as a dialog's initialisation runs at every modal run).
class InitDialog {
public:
    virtual ~InitDialog() = default;
    virtual void init_dialog() = 0;
};

class DialogRunner {
public:
    virtual ~DialogRunner() = default;

    // Initialises the dialog (InitDialog) and runs it modally; returns its result.
    int run(QDialog& dialog);

    // The folder browser; an empty string when cancelled.
    virtual QString choose_folder(QWidget* parent, const QString& title, const QString& start);
    // Opens a file or folder with the desktop's handler for its type (no shell
    // involved). False when the desktop could not open it (no opener, or the
    // opener reported a failure).
    virtual bool open_file(const QString& path);
    // The progress window has just been drawn (after every update).
    virtual void progress_drawn(QWidget& /*window*/) {}

protected:
    // The modal run itself: QDialog::exec().
    virtual int exec_modal(QDialog& dialog);
};

}  // namespace grivlet::app
