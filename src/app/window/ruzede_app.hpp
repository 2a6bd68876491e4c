#pragma once
// The main window: its text state, its layout, and the analysis workflow behind its
// buttons. Everything here runs on the UI thread; workers reach it only through the
// two event queues.
#include <QPointer>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window/bindings.hpp"
#include "app/window/dialogs.hpp"
#include "app/window/event_queue.hpp"
#include "app/window/observable_text.hpp"
#include "app/window/signal_selection.hpp"
#include "definitions/signal_definition.hpp"
#include "i18n/text_template.hpp"
#include "update/update_info.hpp"

class QFrame;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QString;
class QTreeWidget;
class QWidget;

namespace tolvane {
class Opener;
class UpdateFlow;
}  // namespace tolvane

namespace tolvane::app {

class UpdateSeam;

class RuzedeApp {
public:
    // `update_opener` is the update workers' HTTPS client (none: the platform's own);
    // tests pass one that trusts their own authority.
    RuzedeApp(QWidget* root, Dialogs& dialogs, Opener* update_opener = nullptr);
    RuzedeApp(const RuzedeApp&) = delete;
    RuzedeApp& operator=(const RuzedeApp&) = delete;
    ~RuzedeApp();

    QWidget* root;
    Dialogs& dialogs;

    ObservableText log_path;
    ObservableText definition_path;
    ObservableText report_directory;
    ObservableText channel_number;
    ObservableText language_name;
    std::string language;
    ObservableText search_text;
    ObservableText status_text;
    ObservableText library_count_text{"0 条信号"};
    ObservableText selected_count_text{"0 已选"};
    SignalDefinitions definitions;
    std::map<std::string, SignalDefinition> visible_signals;  // row id -> definition
    SignalSelection selected_signals;
    std::optional<std::string> latest_report;
    // Payloads: "progress" an int; "failed", "complete" and "conversion_failed" a std::string;
    // "conversion_complete" a std::pair<std::string, std::int64_t> (output path, frames written).
    std::shared_ptr<EventQueue> analysis_events = std::make_shared<EventQueue>();
    int progress_value = 0;
    bool progress_completed = false;
    ObservableText progress_text{"0%"};

    // Widget handles, replaced by every build of the layout.
    QPointer<QPushButton> fullscreen_button, update_button, convert_button, analyze_button, open_button;
    QPointer<QPushButton> update_cancel_button;  // shown while an update downloads
    QPointer<QTreeWidget> signal_tree, selection_tree;
    QPointer<QLabel> progress_label;
    QPointer<QProgressBar> activity_progress;

    std::string _t(std::string_view key, std::initializer_list<NamedValue> values = {}) const;

    // Main window (layout, language, progress, full screen).
    void _change_language(const std::string& name);
    void _configure_style();
    void _build_layout();
    void _set_progress(int value, bool completed = false);
    void _set_processing_state(bool is_processing);
    void _maximize_window();
    void _toggle_fullscreen();
    void _exit_fullscreen();

    // Analysis workflow.
    void _select_log();
    void _select_definition();
    void _restore_definition();
    void _load_definition(const std::string& path);
    void _refresh_signal_tree();
    void _refresh_selection_tree();
    void _add_selected_signal();
    void _remove_selected_signal();
    void _generate_report();
    std::optional<std::string> _select_report_path(const std::string& log_path);
    void _poll_analysis_events();
    void _analysis_failed(const std::string& failure);
    void _analysis_complete(const std::string& report_path);
    void _open_report();
    void _save_current_state();

    // Files dropped onto the window: one definition file or one log, as if browsed.
    void _drop_files(const std::vector<std::string>& paths);

    // Conversion between ASC and BLF.
    void _convert_log();
    std::optional<std::string> _select_conversion_path(const std::string& source_path,
                                                       const std::string& target_extension);
    // The worker's body: touches nothing of the window, only the queue it is given.
    static void _run_conversion(const std::string& source_path, const std::string& output_path, EventQueue& events);
    void _conversion_failed(const std::string& failure);
    void _conversion_complete(const std::string& output_path, std::int64_t count);

    // Updates: checks, the question, the download and the installer's start. The update
    // flow keeps the update event queue and the two flags.
    void _check_for_updates(bool manual = false);
    void _prompt_for_update(const UpdateInfo& update);
    void _download_and_install_update(const UpdateInfo& update);
    void _poll_update_events();
    void _start_update_installer(const std::string& installer);
    bool update_check_running() const;
    bool update_download_running() const;

private:
    void _set_window_title();
    void _install_drop_target();
    void _choose_log(const std::string& path);
    void _handle_analysis_event(const WindowEvent& event);
    void _create_update_flow(Opener* update_opener);
    void _build_update_cancel_button(QWidget* bar, QGridLayout* grid);

    void _build_header(QGridLayout* shell);
    void _build_source_stage(QGridLayout* shell);
    void _build_source_card(QGridLayout* stage, int column, bool is_log);
    void _build_workspace(QGridLayout* shell);
    void _build_library(QWidget* content);
    void _build_selection(QWidget* content);
    QWidget* _build_section_heading(QWidget* parent, const char* eyebrow, std::string_view title, std::string_view hint,
                                    ObservableText& badge);
    void _build_status_bar(QGridLayout* shell);
    std::pair<QFrame*, QWidget*> _create_card(QWidget* parent, const char* rail_look);
    std::pair<QTreeWidget*, QWidget*> _create_tree(QWidget* parent, const std::vector<int>& widths);
    QPushButton* _button(QWidget* parent, std::string_view key, const char* look);
    QLabel* _label(QWidget* parent, const std::string& text, const char* look);

    QWidget* shell_ = nullptr;
    std::unique_ptr<UpdateSeam> update_seam_;
    std::unique_ptr<UpdateFlow> update_flow_;
    Bindings bindings_;
};

}  // namespace tolvane::app
