#pragma once
// Qt's own texts (file dialogs, Yes/No, the overwrite question) in the window's language.
#include <string_view>

namespace tolvane::app {

// Replaces the Qt translation installed before by the one for `language` (none for "en").
// Looks in Qt's translations folder, then in a "translations" folder beside the program
// (the installed Windows layout). A missing file leaves Qt in English.
void install_qt_translations(std::string_view language);

}  // namespace tolvane::app
