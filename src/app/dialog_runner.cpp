/*
 * Runs dialogs modally and passes folder and file requests to Qt and the desktop opener; run() is
 * the fixed entry point, and the virtual exec_modal() is the step a subclass replaces.
 */
#include "app/dialog_runner.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>

#include "platform/desktop_open.h"

namespace grivlet::app {

int DialogRunner::run(QDialog& dialog) {
    // The cast gives null for a dialog without InitDialog, which then runs with no preparation.
    if (auto* init = dynamic_cast<InitDialog*>(&dialog)) init->init_dialog();
    return exec_modal(dialog);
}

int DialogRunner::exec_modal(QDialog& dialog) { return dialog.exec(); }

QString DialogRunner::choose_folder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

bool DialogRunner::open_file(const QString& path) {
    // The windows stay painted while the opener is watched.
    return open_with_desktop(QFile::encodeName(path).toStdString(), [] { QCoreApplication::processEvents(); });
}

}  // namespace grivlet::app
