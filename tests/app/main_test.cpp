// The GUI tests run on the offscreen platform with the program's font.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/grivlet_dlg.h"

// Memory that the font and platform libraries keep for the life of the process
// is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libfreetype\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Core\n"
           "leak:libQt6Widgets\n"
           "leak:libglib\n"
           "leak:libdbus\n";
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    grivlet::app::apply_program_font();
    return RUN_ALL_TESTS();
}
