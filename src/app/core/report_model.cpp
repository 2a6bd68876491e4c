#include "app/core/report_model.hpp"

#include <algorithm>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/file_paths.hpp"
#include "app/core/output_path.hpp"
#include "app/core/report_job.hpp"
#include "app/core/report_path.hpp"
#include "app/core/status_texts.hpp"
#include "common/errors.hpp"

namespace tolvane::app {

void ReportModel::generate_report() {
    if (jobs_.busy()) return;  // one job at a time, whatever the buttons show
    MainWindowView& view = context_.view();
    const auto warn = [&](std::string_view title, std::string_view message) {
        view.show_message(MessageKind::warning, context_.text(title), context_.text(message));
    };
    const std::vector<std::string>& logs = analysis_.log_paths();
    if (logs.empty() || !std::ranges::all_of(logs, [](const std::string& part) { return is_regular_file(part); }))
        return warn("missing_log", "missing_log_message");
    if (analysis_.definitions().empty()) return warn("missing_definition", "missing_definition_message");
    if (analysis_.analysis_set().empty()) return warn("missing_signal", "missing_signal_message");
    const auto limits = parse_time_range(analysis_.time_range());
    if (!limits) return warn("invalid_time_range", "invalid_time_range_message");

    const auto report_path = select_report_path();
    if (!report_path) return context_.set_status(context_.text("cancel_report"));
    start(ReportJob{logs, analysis_.analysis_set().definitions(), analysis_.definitions(), *report_path,
                    analysis_.channel(), limits->start, limits->end, context_.language(),
                    analysis_.definition_files()});
    analysis_.save_state();  // the chosen report folder and the time range
}

void ReportModel::start(ReportJob job) {
    const std::optional<int> channel = job.channel.number();
    last_job_ = job;
    jobs_.start(
        JobKind::report,
        [this, channel] {
            return channel ? context_.text("generating", {{"channel", *channel}}) : context_.text("generating_all");
        },
        [job = std::move(job)](const JobContext& on) -> JobResult { return run_report_job(job, on); },
        [this, channel](const JobResult& result) { finished(result, channel); });
}

std::optional<std::string> ReportModel::select_report_path() {
    const std::string log_path = analysis_.log_path();  // the first part names a recording
    const std::string log_folder = parent_folder(log_path);
    const std::string preferred = analysis_.report_directory().empty() ? log_folder : analysis_.report_directory();
    SaveRequest request;
    request.title = context_.text("save_report");
    request.initial_directory = is_directory(preferred) ? preferred : log_folder;
    request.initial_name = context_.text("report_file", {{"name", name_without_extension(log_path)}});
    request.default_extension = ".html";
    request.file_types = {{context_.text("interactive_report"), "*.html"}, {context_.text("all_files"), "*.*"}};
    auto report_path = ask_output_path(context_.view(), context_.language(), std::move(request), normalize_report_path);
    if (report_path) analysis_.set_report_directory(parent_folder(*report_path));
    return report_path;
}

void ReportModel::finished(const JobResult& result, std::optional<int> channel) {
    if (const auto* output = std::get_if<ReportOutput>(&result)) {
        latest_report_ = output->report_path;
        context_.refresh_controls();
        std::string status = context_.text("report_ready", {{"name", file_name(output->report_path)}});
        const Language language = context_.language();
        if (output->frames_left_out != 0)
            status += " · " +
                      context_.text("frames_left_out", {{"count", static_cast<std::int64_t>(output->frames_left_out)}});
        if (!output->left_out.empty()) status += " · " + left_out_text(language, channel, output->left_out);
        context_.set_status(std::move(status));
        if (!output->left_out.empty())
            context_.set_status_details(left_out_text(language, channel, output->left_out, output->left_out.size()));
        open_report();
    } else if (const auto* failed = std::get_if<JobFailed>(&result)) {
        context_.set_status(context_.text("report_failed"));
        if (offer_to_leave_out_short_frames(failed->failure)) return;
        context_.show_failure("analysis_failed", failed->failure, {.frame_key = "analysis_failure"});
    } else {
        context_.set_status(context_.text("cancel_report"));
    }
}

// A frame too short for a signal: the failure's dialog asks whether to make the report
// again without such frames. False when the failure is another one (or the job left them
// out already), which is then shown as every failure is.
bool ReportModel::offer_to_leave_out_short_frames(const std::exception_ptr& failure) {
    if (!last_job_ || last_job_->skip_short_frames) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        const KeyedText* meaning = failure_meaning(error);
        if (!meaning || meaning->key != "frame_too_short_at") return false;
        log_error(context_.text("analysis_failed") + "：" + failure_text(error), error);
        if (!context_.view().ask_yes_no(
                context_.text("analysis_failed"),
                context_.text("short_frames_question",
                              {{"error", context_.failure_message(error, "analysis_failure")}})))
            return true;
    } catch (...) {
        return false;
    }
    ReportJob again = *last_job_;
    again.skip_short_frames = true;
    start(std::move(again));
    return true;
}

void ReportModel::open_report() {
    if (!latest_report_ || !is_regular_file(*latest_report_)) return;
    // The opener's verdict may take a while (it can wait for the browser to start).
    jobs_.run_in_background([this, path = *latest_report_](const std::stop_token& stop) {
        try {
            context_.view().open_with_default_application(path, stop);
        } catch (...) {
            jobs_.post(OpenFailed{path, std::current_exception()});
        }
    });
}

void ReportModel::open_failed(const OpenFailed& failed) {
    context_.show_failure("open_error", failed.failure, {"无法打开报告：" + failed.path, "open_error_message"});
}

}  // namespace tolvane::app
