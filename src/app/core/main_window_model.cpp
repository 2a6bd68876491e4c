// The model's frame: construction and close, language and channel, the saved state, the
// progress and the controls, failures, the event channel and the update flow's window.
#include "app/core/main_window_model.hpp"

#include <algorithm>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/file_paths.hpp"
#include "app/core/resources.hpp"
#include "app/core/saved_state.hpp"
#include "app/core/status_texts.hpp"
#include "common/errors.hpp"
#include "i18n/app_text.hpp"
#include "i18n/failure_messages.hpp"
#include "i18n/language.hpp"

namespace tolvane::app {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The update workers' lines in the application log.
UpdateLog worker_log() {
    return {
        [](const std::string& message, const std::string& details) { log_message(LogLevel::info, message, details); },
        [](const std::string& message, const std::string& details) { log_error(message, details); }};
}

}  // namespace

MainWindowModel::MainWindowModel(MainWindowView& view, const ModelSettings& settings)
    : view_(view), channel_events_([&view] { view.wake_ui_thread(); }) {
    const SavedState state = load_state();
    log_path_ = state.log_path.value_or("");
    definition_path_ = state.definition_path.value_or("");
    report_directory_ = state.report_directory.value_or("");
    channel_ = state.channel.value_or("1");
    language_ = normalize_language(state.language.value_or(settings.first_start_language));
    status_ = text("ready");
    UpdateSettings update{app_version,           app_update_directory,
                          settings.manifest_url, settings.update_opener,
                          worker_log(),          [this](UpdateEvent event) { channel_events_.post(std::move(event)); }};
    update_flow_ = std::make_unique<UpdateFlow>(static_cast<UpdateWindow&>(*this), std::move(update));
}

MainWindowModel::~MainWindowModel() { shutdown(); }

void MainWindowModel::start() {
    view_.show_language();
    view_.show_log_path(log_path_);
    view_.show_definition_path(definition_path_);
    view_.show_channel(channel_);
    view_.show_status(status_);
    view_.show_progress(progress_, progress_completed_);
    show_controls();
    // Until the lists are first refreshed the badges read as at first start, in Chinese.
    view_.show_signal_index(index_, visible_, "0 条信号");
    view_.show_analysis_set(analysis_set_, "0 已选");
    if (is_regular_file(definition_path_)) load_definition(definition_path_);
}

void MainWindowModel::shutdown() {
    closed_ = true;
    update_flow_->window_closing();  // a running download stops and leaves no temporary file
    workers_.stop_and_join();
}

std::string MainWindowModel::text(std::string_view key, std::initializer_list<NamedValue> values) const {
    return translate(language_, key, values);
}

std::string MainWindowModel::window_title() const {
    return "Tolvane CAN v" + app_version + " · " + text("window_title");
}

void MainWindowModel::choose_language(const std::string& name) {
    std::string code = language_;
    for (const auto& option : kLanguageOptions)
        if (option.display_name == name) code = std::string(option.code);
    if (code == language_) return;
    language_ = code;
    view_.show_language();
    // A running job keeps its line; otherwise the window is ready, in its new language.
    set_status_text(job_status_ ? job_status_() : text("ready"));
    refresh_signal_index();
    refresh_analysis_set();
    save_current_state();
}

void MainWindowModel::choose_channel(const std::string& channel) {
    channel_ = channel;
    save_current_state();
}

void MainWindowModel::type_log_path(const std::string& path) { log_path_ = path; }
void MainWindowModel::type_definition_path(const std::string& path) { definition_path_ = path; }

void MainWindowModel::save_current_state() {
    try {
        save_state(log_path_, definition_path_, report_directory_, channel_, language_);
        state_save_failed_ = false;
    } catch (const std::exception& error) {
        log_error("无法保存窗口状态：" + app_state_path, error);
        if (!state_save_failed_)
            set_status_text(failure_message(error, "state_save_failure"));  // once, not at every change
        state_save_failed_ = true;
    }
}

void MainWindowModel::set_status_text(std::string text) {
    status_ = std::move(text);
    view_.show_status(status_);
}

void MainWindowModel::set_progress(int percent, bool completed) {
    progress_ = std::clamp(percent, 0, 100);
    progress_completed_ = completed && progress_ == 100;
    view_.show_progress(progress_, progress_completed_);
}

void MainWindowModel::begin_job(JobKind kind, std::function<std::string()> status) {
    job_ = kind;
    job_status_ = std::move(status);
    set_status_text(job_status_());
    set_progress(5);
    show_controls();
}

