// The model's conversion between ASC and BLF: source and output, the job, its outcome.
#include "app/core/conversion_job.hpp"
#include "app/core/file_paths.hpp"
#include "app/core/log_file_types.hpp"
#include "app/core/main_window_model.hpp"
#include "common/file_io.hpp"
#include "conversion/conversion_paths.hpp"

namespace tolvane::app {

// Settles one source and one output, then hands both to a worker. Each early return comes before
// begin_job, so a cancelled dialog leaves no job to end.
void MainWindowModel::convert_log() {
    if (job_ != JobKind::none) return;  // one job at a time, whatever the buttons show
    std::string source = log_path_;
    if (!is_conversion_source(source)) {
        // A file picked here is only converted; it does not become the current log.
        const auto chosen = view_.ask_open_file({text("choose_conversion_log"), log_file_types(text("ruzede"))});
        // Ends without a word in the status line, whereas a cancelled save below reports the
        // cancel there.
        if (!chosen) return;
        source = *chosen;
    }
    const std::string target = conversion_target_extension(source);
    const auto output = select_conversion_path(source, target);
    if (!output) return set_status_text(text("cancel_conversion"));
    // An MF4 log converts to either format: the name typed chooses.
    const std::string from = extension_label(lower_extension(source)), to = extension_label(lower_extension(*output));
    // The job begins before its worker starts, so the worker cannot post an event ahead of it. The
    // labels are copied into the callable, which can then be worded after this call has returned.
    begin_job(JobKind::conversion, [this, from, to] { return text("converting", {{"source", from}, {"target", to}}); });
    // The worker owns copies of both paths, and what it has to tell goes through `post`.
    workers_.start([source, output = *output, post = event_sink()](const std::stop_token& stop) {
        run_conversion_job(source, output, stop, post);
    });
}

// `target_extension` sets the title, the suggested name and the default extension, while the type
// list offers each format the source converts to. The caller takes a missing result as a cancel.
std::optional<std::string> MainWindowModel::select_conversion_path(const std::string& source,
                                                                   const std::string& target_extension) {
    const std::string format = conversion_format_label(target_extension);
    SaveRequest request;
    request.title = text("save_conversion", {{"format", format}});
    request.initial_directory = parent_folder(source);
    request.initial_name = conversion_file_name(source, target_extension);
    request.default_extension = target_extension;
    // The normalizing lambda below refers to this local list, so it must not be kept beyond this
    // call.
    const std::vector<std::string> targets = conversion_target_extensions(source);
    for (const std::string& target : targets)
        request.file_types.push_back({conversion_format_label(target), "*" + target});
    request.file_types.push_back({text("all_files"), "*.*"});
    return ask_output_path(std::move(request), [&targets](const std::string& answer) {
        return normalize_conversion_path(answer, targets);
    });
}

// The job is ended first, and the message box comes last so that the path, the status line and the
// saved state are up to date while it is open.
void MainWindowModel::conversion_complete(const ConversionComplete& complete) {
    end_job(100, true);
    // The output becomes the next source: after log.asc was converted to log.blf, convert_log
    // starts from log.blf.
    log_path_ = complete.output_path;
    view_.show_log_path(log_path_);
    set_status_text(conversion_complete_status(text("conversion_complete"), complete.output_path,
                                               static_cast<std::uint64_t>(complete.count)));
    save_current_state();
    view_.show_message(
        MessageKind::info, text("conversion_complete"),
        text("conversion_result", {{"name", file_name(complete.output_path)}, {"count", complete.count}}));
}

// The bar goes back to 0, and log_path_ is left alone, so the log that was current before the job
// still is.
void MainWindowModel::conversion_failed(const ConversionFailed& failed) {
    end_job(0, false);
    set_status_text(text("conversion_failed"));
    show_failure("conversion_failed", failed.failure, {.frame_key = "conversion_failure"});
}

}  // namespace tolvane::app
