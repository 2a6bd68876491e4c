// The local clock around 1970-01-01 00:00 UTC, the time that logs without a date start at.
#include "common/platform/local_time.hpp"

#include <gtest/gtest.h>

#include "../log_readers/blf_time_zone.hpp"

namespace tolvane::platform {
namespace {

// Converts each instant to a local reading and back. New York is five hours behind UTC, so 18000
// seconds give midnight there. Negative instants round down: -1.5 reads as second 58 plus 500000
// microseconds.
TEST(LocalTime, ReadingsAroundTheEpochOnBothSidesOfGreenwich) {
    struct Case {
        const char* zone;
        double instant;
        DateTime reading;
    };
    for (const Case& c : {
             Case{"America/New_York", 0.0, {1969, 12, 31, 19, 0, 0}},
             Case{"America/New_York", 0.001, {1969, 12, 31, 19, 0, 0, 1000}},
             Case{"America/New_York", -1.5, {1969, 12, 31, 18, 59, 58, 500000}},
             Case{"America/New_York", 18000.0, {1970, 1, 1, 0, 0, 0}},
             Case{"Asia/Shanghai", -1.0, {1970, 1, 1, 7, 59, 59}},
             Case{"Asia/Shanghai", 0.0, {1970, 1, 1, 8, 0, 0}},
             Case{"UTC", -0.25, {1969, 12, 31, 23, 59, 59, 750000}},
         }) {
        // Has to stand before both conversions, which depend on the zone, and lasts for one round
        // of the loop.
        test::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(format_iso(local_from_epoch(c.instant)), format_iso(c.reading)) << c.zone << " " << c.instant;
        // Seconds are a double here, so the way back is compared to within a microsecond.
        EXPECT_NEAR(epoch_from_local(c.reading), c.instant, 1e-6) << c.zone << " " << c.instant;
    }
}

}  // namespace
}  // namespace tolvane::platform
