/*
 * Checks the validity test for date fields and holds it against the day count, so that both follow
 * the same calendar. Years run from 1 to 9999, and time fields left out of an initialiser are
 * zero, which is midnight.
 */
#include "common/dates.hpp"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// The Gregorian leap years: every fourth year, but not full centuries unless they divide by 400.
TEST(Dates, LeapDaysFollowTheGregorianRule) {
    const struct {
        int year;
        bool has_leap_day;
    } cases[] = {{2024, true},  {2023, false}, {2000, true}, {1900, false},
                 {2100, false}, {1600, true},  {4, true},    {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(is_valid_datetime({c.year, 2, 29}), c.has_leap_day);
        EXPECT_TRUE(is_valid_datetime({c.year, 2, 28}));
        EXPECT_FALSE(is_valid_datetime({c.year, 2, 30}));
        // The day count agrees: 1 March follows 28 or 29 February.
        EXPECT_EQ(days_from_civil(c.year, 3, 1) - days_from_civil(c.year, 2, 28), c.has_leap_day ? 2 : 1);
    }
}

TEST(Dates, FieldsOutsideTheCalendarAreInvalid) {
    // Each entry breaks one limit and keeps the other fields valid, so a failure points to a
    // single check. A second of 60 is refused too, which leaves no room for leap seconds.
    const DateTime invalid[] = {{0, 1, 1},
                                {10000, 1, 1},
                                {2024, 0, 1},
                                {2024, 13, 1},
                                {2024, 4, 31},
                                {2024, 1, 0},
                                {2024, 1, 32},
                                {2024, 1, 1, 24},
                                {2024, 1, 1, 0, 60},
                                {2024, 1, 1, 0, 0, 60},
                                {2024, 1, 1, 0, 0, 0, 1000000},
                                {2024, 1, 1, -1}};
    for (const DateTime& value : invalid) EXPECT_FALSE(is_valid_datetime(value)) << format_iso(value);
    // The last and the first moment of the valid range, with the limits themselves included.
    EXPECT_TRUE(is_valid_datetime({9999, 12, 31, 23, 59, 59, 999999}));
    EXPECT_TRUE(is_valid_datetime({1, 1, 1}));
}

}  // namespace
}  // namespace tolvane
