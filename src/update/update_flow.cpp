#include "update/update_flow.hpp"

#include "common/errors.hpp"
#include "i18n/app_text.hpp"
#include "update/update_client.hpp"

namespace tolvane {

void UpdateEventQueue::put(UpdateEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::optional<UpdateEvent> UpdateEventQueue::take() {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return std::nullopt;
    UpdateEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

UpdateFlow::UpdateFlow(UpdateWindow& window, UpdateSettings settings) : window_(window), settings_(std::move(settings)) {}

std::string UpdateFlow::text(const char* key) const { return translate(window_.language(), key); }

// Workers hold the queue itself, so one that is still running when the window goes
// puts its event into a queue that outlives it.
UpdateEventSink UpdateFlow::sink() const {
    if (settings_.events) return settings_.events;
    return [events = events_](UpdateEvent event) { events->put(std::move(event)); };
}

void UpdateFlow::check_for_updates(bool manual) {
    if (check_running_ || download_running_) return;
    check_running_ = true;
    window_.set_update_button_enabled(false);
    if (manual) window_.set_status(text("checking_updates"));
    window_.run_in_background([manual, settings = settings_, put = sink()] {
        run_update_check(manual, settings.app_version, put, settings.log, settings.manifest_url, settings.opener);
    });
}

void UpdateFlow::prompt_for_update(const UpdateInfo& update) {
    const std::string language = window_.language();
    if (window_.ask_yes_no(text("update_available"), update_question_text(language, settings_.app_version, update)))
        download_and_install_update(update);
}

void UpdateFlow::download_and_install_update(const UpdateInfo& update) {
    download_running_ = true;
    window_.set_update_button_enabled(false);
    window_.set_status(downloading_text(window_.language(), update.version, 0));
    window_.run_in_background([update, settings = settings_, put = sink()] {
        run_update_download(update, settings.update_directory, put, settings.log, settings.opener);
    });
}

void UpdateFlow::poll_update_events() {
    while (auto event = events_->take()) handle(*event);
}

void UpdateFlow::handle(const UpdateEvent& event) {
    if (const auto* checked = std::get_if<CheckComplete>(&event)) {
        check_running_ = false;
        window_.set_update_button_enabled(true);
        if (checked->update) {
            prompt_for_update(*checked->update);
        } else if (checked->manual) {
            const std::string latest = translate(window_.language(), "already_latest", {{"version", settings_.app_version}});
            window_.set_status(latest);
            window_.show_info(text("check_updates"), latest);
        }
    } else if (const auto* failed = std::get_if<CheckFailed>(&event)) {
        check_running_ = false;
        window_.set_update_button_enabled(true);
        if (failed->manual) {
            window_.set_status(text("update_check_failed"));
            window_.show_error(text("update_check_failed"), failed->failure_text);
        }
    } else if (const auto* progress = std::get_if<DownloadProgressed>(&event)) {
        window_.set_status(downloading_text(window_.language(), progress->version, progress->percentage));
    } else if (const auto* broken = std::get_if<DownloadFailed>(&event)) {
        download_running_ = false;
        window_.set_update_button_enabled(true);
        window_.set_status(text("update_download_failed"));
        window_.show_error(text("update_download_failed"), broken->failure_text);
    } else if (const auto* complete = std::get_if<DownloadComplete>(&event)) {
        start_update_installer(complete->installer);
    }
}

void UpdateFlow::start_update_installer(const std::string& installer) {
    try {
        launch_installer(installer);
    } catch (const std::exception& error) {
        download_running_ = false;
        window_.set_update_button_enabled(true);
        window_.set_status(text("update_install_failed"));
        window_.show_error(text("update_install_failed"), failure_text(error));
        return;
    }
    window_.set_status(text("starting_update_installer"));
    window_.close_after(INSTALLER_CLOSE_DELAY);  // the download flag stays set until then
}

}  // namespace tolvane
