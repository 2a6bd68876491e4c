#include "update/update_flow.hpp"

#include "common/errors.hpp"
#include "i18n/app_text.hpp"
#include "i18n/failure_messages.hpp"
#include "update/update_client.hpp"

namespace tolvane {

UpdateFlow::UpdateFlow(UpdateWindow& window, UpdateSettings settings)
    : window_(window), settings_(std::move(settings)) {}

// The cancel does not wait for the worker, which may finish with its own share of the control and
// the queue after the flow is gone.
UpdateFlow::~UpdateFlow() { window_closing(); }

std::string UpdateFlow::text(const char* key) const { return translate(window_.language(), key); }

std::string UpdateFlow::failure_message(const std::exception_ptr& failure, const std::string& failure_text,
                                        const char* frame_key) const {
    return failure ? render_failure(window_.language(), failure, frame_key) : failure_text;
}

void UpdateFlow::check_for_updates(bool manual) {
    if (check_running_ || download_running_) return;
    check_running_ = true;
    window_.set_update_button_enabled(false);
    if (manual) window_.set_status(text("checking_updates"));
    check_cancelled_ = std::make_shared<std::atomic<bool>>(false);
    window_.run_in_background([manual, settings = settings_, cancelled = check_cancelled_] {
        run_update_check(manual, settings.app_version, settings.events, settings.log, settings.manifest_url,
                         settings.opener, cancelled.get());
    });
}

void UpdateFlow::prompt_for_update(const UpdateInfo& update) {
    const std::string language = window_.language();
    // Another window on the same data folder is downloading: nothing to ask.
    if (download_running_in(settings_.update_directory)) return show_download_elsewhere();
    if (window_.ask_yes_no(text("update_available"), update_question_text(language, settings_.app_version, update)))
        download_and_install_update(update);
}

void UpdateFlow::show_download_elsewhere() {
    const std::string notice = text("update_download_in_progress");
    window_.set_status(notice);
    window_.show_info(text("update_available"), notice);
}

void UpdateFlow::download_and_install_update(const UpdateInfo& update) {
    download_running_ = true;
    window_.set_update_button_enabled(false);
    window_.set_status(downloading_text(window_.language(), update.version, 0));
    download_control_ = std::make_shared<DownloadControl>();
    window_.show_download_cancel(true);
    window_.run_in_background([update, settings = settings_, control = download_control_] {
        run_update_download(update, settings.update_directory, settings.events, settings.log, settings.opener,
                            control.get());
    });
}

void UpdateFlow::cancel_download() {
    // download_running_ stays true here, so a new check cannot start until the worker's ending
    // event has been handled.
    if (download_control_) download_control_->cancel();
}

void UpdateFlow::window_closing() {
    if (check_cancelled_) *check_cancelled_ = true;
    cancel_download();
}

void UpdateFlow::download_ended() {
    download_control_.reset();
    window_.show_download_cancel(false);
}

void UpdateFlow::handle(const UpdateEvent& event) {
    if (const auto* checked = std::get_if<CheckComplete>(&event)) {
        check_running_ = false;
        window_.set_update_button_enabled(true);
        if (checked->update) {
            prompt_for_update(*checked->update);
        } else if (checked->manual) {
            const std::string latest =
                translate(window_.language(), "already_latest", {{"version", settings_.app_version}});
            window_.set_status(latest);
            window_.show_info(text("check_updates"), latest);
        }
    } else if (const auto* failed = std::get_if<CheckFailed>(&event)) {
        check_running_ = false;
        window_.set_update_button_enabled(true);
        if (failed->manual) {
            window_.set_status(text("update_check_failed"));
            window_.show_error(text("update_check_failed"),
                               failure_message(failed->failure, failed->failure_text, "update_check_failure"));
        }
    } else if (const auto* progress = std::get_if<DownloadProgressed>(&event)) {
        window_.set_status(downloading_text(window_.language(), progress->version, progress->percentage));
    } else if (const auto* broken = std::get_if<DownloadFailed>(&event)) {
        download_ended();
        download_running_ = false;
        window_.set_update_button_enabled(true);
        window_.set_status(text("update_download_failed"));
        window_.show_error(text("update_download_failed"),
                           failure_message(broken->failure, broken->failure_text, "update_download_failure"));
    } else if (const auto* complete = std::get_if<DownloadComplete>(&event)) {
        download_ended();
        start_update_installer(complete->installer);
    } else if (std::holds_alternative<DownloadBusy>(event)) {
        download_ended();
        download_running_ = false;
        window_.set_update_button_enabled(true);
        show_download_elsewhere();
    } else if (std::holds_alternative<DownloadCancelled>(event)) {
        download_ended();
        download_running_ = false;
        window_.set_update_button_enabled(true);
        window_.set_status(text("update_download_cancelled"));
    }
}

void UpdateFlow::start_update_installer(const std::string& installer) {
    try {
        launch_installer(installer);
    } catch (const std::exception& error) {
        // Only a failed start releases the flag and the button, so the user can check again; a
        // successful one goes on to the close.
        download_running_ = false;
        window_.set_update_button_enabled(true);
        window_.set_status(text("update_install_failed"));
        window_.show_error(text("update_install_failed"),
                           render_failure(window_.language(), error, "update_install_failure"));
        return;
    }
    window_.set_status(text("starting_update_installer"));
    window_.close_after(kInstallerCloseDelay);  // the download flag stays set until then
}

}  // namespace tolvane
