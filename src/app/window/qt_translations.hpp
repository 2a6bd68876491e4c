#pragma once
// Qt's own texts (file dialogs, Yes/No, the overwrite question) and formats (dates, file
// types) in the window's language.
#include "i18n/language.hpp"

namespace tolvane::app {

// Replaces the Qt translations installed before by those for `language`: Qt's own (none for
// English), looked for beside the program (the installed Windows layout), then in Qt's
// translations folder; a missing file leaves Qt in English. Above them the texts that Qt's
// translations lack (i18n/qt_text.hpp). Qt's default locale becomes the language's, for the
// dates and file types that Qt's dialogs show.
void install_qt_translations(Language language);

}  // namespace tolvane::app
