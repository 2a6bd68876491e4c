#pragma once
// Logs to convert in tests, and field-by-field comparisons of what comes out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../log_readers/blf_test_support.hpp"
#include "conversion/convert_log.hpp"
#include "log_readers/asc_reader.hpp"
#include "log_readers/asc_writer.hpp"
#include "log_readers/blf_writer.hpp"

namespace tolvane::test {

// Time stamps survive the formats to the microsecond (ASC lines) and to the rounding of
// seconds since 1970 in a double (BLF, about 0.24 µs at today's dates).
inline constexpr double kTimeTolerance = 1.5e-6;

// The first record time of the generated BLF log: 2023-11-14 22:13:20.250 UTC.
inline constexpr double kGeneratedStart = 1700000000.25;

inline std::vector<std::uint8_t> counting_bytes(std::size_t length, int first = 0) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(first + 7 * i);
    return bytes;
}

inline LogMessage error_frame(double timestamp, int channel, bool is_fd) {
    LogMessage message;
    message.timestamp = timestamp;
    message.channel = channel;
    message.is_error_frame = true;
    message.is_fd = is_fd;
    return message;
}

inline LogMessage remote_frame(double timestamp, std::uint32_t id, bool is_extended, int channel, std::uint8_t dlc) {
    LogMessage message = make_log_message(timestamp, id, is_extended, false, true, false, false, channel, {});
    message.is_remote_frame = true;
    message.dlc = dlc;
    return message;
}

// Classic and CAN FD data frames (every FD length, BRS and ESI, both directions, standard and
// extended identifiers), classic and FD error frames and remote frames, on CAN 1 to CAN 8.
inline std::vector<LogMessage> generated_messages() {
    std::vector<LogMessage> out;
    const std::size_t fd_lengths[] = {1, 8, 12, 16, 20, 24, 32, 48, 64};
    for (int i = 0; i < 600; ++i) {
        const double t = kGeneratedStart + i * 0.000731 + (i % 7) * 0.000001;
        const int channel = i % 8;
        switch (i % 6) {
            case 0:
            case 1: {
                const auto data = counting_bytes(static_cast<std::size_t>(i % 9), i);
                out.push_back(
                    make_log_message(t, 0x100 + i % 50, false, false, i % 2 == 0, false, false, channel, data));
                break;
            }
            case 2: {
                const auto data = counting_bytes(8, i);
                out.push_back(
                    make_log_message(t, 0x18FEF100 + i % 3, true, false, i % 4 != 2, false, false, channel, data));
                break;
            }
            case 3: {
                const auto data = counting_bytes(fd_lengths[i % 9], i);
                out.push_back(make_log_message(t, i % 2 ? 0x1A2 : 0x1FFFFFFF, i % 2 == 0, true, i % 4 != 3, i % 3 == 0,
                                               i % 5 == 0, channel, data));
                break;
            }
            case 4: out.push_back(error_frame(t, channel, i % 4 == 0)); break;
            case 5:
                out.push_back(remote_frame(t, 0x7FF - i % 10, i % 4 == 1, channel, static_cast<std::uint8_t>(i % 9)));
                break;
        }
    }
    return out;
}

inline std::vector<LogMessage> data_frames_of(const std::vector<LogMessage>& messages) {
    std::vector<LogMessage> out;
    for (const auto& message : messages)
        if (!message.is_error_frame && !message.is_remote_frame) out.push_back(message);
    return out;
}

inline void write_blf(const std::string& path, const std::vector<LogMessage>& messages,
                      std::uint8_t application_id = 0) {
    ReplacingFile output(path);
    BlfWriter writer(output, {.application_id = application_id});
    for (const auto& message : messages) writer.write(message);
    writer.finish();
    output.commit();
}

// The generated records as an ASC log, written by our ASC writer.
inline void write_generated_asc(const std::string& path) {
    ReplacingFile output(path);
    AscWriter writer(output);
    for (const auto& message : generated_messages()) writer.write(message);
    writer.finish();
    output.commit();
}

// Every record a stream delivers, in order.
template <typename Record, typename Source>
std::vector<Record> all_records(Source& source) {
    std::vector<Record> out;
    Record record;
    while (source.next(record)) out.push_back(record);
    return out;
}

inline std::vector<LogMessage> read_log_messages(const std::string& path) {
    return all_records<LogMessage>(*open_log_messages(path));
}

inline std::vector<CanFrame> read_asc_frames(const std::string& path) {
    return all_records<CanFrame>(*parse_asc(path));
}

// Every field both records carry; `actual` times are `expected` times plus `shift`.
inline void expect_same_messages(const std::vector<LogMessage>& actual, const std::vector<LogMessage>& expected,
                                 double shift = 0.0) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const LogMessage& a = actual[i];
        const LogMessage& e = expected[i];
        SCOPED_TRACE("message " + std::to_string(i));
        EXPECT_NEAR(a.timestamp, e.timestamp + shift, kTimeTolerance);
        EXPECT_EQ(a.channel.value_or(0), e.channel.value_or(0));
        EXPECT_EQ(a.is_error_frame, e.is_error_frame);
        EXPECT_EQ(a.is_remote_frame, e.is_remote_frame);
        EXPECT_EQ(a.is_fd, e.is_fd);
        if (a.is_error_frame) continue;  // the formats keep no identifier or payload for those
        EXPECT_EQ(a.arbitration_id, e.arbitration_id);
        EXPECT_EQ(a.is_extended, e.is_extended);
        EXPECT_EQ(a.is_rx, e.is_rx);
        EXPECT_EQ(a.bitrate_switch, e.bitrate_switch);
        EXPECT_EQ(a.error_state_indicator, e.error_state_indicator);
        EXPECT_EQ(a.dlc, e.dlc);
        EXPECT_EQ(std::vector<std::uint8_t>(a.data().begin(), a.data().end()),
                  std::vector<std::uint8_t>(e.data().begin(), e.data().end()));
    }
}

// ASC frames with all times moved by `shift`, as an ASC written from the same frames reads.
inline void expect_same_frames(const std::vector<CanFrame>& actual, const std::vector<CanFrame>& expected,
                               double shift = 0.0) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        CanFrame moved = expected[i];
        EXPECT_NEAR(actual[i].timestamp, moved.timestamp + shift, kTimeTolerance);
        moved.timestamp = actual[i].timestamp;
        EXPECT_EQ(actual[i], moved);
    }
}

}  // namespace tolvane::test
