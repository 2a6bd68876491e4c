#pragma once
// Asks the desktop to open a file with the application registered for its type.
#include <stop_token>
#include <string>

namespace tolvane::platform {

// Starts the opener (the shell's default action on Windows, xdg-open elsewhere) for
// `path` (UTF-8) and returns without waiting for it. The path reaches the opener as one
// argument, never through a shell. Raises IoError with the system's text when the
// opener cannot be started.
void open_with_default_application(const std::string& path);

// As above, then waits for the opener's verdict: raises IoError also when the opener ends
// with a failure status (as xdg-open does when no application can start). Stops waiting,
// without a verdict, once `stop` is requested.
void open_with_default_application_and_wait(const std::string& path, const std::stop_token& stop);

}  // namespace tolvane::platform
