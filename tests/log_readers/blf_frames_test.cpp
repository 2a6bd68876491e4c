/*
 * Builds small BLF logs, reads them back as frames and checks the start date worked out for them.
 * Most file tests pass messages through write_blf, then take the finished path to frames_of, which
 * drains the source, or to parse_blf_start_time. The date tests call the file name, selection and
 * timestamp functions directly, so each step of the start-time decision is also checked without a
 * log. Where the expected date depends on the machine's zone, a ScopedTimeZone is in force before
 * the call.
 */
#include "log_readers/blf_frames.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "blf_time_zone.hpp"
#include "common/errors.hpp"
#include "log_readers/blf_writer.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::ScopedTimeZone;
using test::TempDir;

// A plain data frame with a two-byte payload unless the caller gives another. The tests vary only
// time, identifier, channel and data, and set is_error_frame or is_remote_frame afterwards on the
// returned message.
LogMessage data_message(double t, std::uint32_t id, int channel, std::vector<std::uint8_t> data = {1, 2}) {
    return make_log_message(t, id, false, false, true, false, false, channel, data);
}

LogMessage error_message(double t) {
    LogMessage m = data_message(t, 0, 0, {});
    m.is_error_frame = true;
    return m;
}

// Returns the path of a finished log. finish() must come before commit(), so that the output is
// committed only once the writer is done with it. An application_id of 0 leads
// parse_blf_start_time to the local reading, 72 to the UTC one.
std::string write_blf(const TempDir& dir, const std::string& name, const std::vector<LogMessage>& messages,
                      std::uint8_t application_id = 0) {
    auto path = dir.file(name);
    ReplacingFile output(path);
    BlfWriter writer(output, {.application_id = application_id});
    for (const auto& m : messages) writer.write(m);
    writer.finish();
    output.commit();
    return path;
}

// Reads to the end and lets any exception through, whether parse_blf or next() raises it, so a
// test can expect a failure without knowing which of the two met it.
std::vector<CanFrame> frames_of(const std::string& path, ProgressCallback progress = {}) {
    auto source = parse_blf(path, std::move(progress));
    std::vector<CanFrame> out;
    CanFrame frame;
    while (source->next(frame)) out.push_back(frame);
    return out;
}

TEST(ParseBlf, TimesCountFromTheFirstDataRecordAndSkipErrorAndRemoteFrames) {
    TempDir dir;
    // The error frame at .0 and this remote frame at .1 both precede the first data frame at .25.
    // Zero must be that .25, which puts the frame at .75 at 0.5; counting from the error frame
    // would give 0.25 and 0.75.
    LogMessage remote = data_message(1700000000.1, 0x7FF, 0, {});
    remote.is_remote_frame = true;
    LogMessage fd = make_log_message(1700000000.75, 0x18FEF100, true, true, false, true, true, std::nullopt,
                                     std::vector<std::uint8_t>(12, 0xAB));
    const auto path =
        write_blf(dir, "log.blf", {error_message(1700000000.0), remote, data_message(1700000000.25, 0x123, 1), fd});
    const auto frames = frames_of(path);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_DOUBLE_EQ(frames[0].timestamp, 0.0);
    EXPECT_EQ(frames[0].can_id, 0x123u);
    EXPECT_EQ(frames[0].channel, 1);
    EXPECT_EQ(frames[0].data, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_NEAR(frames[1].timestamp, 0.5, 1e-6);
    EXPECT_TRUE(frames[1].is_extended);
    EXPECT_EQ(frames[1].channel, 0);  // written without a channel: CAN 1
    EXPECT_EQ(frames[1].data.size(), 12u);
    // The CAN FD flags keep their defaults.
    EXPECT_FALSE(frames[1].is_fd);
    EXPECT_TRUE(frames[1].is_rx);
    EXPECT_FALSE(frames[1].bitrate_switch);
    EXPECT_FALSE(frames[1].error_state_indicator);
}

TEST(ParseBlf, ProgressEvery500RecordsThenOne) {
    TempDir dir;
    std::vector<LogMessage> messages;
    // Every tenth message is an error frame, 300 of 3000, which leaves the 2700 frames expected
    // below. The mask keeps identifiers within 11 bits, so message 2049 gets identifier 1.
    for (int i = 0; i < 3000; ++i) messages.push_back(i % 10 == 0 ? error_message(i) : data_message(i, i & 0x7FF, 0));
    const auto path = write_blf(dir, "progress.blf", messages);
    std::vector<double> reports;
    EXPECT_EQ(frames_of(path, [&](double f) { reports.push_back(f); }).size(), 2700u);
    // At least one report during the read and the closing one are needed, or the loop below would
    // check nothing.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.back(), 1.0);
    // The loop stops before the last report. Earlier ones must rise strictly and stay at or below
    // 0.99, so that 1.0 can only mean the read is complete.
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_LE(reports[i], 0.99);
        if (i) {
            EXPECT_GT(reports[i], reports[i - 1]);
        }
    }
}

