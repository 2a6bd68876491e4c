/*
 * Checks the ASC writer mainly by reading its output back with the project's own ASC reader, and
 * for exact layout by comparing text. Writing goes through a ReplacingFile: records are written,
 * finish adds the closing line, and commit puts the result at the target path, so the tests commit
 * before they read. Record times are absolute epoch seconds going in and relative to a start time
 * in the file. Header dates are local time, so tests that compare them with fixed values set the
 * time zone first.
 */
#include "log_readers/asc_writer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "blf_time_zone.hpp"
#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/platform/local_time.hpp"
#include "log_readers/asc_reader.hpp"
#include "log_readers/blf_reader.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::ScopedTimeZone;
using test::TempDir;

// The twelve-hour clock shows midnight as 12 am and noon as 12 pm. Day and hour are padded to two
// digits, which keeps the text at one length for all dates in the table.
TEST(AscWriterDate, FixedWidthAndReadByTheAscHeaderFormats) {
    const std::vector<std::pair<DateTime, const char*>> cases = {
        {{2023, 8, 23, 10, 23, 45, 123456}, "Wed Aug 23 10:23:45.123 am 2023"},
        {{2024, 1, 1, 0, 0, 0, 0}, "Mon Jan 01 12:00:00.000 am 2024"},
        {{2024, 2, 29, 12, 5, 9, 999999}, "Thu Feb 29 12:05:09.999 pm 2024"},
        {{1999, 12, 31, 23, 59, 59, 1000}, "Fri Dec 31 11:59:59.001 pm 1999"},
    };
    for (const auto& [value, text] : cases) {
        const std::string formatted = AscWriter::format_header_date(value);
        EXPECT_EQ(formatted, text);
        EXPECT_EQ(formatted.size(), AscWriter::kHeaderDateLength);
        DateTime expected = value;
        // Milliseconds are cut and not rounded: 999999 microseconds print as .999, so a time just
        // short of the next second does not move into it. The date read back has lost those last
        // three digits.
        expected.microsecond = value.microsecond / 1000 * 1000;
        EXPECT_EQ(parse_asc_date(formatted), expected) << text;
    }
}

// After the id, the flags of make_log_message are extended, FD, received, bit rate switch and
// error state, followed by the channel and the payload.
LogMessage frame_at(double timestamp) {
    const std::uint8_t payload[2] = {0xAA, 0x55};
    return make_log_message(timestamp, 0x321, false, false, true, false, false, 0, payload);
}

std::vector<CanFrame> all_frames(const std::string& path) {
    auto source = parse_asc(path);
    std::vector<CanFrame> frames;
    CanFrame frame;
    while (source->next(frame)) frames.push_back(frame);
    return frames;
}

// Gives one message of each kind the writer has to tell apart, at rising times from t0. Five of
// the eight carry data; the remote frame and the two error frames are for the reader to skip.
std::vector<LogMessage> mixed_messages(double t0) {
    std::vector<LogMessage> out;
    std::vector<std::uint8_t> payload(64);
    // The bytes count down from 255, so a payload that is shifted, reversed or cut differs from
    // the expected one.
    for (int i = 0; i < 64; ++i) payload[i] = static_cast<std::uint8_t>(255 - i);
    out.push_back(make_log_message(t0, 0x123, false, false, true, false, false, 0, std::span(payload).first(2)));
    out.push_back(
        make_log_message(t0 + 0.25, 0x18FEF100, true, false, false, false, false, 1, std::span(payload).first(8)));
    LogMessage remote = make_log_message(t0 + 0.3, 0x7FF, false, false, true, false, false, 0, {});
    remote.is_remote_frame = true;
    // A remote frame asks for bytes without carrying any, so its DLC of 3 is set by hand.
    remote.dlc = 3;
    out.push_back(remote);
    LogMessage error = make_log_message(t0 + 0.4, 0, false, false, true, false, false, 2, {});
    error.is_error_frame = true;
    out.push_back(error);
    LogMessage fd_error = error;
    fd_error.is_fd = true;
    out.push_back(fd_error);
    // The FD lengths used here, 64, 12 and 0, each have a DLC of their own, so no padding is added
    // and the payloads can be compared unchanged.
    out.push_back(make_log_message(t0 + 1.5, 0x1A2, false, true, true, true, false, 0, std::span(payload).first(64)));
    out.push_back(make_log_message(t0 + 2.0, 0x1A3, true, true, false, false, true, 3, std::span(payload).first(12)));
    out.push_back(make_log_message(t0 + 2.5, 0x10, false, true, true, false, false, std::nullopt, {}));
    return out;
}

