#pragma once
// What the window's workers tell it, as types: a job's progress and its result, a report
// that could not be opened, and the update workers' own events. One channel carries them
// all to the UI thread (window_event_channel.hpp).
#include <cstdint>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "update/update_workers.hpp"

namespace tolvane::app {

// What the jobs return.
struct ReportOutput {
    std::string report_path;
    std::vector<std::string> left_out;  // keys of chosen signals without a sample on the channel
    std::uint64_t frames_left_out = 0;  // frames too short for a signal, left out when asked to (per signal)
};
struct ConversionOutput {
    std::string output_path;
    std::int64_t count = 0;
};
struct JobFailed {
    std::exception_ptr failure;
};
// Cancelled by the user: the job left nothing behind.
struct JobCancelled {};
using JobResult = std::variant<ReportOutput, ConversionOutput, JobFailed, JobCancelled>;

struct JobProgress {
    int percent;
};
struct JobEnded {
    JobResult result;
};
// The default application ended with a failure (or could not be started).
struct OpenFailed {
    std::string path;
    std::exception_ptr failure;
};

using WindowEvent = std::variant<JobProgress, JobEnded, OpenFailed, UpdateEvent>;

}  // namespace tolvane::app
