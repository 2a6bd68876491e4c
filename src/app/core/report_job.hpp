#pragma once
// The report job: decodes the chosen signals of one channel and writes the HTML report
// on a background thread, telling the window through its analysis event queue.
#include <memory>
#include <optional>
#include <string>

#include "app/window/event_queue.hpp"
#include "definitions/signal_definition.hpp"

namespace tolvane::app {

struct ReportJob {
    std::string log_path;
    SignalDefinitions chosen;       // the analysis set, in set order
    SignalDefinitions definitions;  // every loaded definition, for multiplexers
    std::string report_path;
    int channel_number = 1;  // as the user sees it, 1 to 8
    std::string language;
};

// Maps the decoder's read fraction onto 12..82 % and tells which whole percentages
// are new: only a rise past the last one sent is worth an event.
class DecodeProgress {
public:
    static constexpr int FIRST = 12;
    static constexpr int LAST = 82;

    std::optional<int> advance(double fraction);

private:
    int last_sent_ = FIRST;
};

// The job's body. Puts "progress" events, then exactly one "complete" (the report
// path) or "failed" (the failure text); never throws.
void run_analysis(const ReportJob& job, EventQueue& events);

// Runs the job on a detached thread that does not keep the process alive; the queue
// is shared so it outlives the window if need be.
void start_report_worker(ReportJob job, std::shared_ptr<EventQueue> events);

}  // namespace tolvane::app
