#include "common/platform/local_time.hpp"

#include <cmath>
#include <ctime>

namespace tolvane::platform {
namespace {

bool local_calendar(std::time_t seconds, std::tm& out) {
#ifdef _WIN32
    return localtime_s(&out, &seconds) == 0;
#else
    return localtime_r(&seconds, &out) != nullptr;
#endif
}

std::time_t local_to_time(std::tm& fields) {
#ifdef _WIN32
    return _mktime64(&fields);
#else
    return std::mktime(&fields);
#endif
}

constexpr std::time_t kDay = 86400;

DateTime reading_of(const std::tm& fields, int microsecond) {
    DateTime value;
    value.year = fields.tm_year + 1900;
    value.month = fields.tm_mon + 1;
    value.day = fields.tm_mday;
    value.hour = fields.tm_hour;
    value.minute = fields.tm_min;
    value.second = fields.tm_sec > 59 ? 59 : fields.tm_sec;
    value.microsecond = microsecond;
    return value;
}

std::tm fields_of(const DateTime& local) {
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    return fields;
}

// True when the local clock shows `local` (to the second) at `seconds`.
bool shows(std::time_t seconds, const DateTime& local) {
    std::tm fields{};
    if (!local_calendar(seconds, fields)) return false;
    DateTime reading = reading_of(fields, local.microsecond);
    return reading == local;
}

}  // namespace

DateTime local_from_epoch(double epoch_seconds) {
    const double whole = std::floor(epoch_seconds);
    auto micros = static_cast<long long>(std::nearbyint((epoch_seconds - whole) * 1e6));
    auto seconds = static_cast<std::time_t>(whole);
    if (micros >= 1000000) {
        micros -= 1000000;
        ++seconds;
    }
    std::tm fields{};
    if (local_calendar(seconds, fields)) return reading_of(fields, static_cast<int>(micros));
    // Windows' C library reads no instant before 1970 UTC: the reading a day later, a day back.
    if (!local_calendar(seconds + kDay, fields)) return from_epoch_seconds(epoch_seconds);
    return from_epoch_seconds(to_epoch_seconds(reading_of(fields, static_cast<int>(micros))) - kDay);
}

double epoch_from_local(const DateTime& local) {
    std::tm fields = fields_of(local);
    std::time_t seconds = local_to_time(fields);
    if (seconds == static_cast<std::time_t>(-1) && !shows(-1, local)) {
        // Windows' C library refuses readings that come before 1970 UTC when taken as UTC
        // (the evening of 1969-12-31 west of Greenwich): the reading a day later, a day back.
        DateTime later = local;
        civil_from_days(days_from_civil(local.year, local.month, local.day) + 1, later.year, later.month, later.day);
        fields = fields_of(later);
        seconds = local_to_time(fields);
        // Outside what the C library can represent: fall back to reading the clock as UTC.
        if (seconds == static_cast<std::time_t>(-1)) return to_epoch_seconds(local);
        seconds -= kDay;
    }
    return static_cast<double>(seconds) + local.microsecond / 1e6;
}

}  // namespace tolvane::platform
