// The model's analysis path: the log and definition files, the signal index and the
// analysis set, the checks before a report, the report job and opening its report.
#include <algorithm>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/file_paths.hpp"
#include "app/core/log_file_types.hpp"
#include "app/core/main_window_model.hpp"
#include "app/core/report_job.hpp"
#include "app/core/report_path.hpp"
#include "app/core/status_texts.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "definitions/load_definitions.hpp"

namespace tolvane::app {

void MainWindowModel::select_log() {
    std::vector<FileType> file_types = log_file_types(text("ruzede"));
    file_types.push_back({text("all_files"), "*.*"});
    const auto chosen = view_.ask_open_file({text("choose_log"), std::move(file_types)});
    if (chosen) choose_log_file(*chosen);
}

// Shared by the file dialog and the drop. Whether the file exists is not checked here;
// generate_report tests that when the log is needed.
void MainWindowModel::choose_log_file(const std::string& path) {
    log_path_ = path;
    view_.show_log_path(log_path_);
    set_status_text(text("log_ready", {{"name", file_name(path)}}));
    save_current_state();
}

void MainWindowModel::select_definition() {
    const auto chosen =
        view_.ask_open_file({text("choose_definition"),
                             {{text("definition_file"), "*.dbc *.xlsx"}, {"DBC", "*.dbc"}, {"Excel", "*.xlsx"}}});
    if (!chosen) return;
    definition_path_ = *chosen;
    view_.show_definition_path(definition_path_);
    load_definition(*chosen);
}

void MainWindowModel::drop_files(const std::vector<std::string>& paths) {
    if (paths.size() != 1) return set_status_text(drop_refused_many(language_));
    const std::string& path = paths.front();
    const std::string extension = lower_extension(path);
    // The extension is compared in lower case, so "CAR.DBC" counts as a definition file. A folder
    // fails both branches, whatever its name ends in, and gets the refusal.
    if (is_regular_file(path) && (extension == ".dbc" || extension == ".xlsx")) {
        definition_path_ = path;
        view_.show_definition_path(definition_path_);
        load_definition(path);
    } else if (is_regular_file(path) && is_log_path(path)) {
        choose_log_file(path);
    } else {
        set_status_text(drop_refused_kind(language_, file_name(path)));
    }
}

void MainWindowModel::load_definition(const std::string& path) {
    SignalDefinitions loaded;
    try {
        // Read into a local first, so the old definitions, index and analysis set are untouched
        // while reading can still throw.
        loaded = load_definitions(path);
    } catch (const std::exception& error) {
        // The analysis set stays; without definitions the checks refuse to use it.
        definitions_.clear();
        // The index has to follow the emptied definitions, and the refresh after it recomputes
        // visible_, whose positions would otherwise still point into the old index.
        index_.assign(definitions_);
        refresh_signal_index();
        show_failure("definition_error", error, {.frame_key = "definition_read_failure"});
        return;
    }
    definitions_ = std::move(loaded);
    index_.assign(definitions_);
    // The chosen signals came from the earlier definitions, so a successful load starts with an
    // empty set. A failed load returns before this and keeps them.
    analysis_set_.clear();
    refresh_signal_index();
    refresh_analysis_set();
    set_status_text(text("definition_indexed", {{"name", file_name(path)}, {"count", definitions_.size()}}));
    save_current_state();
}

void MainWindowModel::search(const std::string& query) {
    search_text_ = query;
    refresh_signal_index();
}

void MainWindowModel::refresh_signal_index() {
    // visible_ holds positions in index_, and the rows a widget reports are positions in visible_.
    // With visible_ = {4, 9}, row 1 means definition 9. It must therefore be recomputed whenever
    // the index or the search text changes.
    visible_ = index_.search(search_text_);
    view_.show_signal_index(
        index_, visible_,
        text("signal_count", {{"visible", static_cast<std::int64_t>(visible_.size())}, {"total", index_.size()}}));
}

void MainWindowModel::refresh_analysis_set() {
    view_.show_analysis_set(analysis_set_, text("selected_count", {{"count", analysis_set_.size()}}));
}

void MainWindowModel::add_signals(const std::vector<std::size_t>& visible_rows) {
    std::vector<std::size_t> rows = visible_rows;
    std::ranges::sort(rows);  // in list order, whatever order they were picked in
    // A row past the end of the shown list is skipped. A row given twice does no harm, since put
    // replaces the entry it already made.
    for (const auto row : rows)
        if (row < visible_.size()) analysis_set_.put(index_.definition(visible_[row]));
    refresh_analysis_set();
}

void MainWindowModel::remove_signals(const std::vector<std::size_t>& rows) {
    analysis_set_.remove_at(rows);
    refresh_analysis_set();
}

void MainWindowModel::generate_report() {
    if (job_ != JobKind::none) return;  // one job at a time, whatever the buttons show
    if (!is_regular_file(log_path_))
        return view_.show_message(MessageKind::warning, text("missing_log"), text("missing_log_message"));
    if (definitions_.empty())
        return view_.show_message(MessageKind::warning, text("missing_definition"), text("missing_definition_message"));
    if (analysis_set_.empty())
        return view_.show_message(MessageKind::warning, text("missing_signal"), text("missing_signal_message"));
    // This check must stay ahead of the std::stoi below, which throws on text that does not start
    // with a number.
    if (!is_can_channel(channel_))
        return view_.show_message(MessageKind::warning, text("invalid_channel"), text("invalid_channel_message"));

    const auto report_path = select_report_path();
    if (!report_path) return set_status_text(text("cancel_report"));
    const int channel = std::stoi(channel_);
    start_report_job(ReportJob{log_path_, analysis_set_.definitions(), definitions_, *report_path, channel, language_,
                               definition_path_});
    // Saved only once a path was chosen: select_report_path has then updated report_directory_,
    // while a cancelled dialog returned earlier and changed nothing.
    save_current_state();  // the chosen report folder
}

void MainWindowModel::start_report_job(ReportJob job) {
    const int channel = job.channel_number;
    // Kept apart from channel_, which the user may change while the job runs; report_complete
    // names the channel the report was made for.
    report_channel_ = channel;
    // A copy stays here because the job itself is moved into the worker below.
    // offer_to_leave_out_short_frames starts its second attempt from this copy.
    report_job_ = job;
    begin_job(JobKind::report, [this, channel] { return text("generating", {{"channel", channel}}); });
    workers_.start(
        [job = std::move(job), post = event_sink()](const std::stop_token& stop) { run_report_job(job, stop, post); });
}

std::optional<std::string> MainWindowModel::ask_output_path(
    SaveRequest request, const std::function<std::string(const std::string&)>& normalize) {
    // Repeats until a path is free, an overwrite is agreed to or the dialog is cancelled.
    // Cancelling, like an empty answer, gives nullopt.
    while (true) {
        const auto answer = view_.ask_save_file(request);
        if (!answer || answer->empty()) return std::nullopt;
        // The question is about the file that will be written, after its extension is set.
        const std::string path = normalize(*answer);
        if (!path_exists(path) || view_.ask_overwrite(path)) return path;
        // After a refused overwrite the dialog opens again at the refused folder and name, so the
        // user can alter the name instead of starting over.
        request.initial_directory = parent_folder(path);
        request.initial_name = file_name(path);
    }
}

std::optional<std::string> MainWindowModel::select_report_path() {
    const std::string log_folder = parent_folder(log_path_);
    const std::string preferred = report_directory_.empty() ? log_folder : report_directory_;
    SaveRequest request;
    request.title = text("save_report");
    // The remembered folder may have been deleted or be on a drive that is gone; the log's own
    // folder is then proposed instead.
    request.initial_directory = is_directory(preferred) ? preferred : log_folder;
    request.initial_name = text("report_file", {{"name", name_without_extension(log_path_)}});
    request.default_extension = ".html";
    request.file_types = {{text("interactive_report"), "*.html"}, {text("all_files"), "*.*"}};
    auto report_path = ask_output_path(std::move(request), normalize_report_path);
    // Remembered only for a confirmed path, so cancelling keeps the earlier folder as the next
    // proposal.
    if (report_path) report_directory_ = parent_folder(*report_path);
    return report_path;
}

void MainWindowModel::report_complete(const ReportComplete& complete) {
    // Must be set before open_report at the end, which takes its path from here.
    latest_report_ = complete.report_path;
    end_job(100, true);
    std::string status = text("report_ready", {{"name", file_name(complete.report_path)}});
    // Each remark is appended only when there is something to tell, so a report with nothing left
    // out shows just the ready text.
    if (complete.frames_left_out != 0)
        status += " · " + text("frames_left_out", {{"count", static_cast<std::int64_t>(complete.frames_left_out)}});
    if (!complete.left_out.empty()) status += " · " + left_out_text(language_, report_channel_, complete.left_out);
    set_status_text(std::move(status));
    open_report();
}

void MainWindowModel::report_failed(const ReportFailed& failed) {
    // The failed job has to be ended before the offer below, which may start a new one; ending it
    // afterwards would hit the new job instead.
    end_job(0, false);
    set_status_text(text("report_failed"));
    // True means the failure has been dealt with, also when the user declined: the question
    // already showed the error, so a second dialog would only repeat it.
    if (offer_to_leave_out_short_frames(failed.failure)) return;
    show_failure("analysis_failed", failed.failure, {.frame_key = "analysis_failure"});
}

// A frame too short for a signal: the failure's dialog asks whether to make the report
// again without such frames. False when the failure is another one (or the job left them
// out already), which is then shown as every failure is.
bool MainWindowModel::offer_to_leave_out_short_frames(const std::exception_ptr& failure) {
    // A job that already skips short frames is not offered again, which limits the retry to one
    // for each report asked for.
    if (!report_job_ || report_job_->skip_short_frames) return false;
    try {
        // Rethrowing is the only way to look inside an exception_ptr; the handlers below then sort
        // the failure by type.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        const KeyedText* meaning = failure_meaning(error);
        if (!meaning || meaning->key != "frame_too_short_at") return false;
        // Logged here because both answers to the question return true, and report_failed then
        // never reaches show_failure.
        log_error(text("analysis_failed") + "：" + failure_text(error), error);
        if (!view_.ask_yes_no(text("analysis_failed"),
                              text("short_frames_question", {{"error", failure_message(error, "analysis_failure")}})))
            return true;
    } catch (...) {
        return false;
    }
    // Copied, since start_report_job overwrites report_job_. Everything but the flag stays the
    // same, so the second attempt uses the same report path without asking for it again.
    ReportJob again = *report_job_;
    again.skip_short_frames = true;
    start_report_job(std::move(again));
    return true;
}

void MainWindowModel::open_report() {
    // The report may have been moved or deleted since it was made; then nothing is opened and
    // nothing is said.
    if (!latest_report_ || !is_regular_file(*latest_report_)) return;
    // The opener's verdict may take a while (it can wait for the browser to start).
    workers_.start([this, path = *latest_report_, post = event_sink()](const std::stop_token& stop) {
        try {
            view_.open_with_default_application(path, stop);
        } catch (...) {
            // The exception is caught on the worker and travels inside the event as an
            // exception_ptr, which keeps its type and message for open_failed to show.
            post(OpenFailed{path, std::current_exception()});
        }
    });
}

void MainWindowModel::open_failed(const OpenFailed& failed) {
    show_failure("open_error", failed.failure, {"无法打开报告：" + failed.path, "open_error_message"});
}

}  // namespace tolvane::app
