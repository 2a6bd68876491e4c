// The desktop program with one of its dialogs open, for the close-request test under Wine
// (close_request_test.sh), on the real dialogs of the platform:
//   close_request_probe <dialog> <folder>  runs the desktop entry and opens <dialog> over its
//       window (open, save-new, save-existing, overwrite, question, message, long-message), then
//       prints how the dialog ended and how a question asked after it was answered;
//   close_request_probe --send  asks every running program to close, as the installer does.
#include <windows.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/core/platform/close_request.hpp"
#include "app/window/desktop_entry.hpp"
#include "app/window/window_dialogs.hpp"

namespace {

using tolvane::app::MessageKind;
using tolvane::app::QtDialogs;

// True when the dialog ended as cancelled (no answer, no, or a message that was left).
bool open_dialog(QtDialogs& dialogs, QWidget* window, std::string_view dialog, const std::string& folder) {
    const std::string title = "Close request probe";
    if (dialog == "open") return !dialogs.open_file(window, {title, {{"CAN log", "*.asc *.blf"}}});
    if (dialog == "save-new") return !dialogs.save_file(window, {title, folder, "new.html", ".html", {}});
    if (dialog == "save-existing") return !dialogs.save_file(window, {title, folder, "existing.html", ".html", {}});
    if (dialog == "overwrite") return !dialogs.ask_overwrite(window, folder + "\\existing.html");
    if (dialog == "question") return !dialogs.ask_yes_no(window, title, "Install the update now?");
    dialogs.show_message(window, MessageKind::error, title,
                         dialog == "long-message" ? std::string(4000, 'x') : "Unable to open the report");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--send") {
        for (HWND window = nullptr;
             (window = FindWindowExW(nullptr, window, tolvane::platform::kCloseRequestWindowClass, nullptr));)
            SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, nullptr);
        return 0;
    }
    if (argc != 3) return 2;
    QApplication application(argc, argv);
    QtDialogs dialogs;
    const std::string dialog = argv[1];
    const std::string folder = argv[2];
    QTimer::singleShot(1500, [&] {
        QWidget* window = QApplication::activeWindow();
        const bool cancelled = open_dialog(dialogs, window, dialog, folder);
        const bool asked_later = dialogs.ask_yes_no(window, "Close request probe", "Asked on the way out?");
        std::printf("%s: %s, later question %s\n", dialog.c_str(), cancelled ? "cancelled" : "answered",
                    asked_later ? "answered yes" : "answered no");
        std::fflush(stdout);
    });
    return tolvane::app::run_desktop(argc, argv, dialogs);  // the dialog and the folder are no files to open
}
