#pragma once
// BLF logs as frames, and their recording start time.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dates.hpp"
#include "common/progress.hpp"
#include "log_readers/can_frame.hpp"

namespace tolvane {

// Logger applications whose time stamps are read as UTC (wall-clock) readings.
inline constexpr std::array<int, 2> kBlfWallTimeApplicationIds = {72, 252};
inline constexpr double kBlfFilenameTimeMatchToleranceSeconds = 7200;
inline constexpr double kBlfFilenameTimeMinimumMarginSeconds = 3600;

struct FilenameDatetimePattern {
    std::string_view pattern;
    bool caseless;
};
// Date-times that loggers write into file names, tried in this order.
inline constexpr std::array<FilenameDatetimePattern, 2> kBlfFilenameDatetimePatterns = {{
    {R"((?P<year>20\d{2})[_-](?P<month>\d{1,2})[_-](?P<day>\d{1,2})[_-](?P<hour>\d{1,2})[_-](?P<minute>\d{1,2})[_-](?P<second>\d{1,2}))",
     false},
    {R"((?P<month>\d{1,2})-(?P<day>\d{1,2})-(?P<year>20\d{2})\s+(?P<hour>\d{1,2})-(?P<minute>\d{1,2})-(?P<second>\d{1,2})\s*(?P<meridiem>am|pm))",
     true},
}};

// The data frames of a BLF log, timed in seconds since its first data record.
FrameSourcePtr parse_blf(const std::string& path, ProgressCallback progress_callback = {});

// The logger application identifier (header byte 8), or none for a file that is no BLF log.
std::optional<int> parse_blf_application_id(const std::string& path);

// Date-times written into the file name (without its last suffix), in pattern order.
std::vector<DateTime> parse_blf_filename_datetimes(const std::string& path);

// The date-time of an absolute BLF time stamp: its UTC or its local reading, as
// select_blf_datetime decides.
DateTime blf_timestamp_to_datetime(double timestamp, std::optional<int> application_id = std::nullopt,
                                   const std::optional<std::string>& source_path = std::nullopt);

// Chooses the wall (UTC) or the local reading by the file name, then by the application.
DateTime select_blf_datetime(const DateTime& wall_time, const DateTime& local_time, std::optional<int> application_id,
                             const std::optional<std::string>& source_path);

// The date-time of the log's first data record, or none without data records.
std::optional<DateTime> parse_blf_start_time(const std::string& path);

}  // namespace tolvane
