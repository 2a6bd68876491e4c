/*
 * Joins the title from the first log's name and a suffix for each optional fact that applies.
 */
#include "report/report_title.hpp"

#include "common/file_io.hpp"

namespace tolvane {

std::string report_title(const std::string& first_log, std::size_t parts, std::optional<int> channel,
                         bool cut_last_record) {
    std::string title = "CAN signals: " + file_name(first_log);
    if (parts > 1) title += " · " + std::to_string(parts) + " parts";
    // Tests for presence, not value, so channel 0 still gives " · CAN 0".
    if (channel) title += " · CAN " + std::to_string(*channel);
    if (cut_last_record) title += " · cut last record left out";
    return title;
}

}  // namespace tolvane
