/*
 * Turns a conversion request into one job: the sources are settled first, then the output, and
 * each source is compared with the output before a worker starts. The job's callbacks split by
 * thread: the body works on copies of the paths and touches no model, while the status text and
 * the end handler run on the UI thread. A successful result replaces the current log in the
 * analysis model, so the next conversion starts from the new file.
 */
#include "app/core/conversion_model.hpp"

#include <algorithm>

#include "app/core/conversion_job.hpp"
#include "app/core/file_paths.hpp"
#include "app/core/log_file_types.hpp"
#include "app/core/output_path.hpp"
#include "common/file_io.hpp"
#include "conversion/conversion_paths.hpp"

namespace tolvane::app {

namespace {

// The sources' formats as the status line names them: ".ASC", or ".ASC+.BLF" for parts of both.
std::string source_labels(const std::vector<std::string>& sources) {
    // Labels keep the order in which they first appear, and letter case does not split them: parts
    // a.BLF, b.asc and c.blf give ".BLF+.ASC".
    std::vector<std::string> labels;
    for (const std::string& source : sources)
        if (std::string label = extension_label(lower_extension(source));
            std::ranges::find(labels, label) == labels.end())
            labels.push_back(std::move(label));
    std::string joined;
    for (const std::string& label : labels) {
        if (!joined.empty()) joined += '+';
        joined += label;
    }
    return joined;
}

}  // namespace

void ConversionModel::convert_log() {
    if (jobs_.busy()) return;  // one job at a time, whatever the buttons show
    std::vector<std::string> sources = analysis_.log_paths();
    // A single part the converter cannot read is enough to ask for files. The empty test is needed
    // because all_of is true for an empty list.
    if (sources.empty() ||
        !std::ranges::all_of(sources, [](const std::string& part) { return is_conversion_source(part); })) {
        // Files picked here are only converted; they do not become the current log.
        sources = distinct_files(context_.view().ask_open_files(
            {context_.text("choose_conversion_log"), log_file_types(context_.text("ruzede"))}));
        // Nothing chosen: the status line stays as it was, unlike after a cancelled save below.
        if (sources.empty()) return;
    }
    // The first part stands for the whole recording in the suggested folder and name, while the
    // formats offered depend on all the parts.
    const auto output = select_output_path(sources.front(), conversion_target_extensions(sources));
    if (!output) return context_.set_status(context_.text("cancel_conversion"));
    for (const std::string& source : sources) {
        if (!is_same_file(source, *output)) continue;
        // A part, or a link to one: refused now, in the window's language.
        context_.view().show_message(MessageKind::warning, context_.text("output_is_input_title"),
                                     context_.text("output_is_input_message", {{"name", *output}}));
        return context_.set_status(context_.text("cancel_conversion"));
    }
    // An MF4 log converts to either format: the name typed chooses.
    const std::string from = source_labels(sources), to = extension_label(lower_extension(*output));
    // The callbacks outlive this call, so paths and labels are captured by value. The status is a
    // callable, not a finished text, so that a language switch during the job can word it again.
    jobs_.start(
        JobKind::conversion,
        [this, from, to] {
            return context_.text("converting", {{"source", from}, {"target", to}});
        },
        [sources, output = *output](const JobContext& on) -> JobResult {
            return run_conversion_job(sources, output, on);
        },
        [this](const JobResult& result) { finished(result); });
}

// The first of `targets` sets the title, the suggested name and the default extension, so the list
// must not be empty. The caller takes a missing result as a cancel.
std::optional<std::string> ConversionModel::select_output_path(const std::string& first_source,
                                                               const std::vector<std::string>& targets) {
    SaveRequest request;
    request.title = context_.text("save_conversion", {{"format", conversion_format_label(targets.front())}});
    request.initial_directory = parent_folder(first_source);
    request.initial_name = conversion_file_name(first_source, targets.front());
    request.default_extension = targets.front();
    for (const std::string& target : targets)
        request.file_types.push_back({conversion_format_label(target), "*" + target});
    request.file_types.push_back({context_.text("all_files"), "*.*"});
    // `targets` is captured by reference, so the answer has to be normalized before this function
    // returns.
    return ask_output_path(
        context_.view(), context_.language(), std::move(request),
        [&targets](const std::string& answer) { return normalize_conversion_path(answer, targets); });
}

// Called from JobRunner::end, when the runner is already idle. Whatever is neither an output nor a
// failure counts as a cancel.
void ConversionModel::finished(const JobResult& result) {
    if (const auto* output = std::get_if<ConversionOutput>(&result)) {
        // The single output replaces the whole list of parts.
        analysis_.set_log_paths({output->output_path});
        context_.set_status(conversion_complete_status(context_.text("conversion_complete"), output->output_path,
                                                       static_cast<std::uint64_t>(output->count)));
        analysis_.save_state();  // a failure to save is said in the status line instead
        // The message box comes last because it may run a nested event loop: path, status and
        // saved state are in place by then.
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
