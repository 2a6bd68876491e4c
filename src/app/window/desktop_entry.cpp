#include "app/window/desktop_entry.hpp"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/platform/close_request.hpp"
#include "app/core/saved_state.hpp"
#include "app/window/main_window.hpp"
#include "app/window/palette.hpp"
#include "app/window/startup_steps.hpp"
#include "app/window/window_dialogs.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/platform/display_language.hpp"
#include "common/platform/dpi.hpp"
#include "common/platform/program_arguments.hpp"
#include "i18n/failure_messages.hpp"
#include "i18n/language.hpp"

namespace tolvane::app {
namespace {

// The cause on standard error too: a dialog may not be seen, and a log may not exist.
void report_failure(WindowDialogs& dialogs, const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    apply_window_look();  // the box is dark like the window it stands in for
    dialogs.show_message(nullptr, MessageKind::error, title, text);
}

// Without a saved language the window speaks the system's, when it is one of the four.
Language system_language() { return language_of_code(language_of_locale(platform::display_language())); }

// The saved language, so that a failed start speaks as the window would have.
Language startup_language() {
    try {
        return load_state().language.value_or(system_language());
    } catch (const std::exception&) {
        return system_language();  // an unreadable state: what failed is reported all the same
    }
}

}  // namespace

std::vector<std::string> file_arguments(int argc, char** argv) {
    std::vector<std::string> files;
    for (const std::string& argument : platform::program_arguments(argc, argv)) {
        if (argument.empty() || argument.front() == '-') continue;  // an option, Qt's own or a runner's
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(native_path(argument), ec);
        files.push_back(ec ? argument : utf8_path_text(absolute));
    }
    return files;
}

void close_on_request(QWidget& window, WindowDialogs& dialogs) {
    dialogs.cancel_all();
    window.close();
    QCoreApplication::exit(0);  // every loop, a dialog's too; none asks its windows first
}

int run_desktop(int& argc, char** argv, WindowDialogs& dialogs, const std::vector<std::string>& files) {
    // With a window running already, the files are its to open.
    if (!files.empty() && platform::hand_files_to_running_window(files)) return 0;
    initialize_app_data();
    const std::string_view language = language_code(startup_language());
    const std::string failed_title =
        render_keyed_text(language, {"startup_failed", {{"app", std::string(kAppDisplayName)}}});
    std::optional<QApplication> own_application;
    auto ensure_application = [&] {
        if (!QApplication::instance()) own_application.emplace(argc, argv);
    };

    try {
        ensure_data_directories();
    } catch (const std::exception& error) {
        ensure_application();
        report_failure(dialogs, failed_title, render_failure_within(language, "data_directory_failed", error));
        return 1;
    }
    platform::enable_windows_dpi();  // before the first window exists

    ensure_application();
    try {
        configure_logging(app_log_path);
    } catch (const std::exception& error) {
        // No log to point to: the cause itself goes into the dialog.
        report_failure(dialogs, failed_title, render_failure(language, error, "log_open_failure"));
        return 1;
    }
    try {
        ModelSettings settings;
        settings.first_start_language = system_language();
        MainWindow window(dialogs, settings);
        configure_tk_scaling(&window);
        configure_window_icon(&window);
        window.start();
        const platform::CloseRequestWindow close_request(
            [&window, &dialogs] { close_on_request(window, dialogs); },
            [&window](const std::vector<std::string>& handed) { window.open_files(handed); });
        window.show();
        if (!files.empty()) QTimer::singleShot(0, &window, [&window, &files] { window.open_files(files); });
        return QApplication::exec();
    } catch (const std::exception& error) {
        log_error(failed_title, error);
        std::fprintf(stderr, "%s: %s\n", failed_title.c_str(), failure_text(error).c_str());
        apply_window_look();
        dialogs.show_message(nullptr, MessageKind::error, failed_title,
                             render_keyed_text(language, {"see_error_log", {{"path", app_log_path}}}));
        return 1;
    }
}

}  // namespace tolvane::app
