// The main window's side of the model: what it shows, the questions it asks, files
// dropped on it, keys, the wheel, full screen and the close.
#include "app/window/main_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

#include "app/core/app_data.hpp"
#include "app/window/qt_translations.hpp"
#include "app/window/signal_list_model.hpp"
#include "app/window/startup_steps.hpp"
#include "app/window/style_sheet.hpp"
#include "app/window/window_dialogs.hpp"

namespace tolvane::app {
namespace {

constexpr int kWidth = 1280, kHeight = 780, kMinimumWidth = 1024, kMinimumHeight = 640;
constexpr int kUpdateCheckDelayMs = 1500;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Re-polishing is costly under a style sheet: only when the look changes.
void restyle(QWidget* widget, const char* look) {
    if (widget->property("look").toString() == QLatin1String(look)) return;
    set_look(widget, look);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// The selected rows of a list, in list order.
std::vector<std::size_t> chosen_rows(QTreeView* list) {
    std::vector<std::size_t> rows;
    if (!list || !list->selectionModel()) return rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(index.row()));
    std::ranges::sort(rows);
    return rows;
}

bool is_enter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

}  // namespace

MainWindow::MainWindow(WindowDialogs& dialogs, const ModelSettings& settings, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs) {
    setObjectName("RuzedeApp");
    setAttribute(Qt::WA_StyledBackground, true);  // the sheet's default background: kCanvas
    setAcceptDrops(true);
    index_rows_ = new SignalListModel(this);
    set_rows_ = new SignalListModel(this);
    model_ = std::make_unique<MainWindowModel>(static_cast<MainWindowView&>(*this), settings);
    // Bound on the window so they work whatever widget has the focus.
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, this,
            &MainWindow::toggle_fullscreen);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &MainWindow::exit_fullscreen);
}

MainWindow::~MainWindow() {
    model_->shutdown();  // the workers first: they may still post to this window
    delete shell_;       // the lists show the model's records
    shell_ = nullptr;
}

void MainWindow::start() {
    if (started_) return;
    started_ = true;
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    qApp->setStyleSheet(build_style_sheet(window_scale_factor()));
    fit_to_screen();
    model_->context().run_handler([this] { model_->start(); });
    // Keyboard focus starts in the search, never on a drop-down a stray key or wheel would change.
    if (search_entry_) search_entry_->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, this, [this] { setWindowState(windowState() | Qt::WindowMaximized); });
    QTimer::singleShot(kUpdateCheckDelayMs, this, guarded([this] { model_->updates().check_for_updates(false); }));
}

// On a screen smaller than the window (or at a large scale factor) the window, and so its
// status bar, stays within the available screen.
void MainWindow::fit_to_screen() {
    const QScreen* shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize room = shown_on ? shown_on->availableGeometry().size() : QSize(kWidth, kHeight);
    setMinimumSize(std::min(kMinimumWidth, room.width()), std::min(kMinimumHeight, room.height()));
    resize(std::min(kWidth, room.width()), std::min(kHeight, room.height()));
}

void MainWindow::show_language() {
    install_qt_translations(model_->language_code());
    setWindowTitle(q(model_->window_title()));
    const bool had_focus = language_combo_ && language_combo_->hasFocus();
    build_layout();
    show_everything();
    if (had_focus && language_combo_) language_combo_->setFocus(Qt::OtherFocusReason);
}

// A rebuilt layout shows the model's state at once.
void MainWindow::show_everything() {
    const MainWindowModel& m = *model_;
    show_log_path(m.analysis().log_path());
    show_definition_path(m.analysis().definition_path());
    show_channel(m.analysis().channel());
    show_status(m.context().status());
    show_progress(m.jobs().progress(), m.jobs().progress_completed());
    show_controls(m.context().controls());
    if (search_entry_) search_entry_->setText(q(m.analysis().search_text()));
}

void MainWindow::show_log_path(const std::string& path) {
    if (!log_entry_ || log_entry_->text() == q(path)) return;
    log_entry_->setText(q(path));
    log_entry_->setCursorPosition(0);  // a long path shows its beginning
}

void MainWindow::show_definition_path(const std::string& path) {
    if (!definition_entry_ || definition_entry_->text() == q(path)) return;
    definition_entry_->setText(q(path));
    definition_entry_->setCursorPosition(0);
}

