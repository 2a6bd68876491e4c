/*
 * Delivers the data frames of a BLF log one at a time and works out the date-time at which its
 * data begins. For the latter, the first data record's time stamp is read both as UTC and as local
 * time, and one reading is chosen. Dates found in the file name decide if one lies clearly nearer
 * to one reading; otherwise the application identifier from the header does. Frames and start time
 * skip the same records, so the start belongs to the frame with time 0.
 */
#include "log_readers/blf_frames.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/file_io.hpp"
#include "common/platform/local_time.hpp"
#include "common/regex.hpp"
#include "log_readers/blf_progress.hpp"
#include "log_readers/blf_reader.hpp"

namespace tolvane {
namespace {

// Reads on demand, one record per next() call. An empty reader_ marks the end of the log, so calls
// after the end simply return false again.
class BlfFrameSource final : public FrameSource {
public:
    BlfFrameSource(const std::string& path, ProgressCallback callback)
        : progress_(path, std::move(callback)), reader_(std::make_unique<BlfReader>(path)) {}

    bool next(CanFrame& frame) override {
        if (!reader_) return false;
        while (reader_->next(message_)) {
            // Counted before the filter, so progress also advances through long stretches of error
            // or remote frames.
            progress_.record(*reader_);
            if (message_.is_error_frame || message_.is_remote_frame) continue;
            // Set after the filter, so skipped records do not shift the times: an error frame at
            // 100.0 followed by data at 100.5 and 100.7 gives frames at 0 and 0.2.
            if (!first_time_) first_time_ = message_.timestamp;
            frame.timestamp = message_.timestamp - *first_time_;
            frame.can_id = message_.arbitration_id;
            // Only the first `length` bytes of the record's buffer belong to this message; the
            // rest may be left from an earlier one.
            frame.data.assign(message_.bytes.begin(), message_.bytes.begin() + message_.length);
            frame.is_extended = message_.is_extended;
            frame.channel = message_.channel.value_or(0);
            frame.is_fd = false;
            frame.is_rx = true;
            frame.bitrate_switch = false;
            frame.error_state_indicator = false;
            return true;
        }
        // Releases the reader as soon as the log is used up, not when the source is destroyed, and
        // makes sure done() is reported once.
        reader_.reset();
        progress_.done();
        return false;
    }

private:
    BlfProgress progress_;
    std::unique_ptr<BlfReader> reader_;
    LogMessage message_;
    std::optional<double> first_time_;
};

// The file name without its last suffix, with non-ASCII bytes masked (the patterns are ASCII).
std::string file_stem(const std::string& path) {
    std::string name = file_name(path);
    // The last dot alone counts, so "run.1.blf" gives "run.1"; a leading dot is no suffix, so
    // ".blf" stays whole.
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    // '?' matches no part of the date patterns, so a masked byte separates text but never becomes
    // part of a date.
    for (char& c : name)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return name;
}

// Meant for the digit groups of the patterns, at most four digits long, so the value cannot
// overflow. Text without leading digits gives 0.
int number(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A log without an identifier counts as not listed and so gets the local reading.
bool is_wall_time_application(std::optional<int> id) {
    return id && std::find(kBlfWallTimeApplicationIds.begin(), kBlfWallTimeApplicationIds.end(), *id) !=
                     kBlfWallTimeApplicationIds.end();
}

}  // namespace

FrameSourcePtr parse_blf(const std::string& path, ProgressCallback progress_callback) {
    return std::make_unique<BlfFrameSource>(path, std::move(progress_callback));
}

// Reads just the first nine bytes, so asking for the identifier stays cheap for large logs. A
// shorter file or another signature gives none.
std::optional<int> parse_blf_application_id(const std::string& path) {
    FileHandle file = open_file(path, "rb");
    unsigned char head[9];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head) return std::nullopt;
    if (std::memcmp(head, "LOGG", 4) != 0) return std::nullopt;
    return head[8];
}

std::vector<DateTime> parse_blf_filename_datetimes(const std::string& path) {
    // Compiled once, on the first call. The case options are set here by position and not taken
    // from the table's `caseless` field, so a reordered or extended table needs a matching change
    // here.
    static const Regex patterns[2] = {
        Regex(kBlfFilenameDatetimePatterns[0].pattern, Regex::none),
        Regex(kBlfFilenameDatetimePatterns[1].pattern, Regex::caseless),
    };
    const std::string stem = file_stem(path);
    std::vector<DateTime> found;
    for (const Regex& pattern : patterns) {
        Regex::Match match(pattern);
        std::string_view rest = stem;
        while (!rest.empty() && pattern.search(rest, match)) {
            const std::string_view whole = match.group(0);
            // `whole` points into `stem`, so the pointer difference is the match's offset in
            // `rest`. Stepping at least one character guarantees that the loop ends. As this
            // happens before the checks below, their `continue` moves on to the next match.
            rest = rest.substr(static_cast<std::size_t>(whole.data() - rest.data()) +
                               std::max<std::size_t>(whole.size(), 1));
            DateTime value{number(match.group("year")),
                           number(match.group("month")),
                           number(match.group("day")),
                           number(match.group("hour")),
                           number(match.group("minute")),
                           number(match.group("second")),
                           0};
            // Only the month-first pattern has this group; hours from the year-first one are taken
            // as 24-hour values.
            if (match.matched(pattern.group_number("meridiem"))) {
                if (value.hour < 1 || value.hour > 12) continue;
                const std::string_view meridiem = match.group("meridiem");
                // 12 am becomes 0, 12 pm stays 12 and 3 pm becomes 15.
                value.hour = value.hour % 12 + (meridiem[0] == 'p' || meridiem[0] == 'P' ? 12 : 0);
            }
            // The patterns accept any one or two digits, so something like month 45 gets this far
            // and is dropped here.
            if (is_valid_datetime(value)) found.push_back(value);
        }
    }
    return found;
}

DateTime select_blf_datetime(const DateTime& wall_time, const DateTime& local_time, std::optional<int> application_id,
                             const std::optional<std::string>& source_path) {
    // With equal readings the choice makes no difference, so the file name is not searched.
    if (source_path && wall_time != local_time) {
        const double wall = to_epoch_seconds(wall_time);
        const double local = to_epoch_seconds(local_time);
        for (const DateTime& candidate : parse_blf_filename_datetimes(*source_path)) {
            const double at = to_epoch_seconds(candidate);
            const double wall_distance = std::fabs(wall - at);
            const double local_distance = std::fabs(local - at);
            const double best = std::min(wall_distance, local_distance);
            const double margin = std::fabs(wall_distance - local_distance);
            // The name must be close to one reading and clearly farther from the other. For
            // readings 08:00 and 10:00, a name saying 10:00:05 is 7205 s and 5 s away: 5 is within
            // 7200 and the margin of 7200 reaches 3600, so 10:00 wins. A name saying 09:00 is 3600
            // s from both, the margin is 0, and the next candidate is tried.
            if (best <= kBlfFilenameTimeMatchToleranceSeconds && margin >= kBlfFilenameTimeMinimumMarginSeconds)
                return wall_distance < local_distance ? wall_time : local_time;
        }
    }
    return is_wall_time_application(application_id) ? wall_time : local_time;
}

// Both readings come from the same instant and differ by the machine's UTC offset at that time, so
// the result can depend on where this runs.
DateTime blf_timestamp_to_datetime(double timestamp, std::optional<int> application_id,
                                   const std::optional<std::string>& source_path) {
    return select_blf_datetime(from_epoch_seconds(timestamp), platform::local_from_epoch(timestamp), application_id,
                               source_path);
}

std::optional<DateTime> parse_blf_start_time(const std::string& path) {
    BlfReader reader(path);
    // Without a valid recording start in the header (none, or a date such as month 13), the
    // times count from an unknown instant: no start is better than a false one.
    if (!reader.header().has_start_time) return std::nullopt;
    LogMessage message;
    while (reader.next(message)) {
        // Must skip the same records as BlfFrameSource::next; otherwise the start time would no
        // longer belong to the frame timed 0.
        if (message.is_error_frame || message.is_remote_frame) continue;
        return blf_timestamp_to_datetime(message.timestamp, reader.header().application_id, path);
    }
    return std::nullopt;
}

}  // namespace tolvane
