#pragma once
// The report's title, the same from the command line and the window.
#include <cstddef>
#include <optional>
#include <string>

namespace tolvane {

// "CAN signals: {first part's file name}", then " · {parts} parts" for a recording in several
// files, " · CAN {channel}" for one channel, and a word when a cut last record was left out.
std::string report_title(const std::string& first_log, std::size_t parts, std::optional<int> channel,
                         bool cut_last_record);

}  // namespace tolvane
