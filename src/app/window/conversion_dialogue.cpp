// Conversion in the window: choosing the source and the output, the worker that runs
// the conversion, and the handlers of its two result events on the analysis queue.
#include <QPushButton>
#include <cstdint>
#include <thread>
#include <utility>

#include "app/window/file_paths.hpp"
#include "app/window/ruzede_app.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "conversion/conversion_paths.hpp"
#include "conversion/convert_log.hpp"

namespace tolvane::app {

// Runs on the UI thread up to the start of the worker. The worker's result returns as an event on
// the analysis queue, and the drain passes it to `_conversion_failed` or `_conversion_complete`.
void RuzedeApp::_convert_log() {
    std::string source = log_path.get();
    if (!is_conversion_source(source)) {
        // A file picked here is only converted; it does not become the current log.
        const auto chosen =
            dialogs.open_file(root, _t("choose_conversion_log"), {},
                              {{_t("ruzede"), "*.asc *.blf"}, {"Vector ASC", "*.asc"}, {"Vector BLF", "*.blf"}});
        // Cancelling here leaves the status line as it was; cancelling the choice of output below
        // is noted there.
        if (!chosen) return;
        source = *chosen;
    }
    const std::string target = conversion_target_extension(source);
    const auto output = _select_conversion_path(source, target);
    if (!output) {
        status_text.set(_t("cancel_conversion"));
        return;
    }
    // Stays disabled until one of the two result handlers enables it again, so the button can't
    // start a second conversion meanwhile.
    if (convert_button) convert_button->setEnabled(false);
    status_text.set(
        _t("converting", {{"source", extension_label(lower_extension(source))}, {"target", extension_label(target)}}));
    _set_processing_state(true);
    // The thread is detached and may outlast the window, so it captures copies and the queue but
    // not `this`. `_run_conversion` must therefore stay static and leave widgets alone.
    std::thread([source, output = *output, events = analysis_events] {
        _run_conversion(source, output, *events);
    }).detach();
}

// Returns nothing when the dialog is cancelled or answered with an empty name. `target_extension`
// carries its dot, so ".blf" gives the filter "*.blf".
std::optional<std::string> RuzedeApp::_select_conversion_path(const std::string& source_path,
                                                              const std::string& target_extension) {
    const std::string format = conversion_format_label(target_extension);
    SaveRequest request;
    request.title = _t("save_conversion", {{"format", format}});
    request.initial_directory = parent_folder(source_path);
    request.initial_name = conversion_file_name(source_path, target_extension);
    request.default_extension = target_extension;
    request.file_types = {{format, "*" + target_extension}, {_t("all_files"), "*.*"}};
    const auto answer = dialogs.save_file(root, request);
    if (!answer || answer->empty()) return std::nullopt;
    // The typed name is not used as it stands: it is first brought in line with the target
    // extension.
    return normalize_conversion_path(*answer, target_extension);
}

// Runs on the worker thread and puts exactly one event, whichever way the conversion ends. Without
// that event the button would stay disabled and the window would go on showing a conversion in
// progress. No exception may leave this function, as that would end the whole process.
void RuzedeApp::_run_conversion(const std::string& source_path, const std::string& output_path, EventQueue& events) {
    std::int64_t count = 0;
    try {
        count = static_cast<std::int64_t>(convert_log(source_path, output_path));
    } catch (const std::exception& error) {
        events.put("conversion_failed", failure_text(error));
        return;
    } catch (...) {
        // Wrapped as a `std::string` because the handler's `any_cast` asks for that type.
        events.put("conversion_failed", std::string("Exception"));
        return;
    }
    events.put("conversion_complete", std::pair<std::string, std::int64_t>(output_path, count));
}

// Back on the UI thread. The current log stays as it was, and the dialog comes last, after the
// controls are usable again.
void RuzedeApp::_conversion_failed(const std::string& failure) {
    if (convert_button) convert_button->setEnabled(true);
    _set_processing_state(false);
    _set_progress(0);
    status_text.set(_t("conversion_failed"));
    dialogs.show_error(root, _t("conversion_failed"), failure);
}

// Makes the converted file the current log. The button and progress are restored first, so they
// are right even when saving the state throws.
void RuzedeApp::_conversion_complete(const std::string& output_path, std::int64_t count) {
    if (convert_button) convert_button->setEnabled(true);
    _set_processing_state(false);
    _set_progress(100, true);
    log_path.set(output_path);
    _save_current_state();  // a failure here ends the handling: nothing is announced
    const auto shown = static_cast<std::uint64_t>(count);
    status_text.set(conversion_complete_status(_t("conversion_complete"), output_path, shown));
    dialogs.show_info(root, _t("conversion_complete"),
                      _t("conversion_result", {{"name", file_name(output_path)}, {"count", count}}));
}

}  // namespace tolvane::app
