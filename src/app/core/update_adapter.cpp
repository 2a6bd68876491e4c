/*
 * Connects the update flow to the window model in both directions. Requests from the flow arrive
 * through the private UpdateWindow overrides and become view calls, control refreshes or
 * background jobs, while events from its workers are posted through the job runner.
 */
#include "app/core/update_adapter.hpp"

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/resources.hpp"

namespace tolvane::app {
namespace {

// The update workers' lines in the application log.
UpdateLog worker_log() {
    return {
        [](const std::string& message, const std::string& details) { log_message(LogLevel::info, message, details); },
        [](const std::string& message, const std::string& details) { log_error(message, details); }};
}

}  // namespace

UpdateAdapter::UpdateAdapter(ModelContext& context, JobRunner& jobs, const ModelSettings& settings)
    : context_(context), jobs_(jobs) {
    // The values follow the member order of UpdateSettings. The event callback holds a reference
    // to jobs, so the runner must outlive the flow.
    UpdateSettings update{app_version,           app_update_directory,
                          settings.manifest_url, settings.update_opener,
                          worker_log(),          [&jobs](UpdateEvent event) { jobs.post(std::move(event)); }};
    // The base is private, so this conversion works only inside the class.
    flow_ = std::make_unique<UpdateFlow>(static_cast<UpdateWindow&>(*this), std::move(update));
}

void UpdateAdapter::set_update_button_enabled(bool enabled) {
    // Set before the refresh, so that controls reading button_enabled() see the new value.
    button_enabled_ = enabled;
    context_.refresh_controls();
}

void UpdateAdapter::show_info(const std::string& title, const std::string& text) {
    context_.view().show_message(MessageKind::info, title, text);
}

void UpdateAdapter::show_error(const std::string& title, const std::string& text) {
    context_.view().show_message(MessageKind::error, title, text);
}

bool UpdateAdapter::ask_yes_no(const std::string& title, const std::string& text) {
    return context_.view().ask_yes_no(title, text);
}

void UpdateAdapter::show_download_cancel(bool visible) {
    download_cancel_shown_ = visible;
    context_.refresh_controls();
}

void UpdateAdapter::run_in_background(std::function<void()> job) {
    // The job takes no stop token, so a stop request to the runner does not reach it through this
    // wrapper.
    jobs_.run_in_background([job = std::move(job)](const std::stop_token&) { job(); });
}

void UpdateAdapter::close_after(std::chrono::milliseconds delay) { context_.view().close_after(delay); }

}  // namespace tolvane::app
