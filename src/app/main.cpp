// grivlet: the desktop program.
#include <QApplication>

#include "app/dialog_runner.h"
#include "app/grivlet_dlg.h"
#include "app/notice_dialogs.h"
#include "app/qt_translations.h"
#include "writers/output_file.h"

// The QApplication has to exist before the font and the icon, which need its GUI set up. It is
// declared before runner and program, so it is destroyed after them.
int main(int argc, char** argv) {
    grivlet::install_output_cleanup();  // SIGINT / SIGTERM leave no temporary output file
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("grivlet"));
    grivlet::app::install_qt_translations();
    grivlet::app::apply_program_font();
    QApplication::setWindowIcon(grivlet::app::program_icon());
    grivlet::app::DialogRunner runner;
    // Comes before the chooser is built, so that an unreadable settings file met from then on is
    // reported.
    grivlet::app::show_settings_notices(runner);
    grivlet::app::CGrivletApp program(runner);
    return program.run(QApplication::arguments());
}
