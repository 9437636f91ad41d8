/*
 * Loads Qt's Japanese catalogue and installs it on the application object, which has to exist
 * already.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace grivlet::app {

QTranslator* install_qt_translations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        // A failed load skips the install; either failure deletes the translator here.
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace grivlet::app