TEST(AscWriter, RecordsReadBackByTheAscReader) {
    // Berlin is two hours ahead of UTC in July, so a header written in UTC by mistake would show
    // 12:00 and not 14:00.
    ScopedTimeZone zone("Europe/Berlin");
    TempDir dir;
    const auto path = dir.file("out.asc");
    const double t0 = to_epoch_seconds({2024, 7, 1, 12, 0, 0, 250000});  // 14:00:00.250 local
    const auto messages = mixed_messages(t0);
    {
        // The inner scope ends the writer and the output before the file is opened for reading.
        ReplacingFile output(path);
        AscWriter writer(output);
        for (const auto& m : messages) writer.write(m);
        writer.finish();
        // The repeated call shows that finish may be called again without an error.
        writer.finish();
        output.commit();
    }
    EXPECT_EQ(parse_asc_start_time(path), (DateTime{2024, 7, 1, 14, 0, 0, 250000}));
    auto source = parse_asc(path);
    std::vector<CanFrame> frames;
    CanFrame frame;
    while (source->next(frame)) frames.push_back(frame);
    // The pointers refer to elements of messages, which is constant and outlives them. Error and
    // remote frames are left out because the ASC reader does not return them.
    std::vector<const LogMessage*> data_messages;
    for (const auto& m : messages)
        if (!m.is_error_frame && !m.is_remote_frame) data_messages.push_back(&m);
    // ASSERT guards the loop below, which uses one index for both lists.
    ASSERT_EQ(frames.size(), data_messages.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const LogMessage& m = *data_messages[i];
        SCOPED_TRACE(i);
        // The file holds times relative to the first record with six decimals, hence the
        // subtraction and the tolerance of one microsecond.
        EXPECT_NEAR(frames[i].timestamp, m.timestamp - t0, 1e-6);
        EXPECT_EQ(frames[i].can_id, m.arbitration_id);
        EXPECT_EQ(frames[i].is_extended, m.is_extended);
        // A message without a channel is written as channel 1, which reads back as 0.
        EXPECT_EQ(frames[i].channel, m.channel.value_or(0));
        EXPECT_EQ(frames[i].is_fd, m.is_fd);
        EXPECT_EQ(frames[i].is_rx, m.is_rx);
        EXPECT_EQ(frames[i].bitrate_switch, m.bitrate_switch);
        EXPECT_EQ(frames[i].error_state_indicator, m.error_state_indicator);
        EXPECT_EQ(frames[i].data, std::vector<std::uint8_t>(m.data().begin(), m.data().end()));
    }
}

// Compares the written text itself, so it also covers remote and error lines, which the reader
// skips and the round trip above cannot check.
TEST(AscWriter, EveryRecordKindHasItsLine) {
    const std::uint8_t bytes[] = {0x00, 0x0A, 0xFF, 0x10, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xAB};
    LogMessage fd_error;
    fd_error.is_error_frame = true;
    fd_error.is_fd = true;
    fd_error.is_rx = false;
    fd_error.channel = 1;
    LogMessage error = fd_error;
    error.is_fd = false;
    LogMessage remote = make_log_message(0, 0x18FEF100, true, false, false, false, false, 7, {});
    remote.is_remote_frame = true;
    remote.dlc = 8;
    const std::pair<LogMessage, std::string> cases[] = {
        {make_log_message(0, 0x100, false, false, true, false, false, 0, std::span(bytes, 3)), "1 100 Rx d 3 00 0A FF"},
        {make_log_message(0, 0x1FFFFFFF, true, false, false, false, false, std::nullopt, {}), "1 1FFFFFFFx Tx d 0"},
        {make_log_message(0, 0x1A2, false, true, true, true, false, 2, std::span(bytes, 2)),
         "CANFD 3 Rx 1A2 1 0 2 2 00 0A"},
        // 13 bytes need DLC c (16 bytes): the rest is padded with zeros.
        {make_log_message(0, 0xABC, true, true, false, false, true, 3, bytes),
         "CANFD 4 Tx ABCx 0 1 a 16 00 0A FF 10 01 02 03 04 05 06 07 08 AB 00 00 00"},
        {remote, "8 18FEF100x Tx r 8"},
        {error, "2 ErrorFrame"},
        {fd_error, "CANFD 2 Tx ErrorFrame 0 0 0 0"},
    };
    TempDir dir;
    const auto path = dir.file("kinds.asc");
    ReplacingFile output(path);
    AscWriter writer(output);
    double time = 1700000000.0;
    std::string expected;
    for (const auto& [message, line] : cases) {
        LogMessage timed = message;
        timed.timestamp = time;
        writer.write(timed);
        char stamp[32];
        // The stamp is computed from the same doubles that the writer gets. Near 1.7e9 a double
        // moves in steps of about 0.24 microseconds, so multiplying the step of 0.1234565 by the
        // index could round to another sixth decimal.
        std::snprintf(stamp, sizeof stamp, "%.6f ", time - 1700000000.0);
        expected += stamp + line + "\n";
        time += 0.1234565;
    }
    writer.finish();
    output.commit();
    const std::string text = read_file(path);
    // The comparison starts on the line after the trigger block, because the header lines above it
    // depend on the local time zone, which this test does not set.
    const auto body = text.find('\n', text.find("Begin Triggerblock")) + 1;
    EXPECT_EQ(text.substr(body), expected + "End TriggerBlock\n");
}

