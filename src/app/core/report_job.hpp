#pragma once
// The report job: decodes the chosen signals of one channel (or every channel) of a log, or of
// the parts of one recording read as one log, and writes the HTML report on a worker (the job
// runner's), returning where the report is and what it left out.
#include <optional>
#include <string>
#include <vector>

#include "app/core/channel_choice.hpp"
#include "app/core/job_runner.hpp"
#include "app/core/window_events.hpp"
#include "definitions/signal_definition.hpp"

namespace tolvane::app {

struct ReportJob {
    std::vector<std::string> log_paths;  // one log, or the parts of one recording in any order
    SignalDefinitions chosen;            // the analysis set, in set order
    SignalDefinitions definitions;       // every loaded definition, for multiplexers
    std::string report_path;
    ChannelChoice channel = ChannelChoice::all();  // the channel read, or every channel
    std::optional<double> time_start, time_end;    // seconds of the log's time stamps; none: no limit
    Language language = Language::zh_cn;
    std::vector<std::string> definition_paths;  // the files the definitions came from, never to be written over
    bool skip_short_frames = false;             // leave out frames too short for a signal instead of failing
};

// The bar while the decoded samples are written into the report.
inline constexpr int kReportWritingProgress = 88;

// Maps the decoder's read fraction onto 12..82 % and tells which whole percentages
// are new: only a rise past the last one sent is worth an event.
class DecodeProgress {
public:
    static constexpr int kFirst = 12;
    static constexpr int kLast = 82;

    std::optional<int> advance(double fraction);

private:
    int last_sent_ = kFirst;
};

// The job's body: progress on `context`, then the report written; throws on a failure (at
// once, before anything is read or written, for a report path that is a log part or a
// definition file, through a link or a hard link). Several parts are read in order of their
// start times, timed from the earliest; the title names the first and their number. When a
// stop is requested it leaves at the next progress step through WorkerStopped, without a
// report (the report file is only moved into place complete).
ReportOutput run_report_job(const ReportJob& job, const JobContext& context);

}  // namespace tolvane::app
