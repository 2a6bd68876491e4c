#pragma once
// Calendar date-times without a time zone, as the logs' headers state them.
#include <compare>
#include <cstdint>
#include <string>

namespace tolvane {

struct DateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;

    auto operator<=>(const DateTime&) const = default;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(int year, int month, int day);
void civil_from_days(std::int64_t days, int& year, int& month, int& day);

// True when the fields name a real calendar date and time of day.
bool is_valid_datetime(const DateTime& value);

// Seconds of `value` counted from 1970-01-01 00:00:00 on the same clock (no zone applied).
double to_epoch_seconds(const DateTime& value);

// Microseconds of `value` counted from 1970-01-01 00:00:00 on the same clock, exact.
std::int64_t to_epoch_microseconds(const DateTime& value);

// The date-time `seconds` after 1970-01-01 00:00:00 on the same clock, rounded to the microsecond.
DateTime from_epoch_seconds(double seconds);

// "2023-08-23 10:23:45.123000" (fraction only when non-zero), or with 'T' as the separator.
std::string format_iso(const DateTime& value, char separator = ' ');

// Whether `seconds` after `start` (rounded to the microsecond) is still a date-time of the
// years 1 to 9999.
bool is_representable_after(const DateTime& start, double seconds);

// The value error for a frame time `seconds` that, added to the recording start `start`,
// leaves the years 1 to 9999.
[[noreturn]] void throw_absolute_time_range(double seconds, const DateTime& start);

}  // namespace tolvane
