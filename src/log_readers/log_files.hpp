#pragma once
// Log files of every known format, chosen by the file name's last extension.
#include <optional>
#include <string>

#include "common/dates.hpp"
#include "common/progress.hpp"
#include "log_readers/can_frame.hpp"

namespace tolvane {

// Frames in file order, read as the suffix's format (log_formats); other suffixes are refused
// before anything is read.
FrameSourcePtr parse_log(const std::string& path, ProgressCallback progress_callback = {});

// The recording start time from the log's header, or none.
std::optional<DateTime> parse_log_start_time(const std::string& path);

}  // namespace tolvane
