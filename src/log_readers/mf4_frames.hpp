#pragma once
// MDF 4 bus logs as frames, and their recording start time.
#include <optional>
#include <string>

#include "common/dates.hpp"
#include "common/progress.hpp"
#include "log_readers/can_frame.hpp"

namespace tolvane {

// The data frames of an MDF 4 log (remote and error frames passed over), timed in seconds
// since the header's start time, earliest first across data groups. Its notes say whether a
// cut last record was left out and how many groups of other buses were passed over.
FrameSourcePtr parse_mf4(const std::string& path, ProgressCallback progress_callback = {});

// The header's recording start as a local reading.
std::optional<DateTime> parse_mf4_start_time(const std::string& path);

}  // namespace tolvane
