#pragma once
// BLF logs as frames, and their recording start time.
#include <optional>
#include <string>

#include "common/dates.hpp"
#include "common/progress.hpp"
#include "log_readers/can_frame.hpp"

namespace tolvane {

FrameSourcePtr parse_blf(const std::string& path, ProgressCallback progress_callback = {});
std::optional<DateTime> parse_blf_start_time(const std::string& path);

}  // namespace tolvane
