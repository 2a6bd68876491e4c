// The UI thread's side of the report job: draining the analysis event queue every
// 100 ms, the job's outcome, and opening the report.
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <any>
#include <cstdint>
#include <utility>

#include "app/core/app_log.hpp"
#include "app/window/file_paths.hpp"
#include "app/window/next_drain.hpp"
#include "app/window/ruzede_app.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"

namespace tolvane::app {

// `next` is given this same function as the follow-up call and is set up outside the try, so an
// event that throws does not end the polling.
void RuzedeApp::_poll_analysis_events() {
    const NextDrain next(root, [this] { _poll_analysis_events(); });
    try {
        while (auto event = analysis_events->try_take()) _handle_analysis_event(*event);
    } catch (...) {
        // The failed event is dropped; the ones behind it wait for the next drain.
    }
}

// The event's name decides the type its payload must have. `any_cast` wants that exact type and
// throws otherwise, which makes the drain drop the event. Any name not listed is taken as a
// finished report with its path, so a new kind of event needs its own branch before the last one.
void RuzedeApp::_handle_analysis_event(const WindowEvent& event) {
    if (event.name == "progress") {
        _set_progress(std::any_cast<int>(event.payload));
    } else if (event.name == "failed") {
        _analysis_failed(std::any_cast<std::string>(event.payload));
    } else if (event.name == "conversion_failed") {
        _conversion_failed(std::any_cast<std::string>(event.payload));
    } else if (event.name == "conversion_complete") {
        // The cast to a reference reads the pair in place. Its type must match the one
        // `_run_conversion` puts, down to the 64-bit count.
        const auto& [path, count] = std::any_cast<const std::pair<std::string, std::int64_t>&>(event.payload);
        _conversion_complete(path, count);
    } else {
        _analysis_complete(std::any_cast<std::string>(event.payload));
    }
}

// Puts the controls back before the dialog opens, so the window behind it already shows the
// failure. `latest_report` is left alone: an earlier report can still be opened.
void RuzedeApp::_analysis_failed(const std::string& failure) {
    if (analyze_button) analyze_button->setEnabled(true);
    _set_processing_state(false);
    _set_progress(0);
    status_text.set(_t("report_failed"));
    dialogs.show_error(root, _t("analysis_failed"), failure);
}

// `latest_report` must be set before `_open_report`, which takes the path from there.
void RuzedeApp::_analysis_complete(const std::string& report_path) {
    latest_report = report_path;
    if (analyze_button) analyze_button->setEnabled(true);
    if (open_button) open_button->setEnabled(true);
    _set_processing_state(false);
    _set_progress(100, true);
    status_text.set(_t("report_ready", {{"name", file_name(report_path)}}));
    _open_report();
}

void RuzedeApp::_open_report() {
    // Does nothing, without a message, when no report was made yet or its file has since been
    // moved or deleted.
    if (!latest_report || !is_regular_file(*latest_report)) return;
    try {
        dialogs.open_with_default_application(*latest_report);
    } catch (const std::exception& error) {
        // Logged before the dialog, so the cause is on record while the message is still open.
        log_error("无法打开报告：" + *latest_report, error);
        dialogs.show_error(root, _t("open_error"), _t("open_error_message", {{"error", failure_text(error)}}));
    }
}

}  // namespace tolvane::app
