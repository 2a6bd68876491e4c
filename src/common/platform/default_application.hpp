#pragma once
// Asks the desktop to open a file with the application registered for its type.
#include <string>

namespace tolvane::platform {

// Starts the opener (the shell's default action on Windows, xdg-open elsewhere) for
// `path` (UTF-8) and returns without waiting for it. The path reaches the opener as one
// argument, never through a shell. Raises IoError with the system's text when the
// opener cannot be started.
void open_with_default_application(const std::string& path);

}  // namespace tolvane::platform