TEST(AscWriter, GivenDateAndStartTime) {
    ScopedTimeZone zone("UTC");
    TempDir dir;
    const auto path = dir.file("dated.asc");
    const DateTime date{2021, 5, 6, 7, 8, 9, 10000};
    {
        ReplacingFile output(path);
        // The two options are independent: date fills the date line, while start_timestamp sets
        // the trigger block's time and the zero point of the records.
        AscWriter writer(output, {.date = date, .start_timestamp = 1700000000.0});
        writer.write(frame_at(1700000001.5));
        writer.write(frame_at(1700000000.0));  // before the first record, not before the start
        writer.finish();
        output.commit();
    }
    const std::string text = read_file(path);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "date " + AscWriter::format_header_date(date) + "\n");
    // 1700000000 is 2023-11-14 22:13:20 in UTC, the zone set above.
    EXPECT_NE(text.find("Begin Triggerblock " + AscWriter::format_header_date({2023, 11, 14, 22, 13, 20, 0})),
              std::string::npos);
    EXPECT_EQ(parse_asc_start_time(path), (DateTime{2023, 11, 14, 22, 13, 20, 0}));  // the trigger block's
    const auto frames = all_frames(path);
    ASSERT_EQ(frames.size(), 2u);
    // The frames keep the order in which they were written, so time may run backwards as long as
    // it does not go below the start.
    EXPECT_DOUBLE_EQ(frames[0].timestamp, 1.5);
    EXPECT_DOUBLE_EQ(frames[1].timestamp, 0.0);
}

// A line timed before the start would be negative, which the ASC reader skips: the record
// would be lost without a word.
TEST(AscWriter, RecordsBeforeTheStartAreRefused) {
    // An empty start means that the first record sets it. The first case misses the given start by
    // one microsecond, the smallest step a six-decimal stamp can show; in the second case the
    // first record is accepted and the next one is refused.
    const struct {
        const char* name;
        std::optional<double> start;
        std::vector<double> times;
    } cases[] = {
        {"before the given start", 100.0, {99.999999}},
        {"before the first record", std::nullopt, {100.0, 99.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("kept.asc", "old");
        {
            ReplacingFile output(path);
            AscWriter writer(output, {.start_timestamp = c.start});
            try {
                for (const double t : c.times) writer.write(frame_at(t));
                // Reached if no write raised an error; without it a writer that accepts early
                // records would pass.
                FAIL() << "no failure";
            } catch (const ValueError& error) {
                // The message has to name the target file, so that the user can tell which output
                // failed.
                EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            }
        }
        // The error leaves the output without a commit, so the earlier content of the target must
        // still be there.
        EXPECT_EQ(read_file(path), "old");
    }
}

// Runs the path of a real conversion, with one message record refilled by the BLF reader and
// passed straight to the writer.
TEST(AscWriter, ConvertsEveryRecordOfABlfLog) {
    TempDir dir;
    const auto path = dir.file("from_blf.asc");
    BlfReader reader(test::data_path("blf/python_can_compressed.blf"));
    ReplacingFile output(path);
    AscWriter writer(output);
    LogMessage message;
    int count = 0, data_count = 0;
    while (reader.next(message)) {
        writer.write(message);
        ++count;
        data_count += !message.is_error_frame && !message.is_remote_frame;
    }
    writer.finish();
    // The output object is still alive when the file is read below, so the commit is what makes
    // the result visible at the path.
    output.commit();
    auto source = parse_asc(path);
    CanFrame frame;
    int frames = 0;
    while (source->next(frame)) ++frames;
    EXPECT_EQ(frames, data_count);
    // Proves that the sample log also holds error or remote frames; without them the comparison
    // above would say nothing about how they are left out.
    EXPECT_GT(count, data_count);
}

}  // namespace
}  // namespace tolvane
