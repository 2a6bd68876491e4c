#pragma once
// The desktop start-up sequence: data folders, DPI, logging, then the main window and its
// event loop until it is closed. Both start-up failures end in an error dialog and a line
// on standard error.
#include <string>
#include <vector>

class QWidget;

namespace tolvane::app {

class WindowDialogs;

// Another program's request to close (the installer's): the open dialogs end as cancelled and
// no question is asked any more, the window closes as the user would close it (its workers
// stop), and every event loop ends, so that the program ends.
void close_on_request(QWidget& window, WindowDialogs& dialogs);

// The files among the program's arguments (tolvane-can FILE...), made absolute so that another
// process (the running window, with its own working folder) reads them too. An argument that
// begins with "-" is an option (Qt's own, a test runner's), not a file. On Windows the arguments
// are read from the process's whole command line.
std::vector<std::string> file_arguments(int argc, char** argv);

// Returns the exit status: 0 after the window was closed (or after a window running already
// took `files`), 1 after a start-up failure. The window opens `files`; `argc` and `argv` are
// only Qt's. Uses the running QApplication when there is one (tests), else makes its own.
int run_desktop(int& argc, char** argv, WindowDialogs& dialogs, const std::vector<std::string>& files = {});

}  // namespace tolvane::app
