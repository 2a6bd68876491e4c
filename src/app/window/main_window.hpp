#pragma once
// The main window: a dark, card-based layout over the Qt-free window model. The cards
// tell the model what the user did; the model tells the window what to show, and the
// window hands it to the card that shows it. Built once; a language switch only sets
// the texts again, so selections, scroll positions and a running job's line stay.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/core/main_window_model.hpp"
#include "app/core/main_window_view.hpp"

namespace tolvane::app {

class AnalysisSetCard;
class DefinitionCard;
class HeaderCard;
class IndexCard;
class LogCard;
class StatusCard;
class WindowDialogs;

class MainWindow : public QWidget, private MainWindowView {
    Q_OBJECT

public:
    // The dialogs are kept by reference and must outlive the window.
    explicit MainWindow(WindowDialogs& dialogs, const ModelSettings& settings = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Builds the window's cards and restores the saved state; the automatic update
    // check follows 1500 ms later. Call once, after the scale factor is set.
    void start();

    // Files given on the command line or by a second start: each taken as a drop of it alone,
    // except the logs among them, which are the parts of one recording; the window comes to
    // the front.
    void open_files(const std::vector<std::string>& paths);

    // Valid from construction on, even before start(), and as long as the window lives.
    MainWindowModel& model() { return *model_; }
    const MainWindowModel& model() const { return *model_; }

signals:
    // The status line now reads `text`.
    void status_changed(const QString& text);

public slots:
    void toggle_fullscreen();
    void exit_fullscreen();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // MainWindowView
    void show_language() override;
    void show_log_paths(const std::vector<std::string>& paths) override;
    void show_definition_path(const std::string& path) override;
    void show_channel(ChannelChoice channel) override;
    void show_search(const std::string& query) override;
    void show_time_range(const TimeRange& range) override;
    void show_status(const std::string& text) override;
    void show_status_details(const std::string& text) override;
    void show_progress(int percent, bool completed) override;
    void show_controls(const ControlState& controls) override;
    void show_signal_index(const SignalIndex& index, const std::vector<std::size_t>& visible,
                           const std::string& count_text) override;
    void show_analysis_set(const AnalysisSet& set, const std::string& count_text) override;
    void show_counts(const std::string& index_count, const std::string& set_count) override;
    std::optional<std::string> ask_open_file(const OpenRequest& request) override;
    std::vector<std::string> ask_open_files(const OpenRequest& request) override;
    std::optional<std::string> ask_save_file(const SaveRequest& request) override;
    bool ask_overwrite(const std::string& path) override;
    bool ask_yes_no(const std::string& title, const std::string& text) override;
    std::optional<std::string> ask_text(const std::string& title, const std::string& label) override;
    void show_message(MessageKind kind, const std::string& title, const std::string& text) override;
    void open_with_default_application(const std::string& path, const std::stop_token& stop) override;
    void wake_ui_thread() override;
    void close_after(std::chrono::milliseconds delay) override;

    void fit_to_screen();
    // The cards in their places, once (main_window_layout.cpp).
    void build_layout();

    WindowDialogs& dialogs_;
    std::unique_ptr<MainWindowModel> model_;
    bool started_ = false;

    HeaderCard* header_ = nullptr;
    DefinitionCard* definition_card_ = nullptr;
    LogCard* log_card_ = nullptr;
    IndexCard* index_card_ = nullptr;
    AnalysisSetCard* set_card_ = nullptr;
    StatusCard* status_card_ = nullptr;
};

}  // namespace tolvane::app
