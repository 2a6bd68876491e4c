/*
 * Sets up the main window and handles its language, progress and full-screen state. The
 * constructor restores the saved session into the observable texts, then applies the style, builds
 * the layout, attaches the watchers and starts the two event polls. Visible text goes through _t,
 * which reads `language`, so that field has to be right before a text is made. A language switch
 * builds the layout again, which replaces the widgets; the methods therefore test a widget handle
 * before using it and keep lasting values, such as the progress, in fields.
 */
#include "app/window/ruzede_app.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "app/core/app_data.hpp"
#include "app/core/resources.hpp"
#include "app/core/saved_state.hpp"
#include "app/window/guarded.hpp"
#include "app/window/palette.hpp"
#include "app/window/startup_steps.hpp"
#include "app/window/style_sheet.hpp"
#include "app/window/update_seam.hpp"
#include "i18n/app_text.hpp"
#include "i18n/language.hpp"

namespace tolvane::app {
namespace {

// Re-polishing is costly under a style sheet: only when the look changes.
void restyle(QWidget* widget, const char* look) {
    // A widget that never had a look yields an empty string here, so its first real look passes
    // this test.
    if (widget->property("look").toString() == QLatin1String(look)) return;
    set_look(widget, look);
    // Changing a property does not make Qt match the style sheet's selectors again; taking the
    // style off and putting it back does.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

std::string display_name(std::string_view code) {
    return std::string(LANGUAGE_OPTIONS[language_index(code)].display_name);
}

}  // namespace

RuzedeApp::RuzedeApp(QWidget* root_window, Dialogs& dialog_seam, Opener* update_opener)
    : root(root_window), dialogs(dialog_seam) {
    root->resize(1280, 780);
    root->setMinimumSize(1024, 640);
    root->setAttribute(Qt::WA_StyledBackground, true);  // the sheet's default background: CANVAS
    // Bound on the main window so they work whatever widget has the focus.
    auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), root);
    QObject::connect(f11, &QShortcut::activated, root, guarded([this] { _toggle_fullscreen(); }));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), root);
    QObject::connect(escape, &QShortcut::activated, root, guarded([this] { _exit_fullscreen(); }));
    _install_drop_target();

    // A field missing from the saved state falls back to an empty path, channel "1" or the default
    // language.
    const SavedState state = load_state();
    log_path.set(state.log_path.value_or(""));
    definition_path.set(state.definition_path.value_or(""));
    report_directory.set(state.report_directory.value_or(""));
    channel_number.set(state.channel.value_or("1"));
    const std::string saved_language = state.language.value_or(std::string(DEFAULT_LANGUAGE));
    language_name.set(display_name(saved_language));
    // Has to precede the window title and the ready status, the first texts translated here.
    language = normalize_language(saved_language);

    _set_window_title();
    status_text.set(_t("ready"));

    _configure_style();
    _build_layout();

    // Attached only after the saved values are set, so restoring them neither saves the state
    // again nor starts a language change.
    search_text.watch([this](const std::string&) { _refresh_signal_tree(); });
    channel_number.watch([this](const std::string&) { _save_current_state(); });
    language_name.watch([this](const std::string& name) { _change_language(name); });

    _restore_definition();

    // The flow must exist before the first update poll and the delayed check, which both call
    // through it.
    _create_update_flow(update_opener);
    _poll_analysis_events();
    _poll_update_events();
    // A zero delay runs this once control is back in the event loop, after the constructor has
    // finished. With root as the context object, both timers lapse if the window is destroyed
    // first.
    QTimer::singleShot(0, root, guarded([this] { _maximize_window(); }));
    QTimer::singleShot(1500, root, guarded([this] { _check_for_updates(); }));
}

// The destructor's body runs before any member is destroyed, so the bindings are released while
// the observable texts still exist.
RuzedeApp::~RuzedeApp() { bindings_.release(); }

std::string RuzedeApp::_t(std::string_view key, std::initializer_list<NamedValue> values) const {
    return translate(language.empty() ? std::string(DEFAULT_LANGUAGE) : language, key, values);
}

void RuzedeApp::_set_window_title() {
    root->setWindowTitle(
        QString::fromStdString(std::string(APP_DISPLAY_NAME) + " v" + APP_VERSION + " · " + _t("window_title")));
}

void RuzedeApp::_configure_style() {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    qApp->setStyleSheet(build_style_sheet(window_scale_factor()));
}

void RuzedeApp::_change_language(const std::string& name) {
    // Starting from the current code makes an unknown display name count as no change, and the
    // method returns below without a rebuild.
    std::string code = language;
    for (const auto& option : LANGUAGE_OPTIONS)
        if (option.display_name == name) code = std::string(option.code);
    if (code == language) return;

    // Assigned first, because the title, the status and the new layout are all translated with it.
    // The trees come out of the rebuild as new widgets, so both are refilled afterwards.
    language = code;
    _set_window_title();
    status_text.set(_t("ready"));
    _build_layout();
    _refresh_signal_tree();
    _refresh_selection_tree();
    _save_current_state();
}

void RuzedeApp::_set_progress(int value, bool completed) {
    progress_value = std::clamp(value, 0, 100);
    // Completion needs both the flag and a full bar: (130, true) is clamped to 100 and counts as
    // complete, while (80, true) stays in the processing look.
    progress_completed = completed && progress_value == 100;
    if (activity_progress) {
        activity_progress->setValue(progress_value);
        restyle(activity_progress, progress_completed ? "Complete" : "Processing");
    }
    if (progress_label) restyle(progress_label, progress_completed ? "CompleteProgress" : "ProcessingProgress");
    progress_text.set(std::to_string(progress_value) + "%");
}

void RuzedeApp::_set_processing_state(bool is_processing) {
    // A start shows 5% at once; passing false leaves the progress as it is.
    if (is_processing) _set_progress(5);
}

void RuzedeApp::_maximize_window() { root->setWindowState(root->windowState() | Qt::WindowMaximized); }

void RuzedeApp::_toggle_fullscreen() {
    // `full` is the state to enter, not the present one. Only the full-screen flag is changed, so
    // a maximized window is still maximized after leaving full screen.
    const bool full = !root->isFullScreen();
    root->setWindowState(full ? (root->windowState() | Qt::WindowFullScreen)
                              : (root->windowState() & ~Qt::WindowFullScreen));
    if (fullscreen_button)
        fullscreen_button->setText(QString::fromStdString(_t(full ? "exit_fullscreen" : "fullscreen")));
}

void RuzedeApp::_exit_fullscreen() {
    if (!root->isFullScreen()) return;
    root->setWindowState(root->windowState() & ~Qt::WindowFullScreen);
    if (fullscreen_button) fullscreen_button->setText(QString::fromStdString(_t("fullscreen")));
}

}  // namespace tolvane::app
