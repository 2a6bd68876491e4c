// The x column's text against a plain formatter that computes each entry on its own
// (calendar per entry, digits one by one): the cached day and digit tables must not
// change a byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "report/figure.hpp"

namespace tolvane {
namespace {

std::string plain_number(double value) {
    if (!std::isfinite(value)) return "null";
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Fills from the right and pads with zeros, so 5 at width 2 gives "05". The value must not be
// negative, and digits beyond the width are dropped.
std::string digits(std::int64_t value, int width) {
    std::string text(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i, value /= 10)
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    return text;
}

std::string plain_entry(double time, const std::optional<DateTime>& origin) {
    if (!origin || !std::isfinite(time)) return plain_number(time);
    // 20000 years of 366 days are about 6.3e17 microseconds, well inside 64 bits. Without the
    // clamp, casting a time such as 1e300 to an integer would be undefined; with it, the date
    // merely lands beyond the year limits.
    const double bound = 20000 * 366 * 86'400e6;
    const auto offset = static_cast<std::int64_t>(std::clamp(std::round(time * 1e6), -bound, bound));
    const std::int64_t base =
        ((days_from_civil(origin->year, origin->month, origin->day) * 24 + origin->hour) * 60 + origin->minute) *
            60'000'000LL +
        origin->second * 1'000'000LL + origin->microsecond;
    const std::int64_t micro = base + offset;
    const std::int64_t day_length = 86'400'000'000LL;
    std::int64_t days = micro / day_length;
    // Integer division rounds towards zero, but a day must begin at or before its moment. For
    // micro = -1 the quotient 0 becomes -1, and the rest is the day's last microsecond,
    // 86,399,999,999.
    if (micro % day_length != 0 && micro < 0) --days;
    std::int64_t rest = micro - days * day_length;
    int year, month, day;
    civil_from_days(days, year, month, day);
    // Keeps the year within four digits, since digits would cut a longer one and cannot write a
    // negative one.
    year = std::clamp(year, 0, 9999);
    const std::int64_t fraction = rest % 1'000'000;
    rest /= 1'000'000;
    std::string text = "\"";
    // Pairs each field with its width and the character that follows it. The point after the
    // seconds is taken off again when there is no fraction.
    for (const auto& [value, width, after] : {std::tuple{std::int64_t{year}, 4, '-'},
                                              {month, 2, '-'},
                                              {day, 2, 'T'},
                                              {rest / 3600, 2, ':'},
                                              {rest % 3600 / 60, 2, ':'},
                                              {rest % 60, 2, '.'}}) {
        text += digits(value, width);
        text += after;
    }
    if (fraction != 0)
        text += digits(fraction, 6);
    else
        text.pop_back();  // no fraction: no point
    text += '"';
    return text;
}

// Begins with hand-picked edges: times near half a microsecond, times that round up to a full
// second or midnight, negative times, and values without a finite number.
std::vector<double> test_times(std::mt19937_64& random) {
    std::vector<double> times{0.0,
                              -0.0,
                              1e-7,
                              4e-7,
                              5e-7,
                              0.9999995,
                              86399.9999995,
                              86400.0,
                              -1e-6,
                              -86400,
                              1e300,
                              -1e300,
                              5e-324,
                              1.7976931348623157e308,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              0.1,
                              0.2,
                              0.30000000000000004,
                              123456.789012};
    // A recording: rising times with small and large steps, across midnights.
    double t = 0.0;
    // A rate of 200 gives steps of 5 ms on average, so most neighbouring times share a day.
    std::exponential_distribution<double> step(200.0);
    std::uniform_int_distribution<int> jump(0, 999);
    for (int i = 0; i < 20000; ++i) {
        t += step(random);
        // About one step in a thousand jumps ahead by up to 9.99 days.
        if (jump(random) == 0) t += 86400.0 * jump(random) / 100.0;
        times.push_back(t);
    }
    // Anything at all: random bit patterns and random magnitudes, in random order.
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Magnitudes run from 1e-12 to 1e14 seconds, from far below a microsecond to far beyond year
    // 9999.
    std::uniform_int_distribution<int> exponent(-12, 14);
    for (int i = 0; i < 20000; ++i) {
        times.push_back(unit(random) * std::pow(10.0, exponent(random)));
        times.push_back(std::bit_cast<double>(random()));
    }
    return times;
}

TEST(TimeEntryText, SameBytesAsAPlainFormatterForAnyTimeAndOrigin) {
    // A fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 random(20250301);
    const std::vector<double> times = test_times(random);
    const std::vector<std::optional<DateTime>> origins{
        std::nullopt,
        DateTime{2025, 3, 1, 14, 5, 9, 123000},
        DateTime{2024, 2, 28, 23, 59, 59, 999999},  // a leap day follows
        DateTime{1999, 12, 31, 23, 59, 59, 500000},
        DateTime{9999, 12, 31, 23, 59, 59, 999999},  // the last writable year
        DateTime{1, 1, 1, 0, 0, 0, 0},
        DateTime{1970, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& origin : origins) {
        SCOPED_TRACE(origin ? origin->year : -1);
        // One writer serves all times of an origin, so a day cached for one time is still there
        // when a later time falls on another day, forwards or backwards.
        TimeEntryWriter writer(origin);
        std::size_t mismatches = 0;
        for (const double time : times) {
            char text[kMaxColumnEntry];
            const std::string written(text, writer.write(time, text));
            const std::string expected = plain_entry(time, origin);
            // Counts all mismatches but prints the first five, so a broad failure does not flood
            // the output.
            if (written != expected && ++mismatches <= 5)
                ADD_FAILURE() << "time " << plain_number(time) << ": " << written << " != " << expected;
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

}  // namespace
}  // namespace tolvane
