#pragma once
// The report job: decodes the chosen signals of one channel and writes the HTML report on
// a worker, telling the window through typed events.
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "app/core/window_events.hpp"
#include "definitions/signal_definition.hpp"

namespace tolvane::app {

struct ReportJob {
    std::string log_path;
    SignalDefinitions chosen;       // the analysis set, in set order
    SignalDefinitions definitions;  // every loaded definition, for multiplexers
    std::string report_path;
    int channel_number = 1;  // as the user sees it, 1 to 8
    std::string language;
    std::string definition_path;     // the file the definitions came from, never to be written over
    bool skip_short_frames = false;  // leave out frames too short for a signal instead of failing
};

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

using EventSink = std::function<void(WindowEvent)>;

// The job's body: JobProgress events, then exactly one ReportComplete or ReportFailed
// (at once, before anything is read or written, for a report path that is the log or the
// definition file, through a link or a hard link),
// except when `stop` is requested: then it leaves at the next progress step without a
// result and without a report (the report file is only moved into place complete).
void run_report_job(const ReportJob& job, const std::stop_token& stop, const EventSink& post);

}  // namespace tolvane::app
