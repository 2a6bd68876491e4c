/*
 * Checks how the start time of an ASC log is found, first for a single date text and then for
 * whole files. The table test calls parse_asc_date directly, and the file tests go through
 * parse_asc_start_time, which has to choose among several header lines. In both, an unreadable
 * date gives an empty optional and no exception; a missing file does raise one.
 */
#include <gtest/gtest.h>

#include "common/errors.hpp"
#include "log_readers/asc_reader.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::TempDir;

// The last argument counts microseconds, so a header fraction of .123 is written as 123000.
DateTime at(int year, int month, int day, int hour, int minute, int second, int microsecond = 0) {
    return DateTime{year, month, day, hour, minute, second, microsecond};
}

// With am or pm the hour runs from 1 to 12, and 12 am is hour 0 while 12 pm stays 12; without it
// the hour runs from 0 to 23. That is why "13:00:00 pm" and "00:00:00 am" are refused but "0:0:0"
// is read. A fraction has one to six digits and is filled up on the right, so .5 means 500000
// microseconds.
TEST(AscStartTime, ReadsTheFourHeaderFormats) {
    const struct {
        const char* text;
        std::optional<DateTime> value;
    } cases[] = {
        {"Wed Aug 23 10:23:45 am 2023", at(2023, 8, 23, 10, 23, 45)},
        {"Wed Aug 23 10:23:45 2023", at(2023, 8, 23, 10, 23, 45)},
        {"Wed Aug 23 10:23:45.123 am 2023", at(2023, 8, 23, 10, 23, 45, 123000)},
        {"Wed Aug 23 22:23:45.000001 2023", at(2023, 8, 23, 22, 23, 45, 1)},
        {"wed AUG 3 1:02:03 PM 2023", at(2023, 8, 3, 13, 2, 3)},
        {"Wed Aug 23 12:00:00 am 2023", at(2023, 8, 23, 0, 0, 0)},
        {"Wed Aug 23 12:00:00 pm 2023", at(2023, 8, 23, 12, 0, 0)},
        {"Wed Aug 23 11:59:59.5 PM 2023", at(2023, 8, 23, 23, 59, 59, 500000)},
        {"Mon  Jan \t 05   07:08:09   2024", at(2024, 1, 5, 7, 8, 9)},
        {"Sun Feb 29 00:00:00 2024", at(2024, 2, 29, 0, 0, 0)},  // weekday not compared with the date
        {"Fri Dec 31 23:59:59.999999 9999", at(9999, 12, 31, 23, 59, 59, 999999)},
        {"Wed Aug 23 0:0:0 2023", at(2023, 8, 23, 0, 0, 0)},
        {"Wed Feb 29 00:00:00 2023", std::nullopt},  // no such date
        {"Wed Aug 32 10:23:45 2023", std::nullopt},
        {"Wed Aug 0 10:23:45 2023", std::nullopt},
        {"Wed Aug 23 24:00:00 2023", std::nullopt},
        {"Wed Aug 23 13:00:00 pm 2023", std::nullopt},
        {"Wed Aug 23 00:00:00 am 2023", std::nullopt},
        {"Wed Aug 23 10:60:00 2023", std::nullopt},
        {"Wed Aug 23 10:00:60 2023", std::nullopt},
        {"Wed Aug 23 10:00:00.1234567 2023", std::nullopt},
        {"Wed Aug 23 10:00:00. 2023", std::nullopt},
        {"Wed Aug 23 10:00:00 0000", std::nullopt},
        {"Wed Aug 23 10:00:00 23", std::nullopt},
        {"Wed Aug 23 10:00:00 20233", std::nullopt},
        {"Wed Aug 23 10:00:00 2023 x", std::nullopt},
        {"Wednesday Aug 23 10:00:00 2023", std::nullopt},
        {"Wed August 23 10:00:00 2023", std::nullopt},
        {"Wed Aug 123 10:00:00 2023", std::nullopt},
        {"Wed Aug 23 10:00:00 xm 2023", std::nullopt},
        {"WedAug 23 10:00:00 2023", std::nullopt},
        {"", std::nullopt},
    };
    // Comparing optionals covers both sides: a date read from a bad text fails just as a wrong or
    // missing date does.
    for (const auto& c : cases) EXPECT_EQ(parse_asc_date(c.text), c.value) << c.text;
}

// The trigger block's time wins over a date line before it and also over one after it, so a rule
// of "last header wins" would fail here.
TEST(AscStartTime, TriggerBlockWinsOverDateLines) {
    TempDir dir;
    const std::string path = dir.write("a.asc",
                                       "date Wed Aug 23 10:23:45.123 am 2023\n"
                                       "base hex  timestamps absolute\n"
                                       "Begin Triggerblock Wed Aug 23 10:24:00.000 am 2023\n"
                                       "   0.010000 1  123  Rx   d 2 01 02\n"
                                       "date Thu Aug 24 10:00:00 2023\n");
    EXPECT_EQ(parse_asc_start_time(path), at(2023, 8, 23, 10, 24, 0));

    // Without a trigger block the date line is used, with its milliseconds kept.
    const std::string date_only = dir.write("b.asc", "date Wed Aug 23 10:23:45.123 am 2023\n0.1 1 1 Rx d 0\n");
    EXPECT_EQ(parse_asc_start_time(date_only), at(2023, 8, 23, 10, 23, 45, 123000));
}

// The trigger block has no readable date, so the choice falls back to the date lines. The last
// readable one is the 24th at 11 pm, hour 23; "date garbage" after it does not erase it. The two
// lines for the 25th do not count, as one is indented and the other begins with "dates".
TEST(AscStartTime, LaterReadableDateLineWinsAndUnreadableLinesAreSkipped) {
    TempDir dir;
    const std::string path = dir.write("c.asc",
                                       "DATE Wed Aug 23 10:23:45 2023\r\n"
                                       "Begin Triggerblock not a date\r\n"
                                       "date   Thu Aug 24 11:00:00 pm 2023   \r\n"
                                       "date garbage\r\n"
                                       " date Fri Aug 25 11:00:00 2023\r\n"  // not in the first column
                                       "dates Fri Aug 25 11:00:00 2023\r\n"
                                       "begin triggerblock\r\n");
    EXPECT_EQ(parse_asc_start_time(path), at(2023, 8, 24, 23, 0, 0));
}

TEST(AscStartTime, NoneWithoutAReadableHeader) {
    TempDir dir;
    EXPECT_EQ(parse_asc_start_time(dir.write("d.asc", "base hex\n0.1 1 1 Rx d 0\n")), std::nullopt);
    EXPECT_EQ(parse_asc_start_time(dir.write("e.asc", "")), std::nullopt);
    // The keyword has to stand in the first column, so the byte order mark must be removed before
    // the line is tested. The line also has no line break at its end.
    EXPECT_EQ(parse_asc_start_time(dir.write("f.asc",
                                             "\xEF\xBB\xBF"
                                             "date Wed Aug 23 10:23:45 2023")),
              at(2023, 8, 23, 10, 23, 45));
    EXPECT_THROW(parse_asc_start_time(dir.file("missing.asc")), FileNotFoundError);
}

}  // namespace
}  // namespace tolvane
