// Updates in the window: the automatic and the manual check, the question, the
// download with its progress in the status line, and the installer's start. Workers
// report through the update event queue, drained every 100 ms.
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <thread>
#include <type_traits>
#include <variant>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/resources.hpp"
#include "app/window/next_drain.hpp"
#include "app/window/ruzede_app.hpp"
#include "common/errors.hpp"
#include "update/update_client.hpp"
#include "update/update_workflow.hpp"

namespace tolvane::app {
namespace {

constexpr int CLOSE_AFTER_INSTALLER_MS = 200;

UpdateEventSink sink_of(const std::shared_ptr<EventQueue>& events) {
    return [events](UpdateEvent event) {
        const std::string name(update_event_name(event));
        events->put(name, std::move(event));
    };
}

// The workers' lines in the application log; made for each worker, so that nothing
// static is in use when the process ends under a running worker.
UpdateLog worker_log() {
    return {[](const std::string& message) { log_info(message); },
            [](const std::string& message, std::exception_ptr failure) {
                std::string details;
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& error) {
                    details = error_details(error);
                } catch (...) {
                    details = "UnknownError";
                }
                log_error(message, details);
            }};
}

}  // namespace

void RuzedeApp::_check_for_updates(bool manual) {
    if (update_check_running || update_download_running) return;
    update_check_running = true;
    if (update_button) update_button->setEnabled(false);
    if (manual) status_text.set(_t("checking_updates"));
    std::thread([manual, version = APP_VERSION, events = update_events, opener = update_opener] {
        _run_update_check(manual, version, events, opener.get());
    }).detach();
}

void RuzedeApp::_run_update_check(bool manual, const std::string& current_version,
                                  const std::shared_ptr<EventQueue>& events, Opener* opener) {
    run_update_check(manual, current_version, sink_of(events), worker_log(), {}, opener);
}

void RuzedeApp::_prompt_for_update(const UpdateInfo& update) {
    if (dialogs.ask_yes_no(root, _t("update_available"), update_question_text(language, APP_VERSION, update)))
        _download_and_install_update(update);
}

void RuzedeApp::_download_and_install_update(const UpdateInfo& update) {
    update_download_running = true;
    if (update_button) update_button->setEnabled(false);
    status_text.set(downloading_text(language, update.version, 0));
    std::thread([update, folder = UPDATE_DIRECTORY, events = update_events, opener = update_opener] {
        _run_update_download(update, folder, events, opener.get());
    }).detach();
}

void RuzedeApp::_run_update_download(const UpdateInfo& update, const std::string& update_directory,
                                     const std::shared_ptr<EventQueue>& events, Opener* opener) {
    run_update_download(update, update_directory, sink_of(events), worker_log(), opener);
}

void RuzedeApp::_poll_update_events() {
    const NextDrain next(root, [this] { _poll_update_events(); });
    try {
        while (auto event = update_events->try_take()) _handle_update_event(*event);
    } catch (...) {
        // The failed event is dropped; the ones behind it wait for the next drain.
    }
}

void RuzedeApp::_handle_update_event(const WindowEvent& event) {
    const auto* update_event = std::any_cast<UpdateEvent>(&event.payload);
    if (!update_event) return;
    std::visit(
        [this](const auto& item) {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, CheckComplete>) {
                _check_finished();
                if (item.update) {
                    _prompt_for_update(*item.update);
                } else if (item.manual) {
                    const std::string latest = _t("already_latest", {{"version", APP_VERSION}});
                    status_text.set(latest);
                    dialogs.show_info(root, _t("check_updates"), latest);
                }
            } else if constexpr (std::is_same_v<Item, CheckFailed>) {
                _check_finished();
                if (item.manual) {
                    status_text.set(_t("update_check_failed"));
                    dialogs.show_error(root, _t("update_check_failed"), item.failure_text);
                }
            } else if constexpr (std::is_same_v<Item, DownloadProgressed>) {
                status_text.set(downloading_text(language, item.version, item.percentage));
            } else if constexpr (std::is_same_v<Item, DownloadFailed>) {
                _download_finished();
                status_text.set(_t("update_download_failed"));
                dialogs.show_error(root, _t("update_download_failed"), item.failure_text);
            } else {
                _start_update_installer(item.installer);
            }
        },
        *update_event);
}

void RuzedeApp::_start_update_installer(const std::string& installer) {
    try {
        launch_installer(installer);
    } catch (const std::exception& error) {
        _download_finished();
        status_text.set(_t("update_install_failed"));
        dialogs.show_error(root, _t("update_install_failed"), failure_text(error));
        return;
    }
    // The download flag stays set: nothing new may start before the window closes.
    status_text.set(_t("starting_update_installer"));
    QTimer::singleShot(CLOSE_AFTER_INSTALLER_MS, root, [window = root] { window->close(); });
}

void RuzedeApp::_check_finished() {
    update_check_running = false;
    if (update_button) update_button->setEnabled(true);
}

void RuzedeApp::_download_finished() {
    update_download_running = false;
    if (update_button) update_button->setEnabled(true);
}

}  // namespace tolvane::app
