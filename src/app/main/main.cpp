// The desktop entry: tolvane-can.
#include "app/window/desktop_entry.hpp"
#include "app/window/window_dialogs.hpp"

// Starts the desktop window with the files named on the command line; dialogs outlives the
// run_desktop call using it.
int main(int argc, char** argv) {
    tolvane::app::QtDialogs dialogs;
    const auto files = tolvane::app::file_arguments(argc, argv);  // tolvane-can FILE...
    return tolvane::app::run_desktop(argc, argv, dialogs, files);
}