void MainWindow::show_channel(const std::string& channel) {
    if (channel_combo_) channel_combo_->setCurrentText(q(channel));
}

void MainWindow::show_status(const std::string& text) {
    if (status_label_) status_label_->setText(q(text));
    emit status_changed(q(text));
}

void MainWindow::show_progress(int percent, bool completed) {
    if (progress_bar_) {
        progress_bar_->setValue(percent);
        restyle(progress_bar_, completed ? "Complete" : "Processing");
    }
    if (progress_label_) {
        progress_label_->setText(QString::number(percent) + "%");
        restyle(progress_label_, completed ? "CompleteProgress" : "ProcessingProgress");
    }
}

void MainWindow::show_controls(const ControlState& controls) {
    if (generate_button_) generate_button_->setEnabled(controls.generate);
    if (convert_button_) convert_button_->setEnabled(controls.convert);
    if (update_button_) update_button_->setEnabled(controls.update);
    if (open_button_) open_button_->setEnabled(controls.open_report);
    if (cancel_download_button_) cancel_download_button_->setVisible(controls.cancel_download);
}

void MainWindow::show_signal_index(const SignalIndex& index, const std::vector<std::size_t>& visible,
                                   const std::string& count_text) {
    index_rows_->show_index(index, visible);
    if (index_badge_) index_badge_->setText(q(count_text));
}

void MainWindow::show_analysis_set(const AnalysisSet& set, const std::string& count_text) {
    set_rows_->show_definitions(set.definitions());
    if (set_badge_) set_badge_->setText(q(count_text));
}

std::optional<std::string> MainWindow::ask_open_file(const OpenRequest& request) {
    return dialogs_.open_file(this, request);
}
std::optional<std::string> MainWindow::ask_save_file(const SaveRequest& request) {
    return dialogs_.save_file(this, request);
}
bool MainWindow::ask_overwrite(const std::string& path) { return dialogs_.ask_overwrite(this, path); }
bool MainWindow::ask_yes_no(const std::string& title, const std::string& text) {
    return dialogs_.ask_yes_no(this, title, text);
}
void MainWindow::show_message(MessageKind kind, const std::string& title, const std::string& text) {
    dialogs_.show_message(this, kind, title, text);
}
void MainWindow::open_with_default_application(const std::string& path, const std::stop_token& stop) {
    dialogs_.open_with_default_application(path, stop);
}

void MainWindow::wake_ui_thread() {
    // Queued onto the UI thread; dropped by Qt if the window is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { model_->deliver_events(); }, Qt::QueuedConnection);
}

void MainWindow::close_after(std::chrono::milliseconds delay) { QTimer::singleShot(delay, this, &QWidget::close); }

void MainWindow::add_chosen_signals() {
    model_->context().run_handler([this] { model_->analysis().add_signals(chosen_rows(signal_list_)); });
}

void MainWindow::remove_chosen_signals() {
    model_->context().run_handler([this] { model_->analysis().remove_signals(chosen_rows(selection_list_)); });
}

void MainWindow::toggle_fullscreen() {
    const bool full = !isFullScreen();
    setWindowState(full ? (windowState() | Qt::WindowFullScreen) : (windowState() & ~Qt::WindowFullScreen));
    if (fullscreen_button_) fullscreen_button_->setText(q(text(full ? "exit_fullscreen" : "fullscreen")));
}

void MainWindow::exit_fullscreen() {
    if (!isFullScreen()) return;
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    if (fullscreen_button_) fullscreen_button_->setText(q(text("fullscreen")));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Running jobs stop and are waited for; their unfinished files never take a final name.
    model_->shutdown();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        paths.push_back(
            (url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString()).toStdString());
    event->acceptProposedAction();
    model_->context().run_handler([this, &paths] { model_->analysis().drop_files(paths); });
}

void MainWindow::watch_keys(QWidget* widget) { widget->installEventFilter(this); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        // A wheel over a drop-down without focus scrolls past it instead of changing it.
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (combo && !combo->hasFocus()) {
            event->ignore();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && is_enter(static_cast<QKeyEvent*>(event))) {
        if (auto* pressed = qobject_cast<QPushButton*>(watched)) {
            if (pressed->isEnabled()) pressed->click();
            return true;
        }
        if (watched == signal_list_) {
            add_chosen_signals();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tolvane::app
