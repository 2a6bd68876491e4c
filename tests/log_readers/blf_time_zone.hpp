#pragma once
// Runs a test under a given local time zone, restoring the previous one afterwards.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "scoped_environment.hpp"

namespace tolvane::test {

// The zones the tests name, as POSIX TZ strings: Windows' C library reads no zone names,
// only such strings (their names and offsets; summer time by its own dates, so test
// instants keep clear of the weeks in which the rules differ). Other values pass unchanged.
inline std::string posix_time_zone(std::string_view zone) {
    static constexpr std::pair<std::string_view, std::string_view> kZones[] = {
        {"UTC", "UTC0"},
        {"Asia/Shanghai", "CST-8"},
        {"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"},
        {"America/New_York", "EST5EDT,M3.2.0,M11.1.0"},
    };
    for (const auto& [name, rule] : kZones) {
        if (name == zone) return std::string(rule);
    }
    return std::string(zone);
}

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        set_environment_variable("TZ", posix_time_zone(zone));
        ::tzset();
    }
    // The test runners set TZ, so this puts a zone back rather than emptying TZ: Windows'
    // C library under Wine loses summer time once TZ has been emptied.
    ~ScopedTimeZone() {
        previous_ ? set_environment_variable("TZ", *previous_) : unset_environment_variable("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace tolvane::test
