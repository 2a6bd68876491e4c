#pragma once
// What the window's workers tell it, as types: the report job, the conversion, opening
// a report, and the update workers' own events. One channel carries them all to the UI
// thread (window_event_channel.hpp).
#include <cstdint>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "update/update_workers.hpp"

namespace tolvane::app {

struct JobProgress {
    int percent;
};
struct ReportComplete {
    std::string report_path;
    std::vector<std::string> left_out;  // keys of chosen signals without a sample on the channel
    std::uint64_t frames_left_out = 0;  // frames too short for a signal, left out when asked to (per signal)
};
struct ReportFailed {
    std::exception_ptr failure;
};
struct ConversionComplete {
    std::string output_path;
    std::int64_t count;
};
struct ConversionFailed {
    std::exception_ptr failure;
};
// The default application ended with a failure (or could not be started).
struct OpenFailed {
    std::string path;
    std::exception_ptr failure;
};

using WindowEvent = std::variant<JobProgress, ReportComplete, ReportFailed, ConversionComplete, ConversionFailed,
                                 OpenFailed, UpdateEvent>;

}  // namespace tolvane::app
