// The desktop entry: tolvane-can.
#include <cstdio>
#include <cstdlib>

#include "app/window/desktop_entry.hpp"
#include "app/window/dialogs.hpp"

int main(int argc, char** argv) {
    tolvane::app::QtDialogs dialogs;
    const int status = tolvane::app::run_desktop(argc, argv, dialogs);
    // A report or conversion worker may still run: end the process without running the
    // static destructors under its feet. Its output is only ever moved into place whole.
    std::fflush(nullptr);
    std::_Exit(status);  // quick_exit without handlers; MinGW's C library has no quick_exit
}