TEST(ParseBlf, LogWithoutDataRecords) {
    TempDir dir;
    // The file does hold records, but error frames do not count as a start, so there is neither a
    // frame nor a start time.
    const auto path = write_blf(dir, "errors.blf", {error_message(1.0), error_message(2.0)});
    EXPECT_TRUE(frames_of(path).empty());
    EXPECT_EQ(parse_blf_start_time(path), std::nullopt);
}

// A header date that no calendar has would be read as 1970-01-01 plus the object times:
// such a log has no known start, like one without records.
TEST(ParseBlf, InvalidHeaderDateGivesNoStartTime) {
    const struct {
        const char* name;
        std::size_t field;  // 2-byte field of the start time: 0 year, 1 month, 3 day, 4 hour
        std::uint16_t value;
    } cases[] = {
        {"year 0", 0, 0}, {"year 30000", 0, 30000}, {"month 13", 1, 13}, {"day 40", 3, 40}, {"hour 24", 4, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = write_blf(dir, "log.blf", {data_message(1700000000.5, 0x10, 0, {1})});
        // The untouched log must have a start time first; otherwise the nullopt expected after
        // patching would prove nothing.
        ASSERT_TRUE(parse_blf_start_time(path));
        std::string bytes = read_file(path);
        // The start time begins at byte 40 as little-endian 16-bit fields. For year 30000, which
        // is 0x7530, byte 40 becomes 0x30 and byte 41 becomes 0x75; for month 13 the bytes are 42
        // and 43.
        bytes[40 + 2 * c.field] = static_cast<char>(c.value & 0xFF);
        bytes[41 + 2 * c.field] = static_cast<char>(c.value >> 8);
        dir.write("log.blf", bytes);
        EXPECT_EQ(parse_blf_start_time(path), std::nullopt);
        // An impossible date costs only the start time. Frame times are relative to the first data
        // record, so the frame is still delivered.
        EXPECT_EQ(frames_of(path).size(), 1u);
    }
}

TEST(ParseBlf, DamagedFileFailsWhileReading) {
    TempDir dir;
    const auto path = dir.write("bad.blf", "LOGX" + std::string(200, '\0'));
    EXPECT_THROW(frames_of(path), ValueError);
    EXPECT_THROW(frames_of(dir.file("missing.blf")), FileNotFoundError);
}

TEST(BlfApplicationId, ReadsHeaderByteEight) {
    TempDir dir;
    // The explicit length of 9 keeps the embedded zero bytes, which would otherwise end the
    // literal after LOGG. Byte 8 is 0x48, or 72. Nine bytes are enough here, while eight give no
    // identifier, and neither does a wrong signature.
    EXPECT_EQ(parse_blf_application_id(dir.write("a.blf", std::string("LOGG\0\0\0\0\x48", 9))), 72);
    EXPECT_EQ(parse_blf_application_id(dir.write("b.blf", std::string("LOGG\0\0\0\0", 8))), std::nullopt);
    EXPECT_EQ(parse_blf_application_id(dir.write("c.blf", std::string("LOGX\0\0\0\0\x48", 9))), std::nullopt);
    EXPECT_THROW(parse_blf_application_id(dir.file("none.blf")), FileNotFoundError);
}

TEST(BlfFilenameDatetimes, BothPatternsInOrder) {
    struct Case {
        const char* name;
        std::vector<DateTime> expected;
    };
    // The second pattern is month-day-year on a 12-hour clock: 02 PM is 14, 12 am is 0, and 13 pm
    // is rejected. Impossible dates such as 30 February give nothing, single digits are accepted,
    // and a date in the directory part is ignored. With several matches, the year-first ones come
    // before the month-first one.
    const std::vector<Case> cases = {
        {"Trace_2024-03-05_14-07-09.blf", {{2024, 3, 5, 14, 7, 9}}},
        {"03-05-2024 02-07-09 PM.blf", {{2024, 3, 5, 14, 7, 9}}},
        {"12-01-2024 12-00-00 am.blf", {{2024, 12, 1, 0, 0, 0}}},
        {"03-05-2024 13-07-09 pm.blf", {}},
        {"2024-02-30_10-00-00", {}},
        {"dir.2024_01_01_00_00_00/log_2023_1_2_3_4_5.blf", {{2023, 1, 2, 3, 4, 5}}},
        {"a_2024-01-01_01-01-01_b_2025-02-02_02-02-02 01-02-2024 3-04-05pm.blf",
         {{2024, 1, 1, 1, 1, 1}, {2025, 2, 2, 2, 2, 2}, {2024, 1, 2, 15, 4, 5}}},
        {"2024-03-05_14-07-09.old.blf", {{2024, 3, 5, 14, 7, 9}}},
        {"log.blf", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_blf_filename_datetimes(c.name), c.expected) << c.name;
}

TEST(SelectBlfDatetime, FileNameDecidesWithinToleranceAndMargin) {
    // The two readings of one instant lie 8 hours apart. A date in the file name picks the nearer
    // one; without a decision from the name, identifiers 72 and 252 give wall, while 1 or no
    // identifier gives local.
    const DateTime wall{2024, 3, 5, 6, 7, 9}, local{2024, 3, 5, 14, 7, 9};
    struct Case {
        const char* path;
        std::optional<int> application_id;
        DateTime expected;
    };
    const std::vector<Case> cases = {
        {"Trace_2024-03-05_14-07-09.blf", 72, local},
        {"Trace_2024-03-05_06-07-09.blf", std::nullopt, wall},
        {"Trace_2024-03-05_10-07-09.blf", 252, wall},  // both 4 h away: no decision
        {"Trace_2024-03-05_10-07-09.blf", 1, local},
        {"Trace_2024-03-06_14-07-09.blf", 72, wall},  // a day away: beyond tolerance
        {"log.blf", std::nullopt, local},
        {"log.blf", 252, wall},
    };
    for (const auto& c : cases)
        EXPECT_EQ(select_blf_datetime(wall, local, c.application_id, std::string(c.path)), c.expected) << c.path;
    // Without a path only the identifier is left to decide.
    EXPECT_EQ(select_blf_datetime(wall, local, 72, std::nullopt), wall);
    EXPECT_EQ(select_blf_datetime(wall, local, std::nullopt, std::nullopt), local);
}

TEST(SelectBlfDatetime, MarginOfExactlyOneHourSuffices) {
    // A name saying 14:00 is 0 minutes from local and 60 from wall, a lead of exactly one hour, so
    // it overrules identifier 72. A name saying 13:30 is 30 minutes from both, so the identifier
    // decides.
    const DateTime wall{2024, 7, 1, 13, 0, 0}, local{2024, 7, 1, 14, 0, 0};
    EXPECT_EQ(select_blf_datetime(wall, local, 72, std::string("x_2024-07-01_14-00-00.blf")), local);
    EXPECT_EQ(select_blf_datetime(wall, local, 72, std::string("x_2024-07-01_13-30-00.blf")), wall);
    EXPECT_EQ(select_blf_datetime(wall, local, 1, std::string("x_2024-07-01_13-30-00.blf")), local);
}

TEST(BlfTimestampToDatetime, UtcAndLocalReadingsUnderTheMachineZone) {
    const double instant = to_epoch_seconds({2024, 3, 5, 6, 7, 9, 500000});
    {
        ScopedTimeZone zone("Asia/Shanghai");
        EXPECT_EQ(blf_timestamp_to_datetime(instant), (DateTime{2024, 3, 5, 14, 7, 9, 500000}));
        EXPECT_EQ(blf_timestamp_to_datetime(instant, 72), (DateTime{2024, 3, 5, 6, 7, 9, 500000}));
        // The name overrules identifier 72. It only chooses between the readings: the half second
        // comes from the timestamp, as the name has no fraction.
        EXPECT_EQ(blf_timestamp_to_datetime(instant, 72, std::string("Trace_2024-03-05_14-07-09.blf")),
                  (DateTime{2024, 3, 5, 14, 7, 9, 500000}));
        EXPECT_EQ(blf_timestamp_to_datetime(instant, std::nullopt, std::string("Trace_2024-03-05_06-07-09.blf")),
                  (DateTime{2024, 3, 5, 6, 7, 9, 500000}));
    }
    {
        ScopedTimeZone zone("Europe/Berlin");  // summer time: the rules of that instant apply
        // Berlin is two hours ahead of UTC in July and one hour ahead in early March, so 12:00
        // becomes 14:00 here and 06:07:09.5 becomes 07:07:09.5 below.
        const double summer = to_epoch_seconds({2024, 7, 1, 12, 0, 0});
        EXPECT_EQ(blf_timestamp_to_datetime(summer), (DateTime{2024, 7, 1, 14, 0, 0}));
        EXPECT_EQ(blf_timestamp_to_datetime(instant), (DateTime{2024, 3, 5, 7, 7, 9, 500000}));
    }
    {
        ScopedTimeZone zone("UTC");  // equal readings: the file name is not consulted
        EXPECT_EQ(blf_timestamp_to_datetime(instant, 1, std::string("Trace_2024-03-05_14-07-09.blf")),
                  (DateTime{2024, 3, 5, 6, 7, 9, 500000}));
    }
}

TEST(BlfTimestampToDatetime, BothReadingsRoundTheMicrosecondAlike) {
    // 1700000000.2500005 is stored just below ...250000.5 us; times 1e6 it would round up.
    const struct {
        // 0.0078125 is exactly 7812.5 microseconds, a tie that goes to the even 7812. 0.9999996
        // rounds up to a full second, so the microsecond becomes 0 and the second advances.
        double timestamp;
        int microsecond;
    } cases[] = {{1700000000.2500005, 250000}, {1700000000.0078125, 7812}, {1700000000.9999996, 0}};
    for (const char* zone_name : {"UTC", "Asia/Shanghai"}) {
        ScopedTimeZone zone(zone_name);
        for (const auto& c : cases) {
            const DateTime wall = blf_timestamp_to_datetime(c.timestamp, 72);
            const DateTime local = blf_timestamp_to_datetime(c.timestamp, 1);
            EXPECT_EQ(wall.microsecond, c.microsecond) << zone_name << " " << c.timestamp;
            EXPECT_EQ(local.microsecond, c.microsecond) << zone_name << " " << c.timestamp;
            // Both zones are whole hours from UTC, so a carry out of the microseconds must move
            // the seconds of both readings equally.
            EXPECT_EQ(local.second, wall.second) << zone_name << " " << c.timestamp;
        }
    }
    ScopedTimeZone zone("UTC");
    EXPECT_EQ(blf_timestamp_to_datetime(1700000000.2500005, 1, std::string("Trace_2023-11-14_22-13-20.blf")),
              (DateTime{2023, 11, 14, 22, 13, 20, 250000}));
}

TEST(ParseBlfStartTime, FirstDataRecordReadThroughTheApplicationAndFileName) {
    ScopedTimeZone zone("Asia/Shanghai");
    TempDir dir;
    const double first = to_epoch_seconds({2024, 3, 5, 6, 7, 9});  // 14:07:09 local
    // The error frame five seconds earlier must not become the start, which would then read
    // 14:07:04.
    const std::vector<LogMessage> messages = {error_message(first - 5), data_message(first, 1, 3),
                                              data_message(first + 1, 2, 0)};
    // The same records give three outcomes: identifier 0 reads local time, 72 reads UTC, and a
    // matching date in the file name brings 72 back to local time.
    EXPECT_EQ(parse_blf_start_time(write_blf(dir, "plain.blf", messages)), (DateTime{2024, 3, 5, 14, 7, 9}));
    EXPECT_EQ(parse_blf_start_time(write_blf(dir, "wall.blf", messages, 72)), (DateTime{2024, 3, 5, 6, 7, 9}));
    EXPECT_EQ(parse_blf_start_time(write_blf(dir, "Trace_2024-03-05_14-07-09.blf", messages, 72)),
              (DateTime{2024, 3, 5, 14, 7, 9}));
}

}  // namespace
}  // namespace tolvane
