#pragma once
// The main window: a dark, card-based layout over the Qt-free window model. The widgets
// tell the model what the user did; the model tells the window what to show.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/core/main_window_model.hpp"
#include "app/core/main_window_view.hpp"

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace tolvane::app {

class SignalListModel;
class WindowDialogs;

class MainWindow : public QWidget, private MainWindowView {
    Q_OBJECT

public:
    explicit MainWindow(WindowDialogs& dialogs, const ModelSettings& settings = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Builds the window's content and restores the saved state; the automatic update
    // check follows 1500 ms later. Call once, after the scale factor is set.
    void start();

    MainWindowModel& model() { return *model_; }
    const MainWindowModel& model() const { return *model_; }

signals:
    // The status line now reads `text`.
    void status_changed(const QString& text);

public slots:
    void toggle_fullscreen();
    void exit_fullscreen();

private slots:
    void add_chosen_signals();
    void remove_chosen_signals();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // MainWindowView
    void show_language() override;
    void show_log_path(const std::string& path) override;
    void show_definition_path(const std::string& path) override;
    void show_channel(const std::string& channel) override;
    void show_status(const std::string& text) override;
    void show_progress(int percent, bool completed) override;
    void show_controls(const ControlState& controls) override;
    void show_signal_index(const SignalIndex& index, const std::vector<std::size_t>& visible,
                           const std::string& count_text) override;
    void show_analysis_set(const AnalysisSet& set, const std::string& count_text) override;
    std::optional<std::string> ask_open_file(const OpenRequest& request) override;
    std::optional<std::string> ask_save_file(const SaveRequest& request) override;
    bool ask_overwrite(const std::string& path) override;
    bool ask_yes_no(const std::string& title, const std::string& text) override;
    void show_message(MessageKind kind, const std::string& title, const std::string& text) override;
    void open_with_default_application(const std::string& path, const std::stop_token& stop) override;
    void wake_ui_thread() override;
    void close_after(std::chrono::milliseconds delay) override;

    // A widget's handler, run through the model, which logs and shows any failure.
    template <class Handler>
    auto guarded(Handler body) {
        return [this, body = std::move(body)] { model_->context().run_handler(body); };
    }
    std::string text(std::string_view key) const { return model_->context().text(key); }
    void fit_to_screen();
    void show_everything();
    void watch_keys(QWidget* widget);

    // Layout, rebuilt whole on a language switch.
    void build_layout();
    void build_header(QGridLayout* shell);
    void build_source_stage(QGridLayout* shell);
    void build_source_card(QGridLayout* stage, int column, bool is_log);
    void build_workspace(QGridLayout* shell);
    void build_library(QWidget* content);
    void build_selection(QWidget* content);
    QWidget* build_section_heading(QWidget* parent, const char* eyebrow, std::string_view title, std::string_view hint,
                                   QPointer<QLabel>& badge);
    void build_status_bar(QBoxLayout* place);
    std::pair<QWidget*, QWidget*> create_card(QWidget* parent, const char* rail_look);
    QWidget* create_list(QWidget* parent, QPointer<QTreeView>& list, SignalListModel* rows,
                         const std::vector<int>& widths);
    QPushButton* button(QWidget* parent, std::string_view key, const char* look);
    QLabel* label(QWidget* parent, const std::string& text, const char* look);

    WindowDialogs& dialogs_;
    std::unique_ptr<MainWindowModel> model_;
    SignalListModel* index_rows_ = nullptr;
    SignalListModel* set_rows_ = nullptr;
    bool started_ = false;

    QWidget* shell_ = nullptr;
    QPointer<QComboBox> language_combo_, channel_combo_;
    QPointer<QLineEdit> definition_entry_, log_entry_, search_entry_;
    QPointer<QPushButton> fullscreen_button_, update_button_, convert_button_, generate_button_, open_button_,
        cancel_download_button_;
    QPointer<QTreeView> signal_list_, selection_list_;
    QPointer<QLabel> status_label_, progress_label_, index_badge_, set_badge_;
    QPointer<QProgressBar> progress_bar_;
};

}  // namespace tolvane::app
