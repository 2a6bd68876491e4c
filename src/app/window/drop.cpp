// Files dropped onto the window: one definition file or one log is taken as if it had
// been picked with its browse button; anything else is refused in the status line.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "app/window/drop_text.hpp"
#include "app/window/event_hook.hpp"
#include "app/window/file_paths.hpp"
#include "app/window/guarded.hpp"
#include "app/window/ruzede_app.hpp"
#include "common/file_io.hpp"

namespace tolvane::app {

// The hook sees the root widget's events before the widget does; returning true ends their
// handling, false passes them on. It lives as long as `root` and uses `this`, so this object must
// still exist while `root` receives events.
void RuzedeApp::_install_drop_target() {
    root->setAcceptDrops(true);
    EventHook::install(root, [this](QEvent* event) {
        switch (event->type()) {
            case QEvent::DragEnter:
            // One cast serves both cases, since `QDragEnterEvent` derives from `QDragMoveEvent`.
            // Without accepting the drag here, Qt would not deliver the drop.
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (!drag->mimeData()->hasUrls()) return false;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!drop->mimeData()->hasUrls()) return false;
                std::vector<std::string> paths;
                // A URL that is not a local file is kept as its text, so it still counts as a
                // dropped item and can be named in the refusal.
                for (const QUrl& url : drop->mimeData()->urls())
                    paths.push_back((url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString())
                                        .toStdString());
                drop->acceptProposedAction();
                // Capturing `paths` by reference works because the wrapped call runs at once,
                // while the list still exists.
                guarded([this, &paths] { _drop_files(paths); })();
                return true;
            }
            default:
                return false;
        }
    });
}

// Every drop ends in a load or in a refusal in the status line. The check for a regular file makes
// a folder called "x.dbc" end in the refusal, despite its extension.
void RuzedeApp::_drop_files(const std::vector<std::string>& paths) {
    if (paths.size() != 1) {
        status_text.set(drop_refused_many(language));
        return;
    }
    const std::string& path = paths.front();
    const std::string extension = lower_extension(path);
    if (is_regular_file(path) && (extension == ".dbc" || extension == ".xlsx")) {
        definition_path.set(path);
        _load_definition(path);
    } else if (is_regular_file(path) && (extension == ".asc" || extension == ".blf")) {
        _choose_log(path);
    } else {
        status_text.set(drop_refused_kind(language, file_name(path)));
    }
}

}  // namespace tolvane::app