void MainWindowModel::end_job(int percent, bool completed) {
    job_ = JobKind::none;
    job_status_ = nullptr;
    set_progress(percent, completed);
    show_controls();
}

void MainWindowModel::show_controls() {
    controls_ = {job_ == JobKind::none, job_ == JobKind::none, update_button_enabled_, latest_report_.has_value(),
                 download_cancel_shown_};
    view_.show_controls(controls_);
}

EventSink MainWindowModel::event_sink() {
    return [this](WindowEvent event) { channel_events_.post(std::move(event)); };
}

void MainWindowModel::deliver_events() {
    if (closed_) return;
    for (auto& event : channel_events_.take_all()) pending_.push_back(std::move(event));
    // A message box opened by one event runs a nested event loop that may deliver again:
    // both loops take from the one queue, so events are still handled in posting order.
    while (!pending_.empty() && !closed_) {
        const WindowEvent event = std::move(pending_.front());
        pending_.pop_front();
        run_handler([&] { handle(event); });
    }
}

void MainWindowModel::handle(const WindowEvent& event) {
    std::visit(Overloaded{
                   [this](const JobProgress& progress) {
                       if (job_ != JobKind::none) set_progress(progress.percent);
                   },
                   [this](const ReportComplete& complete) { report_complete(complete); },
                   [this](const ReportFailed& failed) { report_failed(failed); },
                   [this](const ConversionComplete& complete) { conversion_complete(complete); },
                   [this](const ConversionFailed& failed) { conversion_failed(failed); },
                   [this](const OpenFailed& failed) { open_failed(failed); },
                   [this](const UpdateEvent& update) { update_flow_->handle(update); },
               },
               event);
}

void MainWindowModel::run_handler(const std::function<void()>& handler) noexcept {
    try {
        try {
            handler();
        } catch (const std::exception& error) {
            present_failure(action_failed_title(language_), error, {"窗口操作失败", {}});
        } catch (...) {
            log_error("窗口操作失败", "UnknownError");
            view_.show_message(MessageKind::error, action_failed_title(language_), unknown_failure_text(language_));
        }
    } catch (...) {
        log_error("无法显示错误对话框");  // the box itself failed; the log still has the cause
    }
}

std::string MainWindowModel::failure_message(const std::exception& failure, std::string_view frame_key) const {
    return render_failure(language_, failure, frame_key);
}

void MainWindowModel::present_failure(const std::string& title, const std::exception& failure,
                                      const FailureNote& note) {
    // A sentence of the window's own wraps the failure's words, which need no frame of their own.
    const std::string shown =
        note.message_key.empty() ? failure_message(failure, note.frame_key) : render_failure_words(language_, failure);
    log_error(note.log_line.empty() ? title + "：" + failure_text(failure) : note.log_line, failure);
    view_.show_message(MessageKind::error, title,
                       note.message_key.empty() ? shown : text(note.message_key, {{"error", shown}}));
}

void MainWindowModel::show_failure(std::string_view title_key, const std::exception& failure, const FailureNote& note) {
    present_failure(text(title_key), failure, note);
}

void MainWindowModel::show_failure(std::string_view title_key, const std::exception_ptr& failure,
                                   const FailureNote& note) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        show_failure(title_key, error, note);
    } catch (...) {
        log_error(note.log_line.empty() ? text(title_key) : note.log_line, "UnknownError");
        view_.show_message(MessageKind::error, text(title_key), unknown_failure_text(language_));
    }
}

void MainWindowModel::check_for_updates(bool manual) { update_flow_->check_for_updates(manual); }

void MainWindowModel::show_download_cancel(bool visible, const std::string&) {
    download_cancel_shown_ = visible;
    show_controls();
}

void MainWindowModel::cancel_download() { update_flow_->cancel_download(); }

void MainWindowModel::set_update_button_enabled(bool enabled) {
    update_button_enabled_ = enabled;
    show_controls();
}

void MainWindowModel::show_info(const std::string& title, const std::string& text) {
    view_.show_message(MessageKind::info, title, text);
}

void MainWindowModel::show_error(const std::string& title, const std::string& text) {
    view_.show_message(MessageKind::error, title, text);
}

bool MainWindowModel::ask_yes_no(const std::string& title, const std::string& text) {
    return view_.ask_yes_no(title, text);
}

void MainWindowModel::run_in_background(std::function<void()> job) {
    workers_.start([job = std::move(job)](const std::stop_token&) { job(); });
}

void MainWindowModel::close_after(std::chrono::milliseconds delay) { view_.close_after(delay); }

}  // namespace tolvane::app
