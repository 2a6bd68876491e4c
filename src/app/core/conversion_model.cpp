#include "app/core/conversion_model.hpp"

#include "app/core/conversion_job.hpp"
#include "app/core/file_paths.hpp"
#include "app/core/log_file_types.hpp"
#include "app/core/output_path.hpp"
#include "common/file_io.hpp"
#include "conversion/conversion_paths.hpp"

namespace tolvane::app {

void ConversionModel::convert_log() {
    if (jobs_.busy()) return;  // one job at a time, whatever the buttons show
    std::string source = analysis_.log_path();
    if (!is_conversion_source(source)) {
        // A file picked here is only converted; it does not become the current log.
        const auto chosen = context_.view().ask_open_file(
            {context_.text("choose_conversion_log"), log_file_types(context_.text("ruzede"))});
        if (!chosen) return;
        source = *chosen;
    }
    const std::string target = conversion_target_extension(source);
    const auto output = select_output_path(source, target);
    if (!output) return context_.set_status(context_.text("cancel_conversion"));
    if (is_same_file(source, *output)) {  // a link to the source, say: refused now, in the window's language
        context_.view().show_message(MessageKind::warning, context_.text("output_is_input_title"),
                                     context_.text("output_is_input_message", {{"name", *output}}));
        return context_.set_status(context_.text("cancel_conversion"));
    }
    // An MF4 log converts to either format: the name typed chooses.
    const std::string from = extension_label(lower_extension(source)), to = extension_label(lower_extension(*output));
    jobs_.start(
        JobKind::conversion,
        [this, from, to] {
            return context_.text("converting", {{"source", from}, {"target", to}});
        },
        [source, output = *output](const JobContext& on) -> JobResult {
            return run_conversion_job(source, output, on);
        },
        [this](const JobResult& result) { finished(result); });
}

std::optional<std::string> ConversionModel::select_output_path(const std::string& source,
                                                               const std::string& target_extension) {
    const std::string format = conversion_format_label(target_extension);
    SaveRequest request;
    request.title = context_.text("save_conversion", {{"format", format}});
    request.initial_directory = parent_folder(source);
    request.initial_name = conversion_file_name(source, target_extension);
    request.default_extension = target_extension;
    const std::vector<std::string> targets = conversion_target_extensions(source);
    for (const std::string& target : targets)
        request.file_types.push_back({conversion_format_label(target), "*" + target});
    request.file_types.push_back({context_.text("all_files"), "*.*"});
    return ask_output_path(
        context_.view(), context_.language_code(), std::move(request),
        [&targets](const std::string& answer) { return normalize_conversion_path(answer, targets); });
}

void ConversionModel::finished(const JobResult& result) {
    if (const auto* output = std::get_if<ConversionOutput>(&result)) {
        analysis_.set_log_path(output->output_path);
        context_.set_status(conversion_complete_status(context_.text("conversion_complete"), output->output_path,
                                                       static_cast<std::uint64_t>(output->count)));
        analysis_.save_state();  // a failure to save is said in the status line instead
        context_.view().show_message(
            MessageKind::info, context_.text("conversion_complete"),
            context_.text("conversion_result", {{"name", file_name(output->output_path)}, {"count", output->count}}));
    } else if (const auto* failed = std::get_if<JobFailed>(&result)) {
        context_.set_status(context_.text("conversion_failed"));
        context_.show_failure("conversion_failed", failed->failure, {.frame_key = "conversion_failure"});
    } else {
        context_.set_status(context_.text("cancel_conversion"));
    }
}

}  // namespace tolvane::app
