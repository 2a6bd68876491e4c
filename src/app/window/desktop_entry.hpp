#pragma once
// The desktop start-up sequence: data folders, DPI, logging, then the main window and its
// event loop until it is closed. Both start-up failures end in an error dialog and a line
// on standard error.
class QWidget;

namespace tolvane::app {

class WindowDialogs;

// Another program's request to close (the installer's): the open dialogs end as cancelled and
// no question is asked any more, the window closes as the user would close it (its workers
// stop), and every event loop ends, so that the program ends.
void close_on_request(QWidget& window, WindowDialogs& dialogs);

// Returns the exit status: 0 after the window was closed, 1 after a start-up failure.
// Uses the running QApplication when there is one (tests), else makes its own.
int run_desktop(int& argc, char** argv, WindowDialogs& dialogs);

}  // namespace tolvane::app
