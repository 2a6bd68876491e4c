/*
 * Adds each finite frame time to the recording start in whole microseconds and throws at the first
 * sum outside the years 1 to 9999. Series and their samples are checked in the order given, so the
 * message names the earliest offender in that order.
 */
#include "report/absolute_times.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/errors.hpp"

namespace tolvane {

void check_absolute_times(const PlottedSeries& populated, const DateTime& start) {
    static const std::int64_t earliest = to_epoch_microseconds(DateTime{1, 1, 1, 0, 0, 0, 0});
    static const std::int64_t latest = to_epoch_microseconds(DateTime{9999, 12, 31, 23, 59, 59, 999'999});
    constexpr double kBeyondAnyOrigin = 4e17;  // microseconds, more than the whole range
    const std::int64_t origin = to_epoch_microseconds(start);
    const auto representable = [&](double time) {
        const double offset = std::round(time * 1e6);  // as the time column is written
        // Comes before the cast, which is undefined for a double beyond the integer's range. A
        // finite time of 1e305 becomes infinite when multiplied by 1e6 and is turned away here.
        if (!(std::fabs(offset) < kBeyondAnyOrigin)) return false;
        const std::int64_t at = origin + static_cast<std::int64_t>(offset);
        return at >= earliest && at <= latest;
    };
    for (const SampleSeries::Entry* entry : populated) {
        for (const Sample& sample : entry->second) {
            if (!std::isfinite(sample.time) || representable(sample.time)) continue;
            char text[32];
            // The shortest text of a double takes at most 24 characters, so 32 always suffice.
            const auto end = std::to_chars(text, text + sizeof text, sample.time).ptr;
            const std::string time(text, end);
            throw ValueError(
                "帧时间 " + time + " 秒加上记录开始时间 " + format_iso(start) + " 超出可表示的日期范围（1 至 9999 年）",
                {"absolute_time_range", {{"time", time}, {"start", format_iso(start)}}});
        }
    }
}

}  // namespace tolvane
