#pragma once
// One recording kept in several log files (a logger starts a new file every few minutes or
// megabytes), of any formats, read as one log: the parts in order of their start times,
// their frames merged by time where they overlap, timed from the earliest start.
#include <optional>
#include <string>
#include <vector>

#include "common/dates.hpp"
#include "common/progress.hpp"
#include "log_readers/can_frame.hpp"

namespace tolvane {

struct RecordingPart {
    std::string path;
    std::optional<DateTime> start;
    double offset = 0.0;  // seconds from the recording's start to this part's
};

struct Recording {
    std::vector<RecordingPart> parts;  // ordered by start time
    std::optional<DateTime> start;     // the earliest part's; none when a part has none
};

// Reads each part's start time and orders the parts by it. When a part names no start,
// the parts keep the order given and all count from zero. Suffixes are checked first.
Recording plan_recording(const std::vector<std::string>& paths);

// The frames of every part, earliest first, timed from the recording's start; the notes
// are those of all parts.
FrameSourcePtr parse_recording(const Recording& recording, ProgressCallback progress_callback = {});

}  // namespace tolvane
