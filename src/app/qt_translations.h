// Qt's own texts (the standard buttons, the folder picker of 参照) in
// Japanese, the language of the program's own texts.
#pragma once

class QTranslator;

namespace grivlet::app {

// Loads Qt's Japanese catalogue ("qtbase_ja" in Qt's translations folder,
// Debian qt6-translations-l10n) into the running application. The translator
// belongs to the application; nullptr when the catalogue is not installed
// (Qt's texts then stay English). The program's own texts are not translated.
QTranslator* install_qt_translations();

}  // namespace grivlet::app
