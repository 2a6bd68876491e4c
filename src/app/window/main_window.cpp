// The main window's side of the model: what it shows through its cards, the questions
// it asks, files dropped on it, full screen and the close.
#include "app/window/main_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "app/window/header_card.hpp"
#include "app/window/list_cards.hpp"
#include "app/window/qt_translations.hpp"
#include "app/window/source_cards.hpp"
#include "app/window/startup_steps.hpp"
#include "app/window/status_card.hpp"
#include "app/window/window_dialogs.hpp"

namespace tolvane::app {
namespace {

// Upper bounds rather than fixed sizes: fit_to_screen lowers each one that the available screen
// can't hold.
constexpr int kWidth = 1280, kHeight = 780, kMinimumWidth = 1024, kMinimumHeight = 640;
constexpr int kUpdateCheckDelayMs = 1500;

}  // namespace

MainWindow::MainWindow(WindowDialogs& dialogs, const ModelSettings& settings, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs) {
    setObjectName("RuzedeApp");
    setAttribute(Qt::WA_StyledBackground, true);  // the sheet's default background: kCanvas
    setAcceptDrops(true);
    // MainWindowView is a private base, so this conversion compiles only inside the class. The
    // model receives the view while the card pointers are still null; the show_ methods that
    // forward to cards must not run before build_layout.
    model_ = std::make_unique<MainWindowModel>(static_cast<MainWindowView&>(*this), settings);
    // Bound on the window so they work whatever widget has the focus.
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, this,
            &MainWindow::toggle_fullscreen);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &MainWindow::exit_fullscreen);
}

// Members are destroyed before the QWidget base deletes its children. Without the explicit
// deletion here the cards would outlive model_, which they hold by reference.
MainWindow::~MainWindow() {
    model_->shutdown();  // the workers first: they may still post to this window
    // The lists show the model's records: the cards go before the model.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void MainWindow::start() {
    // A second call would build another layout and start the model again.
    if (started_) return;
    started_ = true;
    apply_window_look();
    fit_to_screen();
    // Must come before the model starts, because restoring the saved state calls show_ methods
    // that dereference the card pointers.
    build_layout();
    model_->context().run_handler([this] { model_->start(); });
    // Keyboard focus starts in the search, never on a drop-down a stray key or wheel would change.
    index_card_->search_entry()->setFocus(Qt::OtherFocusReason);
    // The zero delay postpones this until the event loop runs, after start() has returned. Adding
    // the flag to the current state keeps any other state, such as full screen.
    QTimer::singleShot(0, this, [this] { setWindowState(windowState() | Qt::WindowMaximized); });
    // With this window as the timer's context, the check is dropped if the window is destroyed
    // during the delay.
    QTimer::singleShot(kUpdateCheckDelayMs, this, [this] {
        model_->context().run_handler([this] { model_->updates().check_for_updates(false); });
    });
}

// On a screen smaller than the window (or at a large scale factor) the window, and so its
// status bar, stays within the available screen.
void MainWindow::fit_to_screen() {
    const QScreen* shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize room = shown_on ? shown_on->availableGeometry().size() : QSize(kWidth, kHeight);
    // The minimum has to shrink too, since Qt would otherwise enlarge the resize below back up to
    // it. With 1100 x 600 available, the minimum becomes 1024 x 600 and the size 1100 x 600.
    setMinimumSize(std::min(kMinimumWidth, room.width()), std::min(kMinimumHeight, room.height()));
    resize(std::min(kWidth, room.width()), std::min(kHeight, room.height()));
}

void MainWindow::show_language() {
    // Qt's translation changes first, so whatever the cards look up through Qt while refreshing is
    // already in the new language.
    install_qt_translations(model_->language());
    setWindowTitle(q(model_->window_title()));
    header_->retranslate();
    definition_card_->retranslate();
    log_card_->retranslate();
    index_card_->retranslate();
    set_card_->retranslate();
    status_card_->retranslate();
}

void MainWindow::show_log_paths(const std::vector<std::string>& paths) { log_card_->show_paths(paths); }
void MainWindow::show_definition_path(const std::string& path) { definition_card_->show_path(path); }
void MainWindow::show_channel(ChannelChoice channel) { log_card_->show_channel(channel); }
void MainWindow::show_search(const std::string& query) { index_card_->show_search(query); }
void MainWindow::show_time_range(const TimeRange& range) { log_card_->show_time_range(range); }

