#include "app/core/report_job.hpp"

#include <algorithm>
#include <stdexcept>

#include "app/core/owned_workers.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "decoding/decoder.hpp"
#include "log_readers/log_files.hpp"
#include "log_readers/recording.hpp"
#include "report/definition_texts.hpp"
#include "report/report_title.hpp"
#include "report/write_html.hpp"

namespace tolvane::app {

std::optional<int> DecodeProgress::advance(double fraction) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    // Truncates to whole percent: 0.5 gives 12 + 35 = 47, while 0.01 gives 12, which is not above
    // the initial last_sent_ and so sends nothing.
    const int percent = std::min(kFirst + static_cast<int>(clamped * 70.0), kLast);
    if (percent <= last_sent_) return std::nullopt;
    last_sent_ = percent;
    return percent;
}

ReportOutput run_report_job(const ReportJob& job, const JobContext& context) {
    std::vector<std::string> inputs = job.definition_paths;
    inputs.insert(inputs.end(), job.log_paths.begin(), job.log_paths.end());
    for (const std::string& input : inputs)
        if (!input.empty() && is_same_file(input, job.report_path)) throw_output_is_input(job.report_path);
    if (job.log_paths.empty()) throw std::invalid_argument("a report job needs a log");  // the model checks first
    context.progress(8);
    // One log is read as it always was; several are placed by their start times.
    const bool one_log = job.log_paths.size() == 1;
    const Recording recording =
        one_log ? Recording{{{job.log_paths.front()}}, std::nullopt} : plan_recording(job.log_paths);
    const auto start_time = one_log ? parse_log_start_time(job.log_paths.front()) : recording.start;
    context.check_stop();
    context.progress(DecodeProgress::kFirst);

    DecodeProgress progress;
    DecodeOptions options;
    options.definitions = &job.definitions;
    options.time_start = job.time_start;
    options.time_end = job.time_end;
    const std::optional<int> channel = job.channel.number();  // as the user counts them
    if (channel) options.channel = *channel - 1;
    options.skip_short_frames = job.skip_short_frames;
    ReadNotes notes;
    options.notes = &notes;
    options.progress_callback = [&](double fraction) {
        context.check_stop();
        if (const auto percent = progress.advance(fraction)) context.progress(*percent);
    };
    const SampleSeries samples = decode_recording(recording, job.chosen, options);
    context.check_stop();
    if (channel && samples.all_empty())
        throw ValueError("所选 CAN " + std::to_string(*channel) + " 中没有与当前信号匹配的报文。",
                         {"no_samples_on_channel", {{"channel", *channel}}});
    ReportOutput output{job.report_path, {}};
    for (const auto& [key, list] : samples.entries())
        if (list.empty()) output.left_out.push_back(key);
    for (std::size_t i = 0; i < samples.size(); ++i) output.frames_left_out += samples.left_out(i);

    context.progress(kReportWritingProgress);
    create_parent_folders(job.report_path);
    const std::string title =
        report_title(recording.parts.front().path, recording.parts.size(), channel, notes.cut_last_record);
    write_html(job.report_path, samples, title, start_time, job.language,
               definition_texts_of(job.chosen, &job.definitions), SampleForm::packed_when_large,
               [&context] { context.check_stop(); });
    return output;
}

}  // namespace tolvane::app
