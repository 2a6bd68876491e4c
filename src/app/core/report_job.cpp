#include "app/window/report_worker.hpp"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/core/utf8_path.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "decoding/decoder.hpp"
#include "log_readers/log_files.hpp"
#include "report/value_labels.hpp"
#include "report/write_html.hpp"

namespace tolvane::app {

std::optional<int> DecodeProgress::advance(double fraction) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    const int percent = std::min(FIRST + static_cast<int>(clamped * 70.0), LAST);
    if (percent <= last_sent_) return std::nullopt;
    last_sent_ = percent;
    return percent;
}

void run_analysis(const ReportJob& job, EventQueue& events) {
    try {
        events.put("progress", 8);
        const auto start_time = parse_log_start_time(job.log_path);
        events.put("progress", DecodeProgress::FIRST);

        DecodeProgress progress;
        DecodeOptions options;
        options.definitions = &job.definitions;
        options.channel = job.channel_number - 1;
        options.progress_callback = [&](double fraction) {
            if (const auto percent = progress.advance(fraction)) events.put("progress", *percent);
        };
        const SampleSeries samples = decode_log(job.log_path, job.chosen, options);
        if (samples.all_empty())
            throw ValueError("所选 CAN " + std::to_string(job.channel_number) + " 中没有与当前信号匹配的报文。");

        events.put("progress", 88);
        const std::filesystem::path report = to_path(job.report_path);
        if (report.has_parent_path()) std::filesystem::create_directories(report.parent_path());
        const std::string log_name = file_name(job.log_path);
        write_html(job.report_path, samples,
                   "CAN signals: " + log_name + " · CAN " + std::to_string(job.channel_number), start_time,
                   job.language, value_labels_of(job.chosen));
    } catch (const std::exception& error) {
        events.put("failed", failure_text(error));
        return;
    } catch (...) {
        events.put("failed", std::string("Exception"));
        return;
    }
    events.put("complete", job.report_path);
}

void start_report_worker(ReportJob job, std::shared_ptr<EventQueue> events) {
    std::thread([job = std::move(job), events = std::move(events)] { run_analysis(job, *events); }).detach();
}

}  // namespace tolvane::app
