#pragma once
// The main window without Qt: paths, channel and language, the definitions with their
// signal index and search, the analysis set, the checks before a report, the one job
// that may run at a time, the saved state, and the update flow's window side. It shows
// everything through a MainWindowView and runs its workers itself; all of it runs on the
// UI thread except the workers, whose typed events come back through one channel.
#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/analysis_set.hpp"
#include "app/core/main_window_view.hpp"
#include "app/core/owned_workers.hpp"
#include "app/core/report_job.hpp"
#include "app/core/signal_index.hpp"
#include "app/core/window_event_channel.hpp"
#include "i18n/language.hpp"
#include "i18n/text_template.hpp"
#include "update/update_flow.hpp"

namespace tolvane::app {

enum class JobKind { none, report, conversion };

struct ModelSettings {
    Opener* update_opener = nullptr;  // the update workers' HTTPS client; none: the platform's
    std::string manifest_url;         // empty: the configured one
    // The language without a saved one (a first start): the desktop entry gives the system's.
    std::string first_start_language = std::string(kDefaultLanguage);
};

// How one failure is logged and worded (see MainWindowModel::show_failure).
struct FailureNote {
    std::string log_line;          // empty: the title and the failure's text
    std::string_view message_key;  // empty: the failure's text itself; else this text with its words as {error}
    // The sentence that carries a failure known only by its own text (a system or
    // library error) in the window's language; unused with `message_key`.
    std::string_view frame_key = "window_action_failure";
};

class MainWindowModel : private UpdateWindow {
public:
    MainWindowModel(MainWindowView& view, const ModelSettings& settings = {});
    MainWindowModel(const MainWindowModel&) = delete;
    MainWindowModel& operator=(const MainWindowModel&) = delete;
    ~MainWindowModel() override;

    // Shows the restored state and reads the saved definition file when it still exists.
    void start();
    // Stops every worker and waits for them; a stopped job leaves no result and no file.
    void shutdown();

    // The window's texts in its language.
    std::string text(std::string_view key, std::initializer_list<NamedValue> values = {}) const;
    std::string window_title() const;
    const std::string& language_code() const { return language_; }

    // What the widgets report.
    void choose_language(const std::string& display_name);
    void choose_channel(const std::string& channel);
    void type_log_path(const std::string& path);         // no save: the next save takes it
    void type_definition_path(const std::string& path);  // read at the next start
    void search(const std::string& query);
    void select_log();
    void select_definition();
    void drop_files(const std::vector<std::string>& paths);
    void add_signals(const std::vector<std::size_t>& visible_rows);  // rows of the shown index
    void remove_signals(const std::vector<std::size_t>& rows);       // rows of the analysis set
    void generate_report();
    void convert_log();
    void open_report();
    void check_for_updates(bool manual);
    void cancel_download();  // of a running update download

    // Handles every event the workers have posted, in order (UI thread).
    void deliver_events();

    // Runs a widget's handler: a failure is logged with its cause and shown, never lost.
    void run_handler(const std::function<void()>& handler) noexcept;
    // The one way a failure reaches the user: logged with its details, then an error box
    // titled `title_key` with the failure's text.
    void show_failure(std::string_view title_key, const std::exception& failure, const FailureNote& note = {});
    void show_failure(std::string_view title_key, const std::exception_ptr& failure, const FailureNote& note = {});

    // State, for the view and for tests.
    const std::string& log_path() const { return log_path_; }
    const std::string& definition_path() const { return definition_path_; }
    const std::string& report_directory() const { return report_directory_; }
    const std::string& channel() const { return channel_; }
    const std::string& search_text() const { return search_text_; }
    const std::string& status() const { return status_; }
    int progress() const { return progress_; }
    bool progress_completed() const { return progress_completed_; }
    JobKind running_job() const { return job_; }
    const ControlState& controls() const { return controls_; }
    const SignalDefinitions& definitions() const { return definitions_; }
    const SignalIndex& signal_index() const { return index_; }
    const std::vector<std::size_t>& visible_rows() const { return visible_; }
    const AnalysisSet& analysis_set() const { return analysis_set_; }
    const std::optional<std::string>& latest_report() const { return latest_report_; }
    bool update_check_running() const { return update_flow_->update_check_running(); }
    bool update_download_running() const { return update_flow_->update_download_running(); }
    std::size_t workers_running() const { return workers_.running(); }

private:
    // UpdateWindow: what the update flow sees of the window.
    std::string language() const override { return language_; }
    void set_update_button_enabled(bool enabled) override;
    void set_status(const std::string& text) override { set_status_text(text); }
    void show_info(const std::string& title, const std::string& text) override;
    void show_error(const std::string& title, const std::string& text) override;
    bool ask_yes_no(const std::string& title, const std::string& text) override;
    void show_download_cancel(bool visible, const std::string& label) override;
    void run_in_background(std::function<void()> job) override;
    void close_after(std::chrono::milliseconds delay) override;

    // How a failure reads for the user: the one place that renders failures.
    std::string failure_message(const std::exception& failure, std::string_view frame_key) const;
    void present_failure(const std::string& title, const std::exception& failure, const FailureNote& note);

    void handle(const WindowEvent& event);
    void report_complete(const ReportComplete& event);
    void report_failed(const ReportFailed& event);
    void conversion_complete(const ConversionComplete& event);
    void conversion_failed(const ConversionFailed& event);
    void open_failed(const OpenFailed& event);

    void start_report_job(ReportJob job);
    bool offer_to_leave_out_short_frames(const std::exception_ptr& failure);
    void load_definition(const std::string& path);
    void choose_log_file(const std::string& path);
    void refresh_signal_index();
    void refresh_analysis_set();
    std::optional<std::string> ask_output_path(SaveRequest request,
                                               const std::function<std::string(const std::string&)>& normalize);
    std::optional<std::string> select_report_path();
    std::optional<std::string> select_conversion_path(const std::string& source, const std::string& target_extension);
    void save_current_state();
    void set_status_text(std::string text);
    void set_progress(int percent, bool completed = false);
    void begin_job(JobKind kind, std::function<std::string()> status);
    void end_job(int percent, bool completed);
    void show_controls();
    EventSink event_sink();

    MainWindowView& view_;
    std::string log_path_, definition_path_, report_directory_, channel_, language_, search_text_, status_;
    int progress_ = 0;
    bool progress_completed_ = false;
    JobKind job_ = JobKind::none;
    std::function<std::string()> job_status_;  // the running job's status line, in the current language
    bool closed_ = false;
    int report_channel_ = 1;               // of the running or last report job
    std::optional<ReportJob> report_job_;  // the running or last report job, to run again without short frames
    bool update_button_enabled_ = true;
    bool download_cancel_shown_ = false;
    bool state_save_failed_ = false;
    ControlState controls_;
    SignalDefinitions definitions_;
    SignalIndex index_;
    std::vector<std::size_t> visible_;
    AnalysisSet analysis_set_;
    std::optional<std::string> latest_report_;
    std::unique_ptr<UpdateFlow> update_flow_;
    WindowEventChannel channel_events_;
    std::deque<WindowEvent> pending_;  // taken from the channel, not yet handled
    OwnedWorkers workers_;             // last: joined before anything the workers might reach goes
};

}  // namespace tolvane::app
