// Program text (CP932) <-> QString, and the few constants every window uses.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/cp932.h"

namespace grivlet::app {

// Program text (CP932) for display.
inline QString qs(std::string_view cp932) {
    const std::string utf8 = cp932_to_utf8(cp932);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
// A UTF-8 literal or catalogue text for display.
inline QString u8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
// What the user typed, as program text.
inline std::string cp(const QString& text) { return utf8_to_cp932(text.toUtf8().toStdString()); }

// Path text (the file system's bytes: an output folder, an output name) and
// back; never converted to CP932, so that every name the file system takes
// survives.
inline std::string path_text(const QString& text) { return text.toUtf8().toStdString(); }
inline QString qs_path(std::string_view path_text) { return u8(path_text); }

// The application title: the caption of every message box.
inline QString app_title() { return QStringLiteral("グリヴレット"); }

}  // namespace grivlet::app
