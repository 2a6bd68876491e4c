// The desktop entry: tolvane-can.
#include "app/window/desktop_entry.hpp"
#include "app/window/window_dialogs.hpp"

int main(int argc, char** argv) {
    tolvane::app::QtDialogs dialogs;
    return tolvane::app::run_desktop(argc, argv, dialogs);
}
