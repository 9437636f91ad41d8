// Where the HTML manual of a program file lies.
#pragma once

#include <QString>

namespace grivlet::app {

// The manual's first page for the program in program_dir: "help/index.html"
// beside the program (a build tree), else "../share/grivlet/help/index.html"
// (installed under a prefix such as /usr). An empty string when neither exists.
QString help_index(const QString& program_dir);

}  // namespace grivlet::app
