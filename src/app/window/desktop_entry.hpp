#pragma once
// The desktop start-up sequence: data folders, DPI, logging, then the main window and its
// event loop until it is closed. Both start-up failures end in an error dialog and a line
// on standard error.
namespace tolvane::app {

class WindowDialogs;

// Returns the exit status: 0 after the window was closed, 1 after a start-up failure.
// Uses the running QApplication when there is one (tests), else makes its own.
int run_desktop(int& argc, char** argv, WindowDialogs& dialogs);

}  // namespace tolvane::app
