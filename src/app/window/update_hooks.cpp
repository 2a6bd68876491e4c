// Updates in the window: the header button's command and the drain of the update
// event queue, which runs every 100 ms for as long as the window does.
#include <QTimer>
#include <QWidget>

#include "app/window/ruzede_app.hpp"

namespace tolvane::app {

void RuzedeApp::_check_for_updates(bool manual) {
    (void)manual;
    if (update_check_running || update_download_running) return;
    // The update client is not part of this build yet; nothing is checked.
}

void RuzedeApp::_poll_update_events() {
    while (update_events->try_take()) {
        // No update worker runs in this build; any event is ignored.
    }
    QTimer::singleShot(100, root, [this] { _poll_update_events(); });
}

}  // namespace tolvane::app
