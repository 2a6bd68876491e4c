#pragma once
// Runs a test under a given local time zone, restoring the previous one afterwards.
// Zones are POSIX TZ strings, which the C libraries of Linux and Windows both read
// (Windows reads only the names and offsets and keeps its own summer-time dates, so test
// instants keep clear of the weeks in which the rules differ).
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "scoped_environment.hpp"

namespace tolvane::test {

inline constexpr const char* kUtc = "UTC0";
inline constexpr const char* kShanghai = "CST-8";
inline constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        set_environment_variable("TZ", zone);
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
