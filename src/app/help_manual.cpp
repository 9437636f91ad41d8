/*
 * Finds the manual's first page by testing two places relative to the program's folder, in order,
 * and returning the first that is a file.
 */
#include "app/help_manual.h"

#include <QDir>
#include <QFileInfo>

namespace grivlet::app {

QString help_index(const QString& program_dir) {
    for (const char* relative : {"help/index.html", "../share/grivlet/help/index.html"}) {
        // cleanPath resolves the "..", so /usr/bin gives /usr/share/grivlet/help/index.html.
        const QString path = QDir::cleanPath(program_dir + QLatin1Char('/') + QLatin1String(relative));
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

}  // namespace grivlet::app
