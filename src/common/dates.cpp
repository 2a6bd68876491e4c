/*
 * Converts between calendar dates and seconds or microseconds counted from 1970-01-01, with no
 * time zone applied. days_from_civil and civil_from_days are inverses in whole-number arithmetic
 * on the Gregorian calendar, and the time stamp functions add the time of day to them. The
 * conversions do not check their fields; is_valid_datetime does that separately.
 */
#include "common/dates.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/errors.hpp"

namespace tolvane {

std::int64_t days_from_civil(int year, int month, int day) {
    // Years are counted from March, which puts the leap day last: 2024-02-29 belongs to year 2023
    // and gets day 365 of it, counted from 0.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2);
    // Division truncates toward zero, so a negative year is shifted to round down: -1 gives era -1
    // and year 399 within it.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Five months from March on have 153 days, and the formula spreads them as 31, 30, 31, 30, 31:
    // April starts at day 31, May at day 61.
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t days, int& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, gives
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would come out as year 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February end the March-based year, so their calendar year is one higher.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool is_valid_datetime(const DateTime& v) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (v.year < 1 || v.year > 9999 || v.month < 1 || v.month > 12) return false;
    const bool leap = (v.year % 4 == 0 && v.year % 100 != 0) || v.year % 400 == 0;
    // The month was checked above, so the index is in range. February gains a day in 2000 but not
    // in 1900.
    const int days = kDays[v.month - 1] + (v.month == 2 && leap);
    return v.day >= 1 && v.day <= days && v.hour >= 0 && v.hour <= 23 && v.minute >= 0 && v.minute <= 59 &&
           v.second >= 0 && v.second <= 59 && v.microsecond >= 0 && v.microsecond <= 999999;
}

double to_epoch_seconds(const DateTime& v) {
    const std::int64_t days = days_from_civil(v.year, v.month, v.day);
    return static_cast<double>(days * 86400 + v.hour * 3600 + v.minute * 60 + v.second) + v.microsecond / 1e6;
}

std::int64_t to_epoch_microseconds(const DateTime& v) {
    const std::int64_t days = days_from_civil(v.year, v.month, v.day);
    return ((days * 24 + v.hour) * 60 + v.minute) * 60'000'000LL + v.second * 1'000'000LL + v.microsecond;
}

DateTime from_epoch_seconds(double seconds) {
    // Round the fraction alone (to even, as the local reading does): the product seconds * 1e6
    // of a present-day time stamp already carries a rounding error of a quarter microsecond.
    const double whole_seconds = std::floor(seconds);
    auto whole = static_cast<std::int64_t>(whole_seconds);
    auto fraction = static_cast<std::int64_t>(std::nearbyint((seconds - whole_seconds) * 1e6));
    // Rounding can fill up a whole second: 1.9999999 gives a fraction of 1000000, which must carry
    // before the days are split off, or the microseconds would leave their range.
    if (fraction >= 1000000) {
        fraction -= 1000000;
        ++whole;
    }
    std::int64_t days = whole / 86400;
    std::int64_t rest = whole % 86400;
    // Times before 1970 leave a negative remainder: -1 becomes day -1 and 86399 s, which is
    // 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime v;
    civil_from_days(days, v.year, v.month, v.day);
    v.hour = static_cast<int>(rest / 3600);
    v.minute = static_cast<int>(rest % 3600 / 60);
    v.second = static_cast<int>(rest % 60);
    v.microsecond = static_cast<int>(fraction);
    return v;
}

std::string format_iso(const DateTime& v, char separator) {
    char text[40];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", v.year, v.month, v.day, separator,
                          v.hour, v.minute, v.second);
    // Whole seconds get no fraction; otherwise six digits are written, so 600 microseconds read
    // ".000600".
    if (v.microsecond) std::snprintf(text + n, sizeof text - n, ".%06d", v.microsecond);
    return text;
}

bool is_representable_after(const DateTime& start, double seconds) {
    static const std::int64_t earliest = to_epoch_microseconds(DateTime{1, 1, 1, 0, 0, 0, 0});
    static const std::int64_t latest = to_epoch_microseconds(DateTime{9999, 12, 31, 23, 59, 59, 999'999});
    constexpr double kBeyondAnyOrigin = 4e17;  // microseconds, more than the whole range
    const double offset = std::round(seconds * 1e6);
    // Negated so that NaN fails too. The bound must come before the cast, which is undefined for
    // values outside 64 bits, and it leaves room for the sum below.
    if (!(std::fabs(offset) < kBeyondAnyOrigin)) return false;
    const std::int64_t at = to_epoch_microseconds(start) + static_cast<std::int64_t>(offset);
    return at >= earliest && at <= latest;
}

void throw_absolute_time_range(double seconds, const DateTime& start) {
    char text[32];
    // Gives the shortest digits that read back as the same number, whatever the locale. No
    // terminator is written, hence the end pointer.
    const auto end = std::to_chars(text, text + sizeof text, seconds).ptr;
    const std::string time(text, end);
    throw ValueError(
        "帧时间 " + time + " 秒加上记录开始时间 " + format_iso(start) + " 超出可表示的日期范围（1 至 9999 年）",
        {"absolute_time_range", {{"time", time}, {"start", format_iso(start)}}});
}

}  // namespace tolvane
