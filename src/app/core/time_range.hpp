#pragma once
// The report's time range as typed in the window: start and end in seconds of the log's
// time stamps, each empty for "from the beginning" or "to the end".
#include <optional>
#include <string>

namespace tolvane::app {

struct TimeRange {
    std::string start, end;
    bool operator==(const TimeRange&) const = default;
};

struct TimeLimits {
    std::optional<double> start, end;
};

// The limits of `range`, or none when a text is not a finite decimal number ("12", "-0.5",
// "1e3"; blanks around it allowed) or the start lies after the end.
std::optional<TimeLimits> parse_time_range(const TimeRange& range);

}  // namespace tolvane::app
