#pragma once
// The update flow's window: what the update check, question and download may do to the
// window's model, and the update operations the widgets call.
#include <memory>
#include <string>

#include "app/core/job_runner.hpp"
#include "app/core/model_context.hpp"
#include "i18n/language.hpp"
#include "update/update_flow.hpp"

namespace tolvane::app {

struct ModelSettings {
    Opener* update_opener = nullptr;  // the update workers' HTTPS client; none: the platform's
    std::string manifest_url;         // empty: the configured one
    // The language without a saved one (a first start): the desktop entry gives the system's.
    Language first_start_language = Language::zh_cn;
};

class UpdateAdapter : private UpdateWindow {
public:
    UpdateAdapter(ModelContext& context, JobRunner& jobs, const ModelSettings& settings);

    void check_for_updates(bool manual) { flow_->check_for_updates(manual); }
    void cancel_download() { flow_->cancel_download(); }
    void handle(const UpdateEvent& event) { flow_->handle(event); }
    // A running download stops and leaves no temporary file.
    void window_closing() { flow_->window_closing(); }

    bool check_running() const { return flow_->update_check_running(); }
    bool download_running() const { return flow_->update_download_running(); }
    bool button_enabled() const { return button_enabled_; }
    bool download_cancel_shown() const { return download_cancel_shown_; }

private:
    std::string language() const override { return std::string(context_.language_code()); }
    void set_update_button_enabled(bool enabled) override;
    void set_status(const std::string& text) override { context_.set_status(text); }
    void show_info(const std::string& title, const std::string& text) override;
    void show_error(const std::string& title, const std::string& text) override;
    bool ask_yes_no(const std::string& title, const std::string& text) override;
    void show_download_cancel(bool visible) override;
    void run_in_background(std::function<void()> job) override;
    void close_after(std::chrono::milliseconds delay) override;

    ModelContext& context_;
    JobRunner& jobs_;
    bool button_enabled_ = true;
    bool download_cancel_shown_ = false;
    std::unique_ptr<UpdateFlow> flow_;
};

}  // namespace tolvane::app