void MainWindow::show_status(const std::string& text) {
    status_card_->show_status(text);
    // Emitted after the card is updated, so a listener that inspects the window finds the new text
    // there.
    emit status_changed(q(text));
}

void MainWindow::show_status_details(const std::string& text) { status_card_->show_details(text); }

void MainWindow::show_progress(int percent, bool completed) { status_card_->show_progress(percent, completed); }

void MainWindow::show_controls(const ControlState& controls) {
    header_->show_update_enabled(controls.update);
    log_card_->show_convert_enabled(controls.convert);
    set_card_->show_controls(controls);
    status_card_->show_controls(controls);
}

void MainWindow::show_signal_index(const SignalIndex& index, const std::vector<std::size_t>& visible,
                                   const std::string& count_text) {
    index_card_->show_index(index, visible, count_text);
}

void MainWindow::show_analysis_set(const AnalysisSet& set, const std::string& count_text) {
    set_card_->show_set(set, count_text);
}

void MainWindow::show_counts(const std::string& index_count, const std::string& set_count) {
    index_card_->show_count(index_count);
    set_card_->show_count(set_count);
}

// This and the questions below pass the window as the dialog's parent. QtDialogs runs a nested
// event loop until the user answers, so timers and queued calls such as deliver_events can run
// before the answer comes back; an empty result means no file was chosen.
std::optional<std::string> MainWindow::ask_open_file(const OpenRequest& request) {
    return dialogs_.open_file(this, request);
}
std::vector<std::string> MainWindow::ask_open_files(const OpenRequest& request) {
    return dialogs_.open_files(this, request);
}
std::optional<std::string> MainWindow::ask_save_file(const SaveRequest& request) {
    return dialogs_.save_file(this, request);
}
bool MainWindow::ask_overwrite(const std::string& path) { return dialogs_.ask_overwrite(this, path); }
bool MainWindow::ask_yes_no(const std::string& title, const std::string& text) {
    return dialogs_.ask_yes_no(this, title, text);
}
std::optional<std::string> MainWindow::ask_text(const std::string& title, const std::string& label) {
    return dialogs_.ask_text(this, title, label);
}
void MainWindow::show_message(MessageKind kind, const std::string& title, const std::string& text) {
    dialogs_.show_message(this, kind, title, text);
}
void MainWindow::open_with_default_application(const std::string& path, const std::stop_token& stop) {
    // QtDialogs waits inside this call and hands the token on to that wait.
    dialogs_.open_with_default_application(path, stop);
}

// Can be called from a worker thread, and returns before the events are delivered. Even on the UI
// thread the delivery happens in a later turn of the event loop, and each call queues its own.
void MainWindow::wake_ui_thread() {
    // Queued onto the UI thread; dropped by Qt if the window is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { model_->deliver_events(); }, Qt::QueuedConnection);
}

// Goes through closeEvent like a close by the user, so the model is shut down the same way.
void MainWindow::close_after(std::chrono::milliseconds delay) { QTimer::singleShot(delay, this, &QWidget::close); }

void MainWindow::toggle_fullscreen() {
    const bool full = !isFullScreen();
    // Only the full-screen bit changes. A maximized window holds both flags while full screen, so
    // clearing this one leaves it maximized again.
    setWindowState(full ? (windowState() | Qt::WindowFullScreen) : (windowState() & ~Qt::WindowFullScreen));
    // F11 and the header's own signal both arrive here, so the header is told the result instead
    // of tracking it itself.
    header_->show_fullscreen(full);
}

void MainWindow::exit_fullscreen() {
    // Escape outside full screen leaves the window and the header untouched.
    if (!isFullScreen()) return;
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    header_->show_fullscreen(false);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Running jobs stop and are waited for; their unfinished files never take a final name.
    model_->shutdown();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers no drop to a widget that hasn't accepted the drag, so content without URLs is
    // turned away here.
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
    // The handler captures the local paths by reference, which requires run_handler to finish
    // calling it before returning.
    model_->context().run_handler([this, &paths] { model_->analysis().drop_files(paths); });
}

void MainWindow::open_files(const std::vector<std::string>& paths) {
    model_->context().run_handler([this, &paths] { model_->analysis().open_files(paths); });
    // Raising a window doesn't restore it from the minimized state, so that flag is cleared first;
    // the others stay, and a maximized window comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

}  // namespace tolvane::app
