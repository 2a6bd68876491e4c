/*
 * Checks that decoding a BLF file straight into signal samples gives what parsing its frames and
 * decoding those would give, including time zero, multiplexing, channels and failures. Small
 * builders make signal definitions and messages; write_log stores the messages as a real BLF in a
 * temporary folder, and decode_blf reads that file back. Two tests compare the whole series with
 * decode_frames over parse_blf, and the others state expected samples or exceptions directly.
 */
#include "decoding/decode_blf.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "common/errors.hpp"
#include "log_readers/blf_frames.hpp"
#include "log_readers/blf_writer.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::TempDir;

// The signal covers one whole byte, so start_bit / 8 is the index of the data byte it reads: start
// bit 16 reads data[2]. No channel is set here; a test that ties a definition to a channel does so
// afterwards.
SignalDefinition byte_signal(std::uint32_t id, std::string message, std::string name, int start_bit,
                             std::optional<std::int64_t> multiplex = std::nullopt, bool is_multiplexer = false) {
    SignalDefinition s;
    s.message_id = id;
    s.message_name = std::move(message);
    s.name = std::move(name);
    s.start_bit = start_bit;
    s.length = 8;
    s.byte_order = ByteOrder::little;
    s.multiplex_value = multiplex;
    s.is_multiplexer = is_multiplexer;
    return s;
}

// The channel counts from 0, so channel 1 here is the one that series keys call CAN 2.
LogMessage frame(double t, std::uint32_t id, int channel, std::vector<std::uint8_t> data) {
    return make_log_message(t, id, false, false, true, false, false, channel, data);
}

// An error record with a time but no data, put into logs to show that it yields no samples and
// does not set time zero.
LogMessage error_at(double t) {
    LogMessage m = frame(t, 0, 0, {});
    m.is_error_frame = true;
    return m;
}

// The writer works through output, so it is finished before the file is committed under its name.
// The name is fixed: a second call with the same folder replaces the first log.
std::string write_log(const TempDir& dir, const std::vector<LogMessage>& messages) {
    auto path = dir.file("log.blf");
    ReplacingFile output(path);
    BlfWriter writer(output);
    for (const auto& m : messages) writer.write(m);
    writer.finish();
    output.commit();
    return path;
}

// A missing key and a key without samples both come back empty, so this cannot tell them apart.
std::vector<Sample> samples_of(const SampleSeries& series, const std::string& key) {
    const auto* list = series.find(key);
    return list ? std::vector<Sample>(list->begin(), list->end()) : std::vector<Sample>{};
}

TEST(DecodeBlf, TimesFromTheFirstDataRecordOfAnyChannel) {
    TempDir dir;
    const double t0 = 1700000000.25;
    // Time zero must be the frame at t0, although its identifier and channel are not selected. The
    // samples are then at 0.5 and 1.0 s; counting from the error record would give 1.5 and 2.0,
    // from the first selected frame 0 and 0.5. The 0x20 frame on channel 0 is filtered out.
    const auto path = write_log(dir, {error_at(t0 - 1), frame(t0, 0x10, 0, {1}), frame(t0 + 0.5, 0x20, 1, {7}),
                                      frame(t0 + 0.75, 0x20, 0, {8}), frame(t0 + 1.0, 0x20, 1, {9})});
    const SignalDefinitions selected = {byte_signal(0x20, "M", "S", 0)};
    DecodeOptions options;
    options.channel = 1;
    const auto series = decode_blf(path, selected, options);
    const auto samples = samples_of(series, "M.S");
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_NEAR(samples[0].time, 0.5, 1e-6);
    EXPECT_EQ(samples[0].value, 7);
    EXPECT_NEAR(samples[1].time, 1.0, 1e-6);
    EXPECT_EQ(samples[1].value, 9);
}

TEST(DecodeBlf, SameSeriesAsDecodingTheParsedFrames) {
    TempDir dir;
    std::vector<LogMessage> messages;
    for (int i = 0; i < 2000; ++i) {
        // Byte 0 is the multiplexer, cycling through 0, 1 and 2; the others hold i. For i = 304,
        // identifier 0x100 carries 01 30 01, so A.One is 48 and A.Two is absent.
        std::vector<std::uint8_t> data = {static_cast<std::uint8_t>(i % 3), static_cast<std::uint8_t>(i),
                                          static_cast<std::uint8_t>(i >> 8)};
        messages.push_back(i % 17 == 0 ? error_at(i * 0.01) : frame(i * 0.01, 0x100 + i % 4, i % 2, data));
    }
    const auto path = write_log(dir, messages);
    const SignalDefinitions definitions = {byte_signal(0x100, "A", "Mode", 0, std::nullopt, true),
                                           byte_signal(0x100, "A", "One", 8, 1), byte_signal(0x100, "A", "Two", 16, 2),
                                           byte_signal(0x101, "B", "Low", 8), byte_signal(0x102, "C", "High", 16)};
    // The multiplexer Mode is left out of the selection, so the decoder has to find it through
    // options.definitions to tell when One and Two are present.
    const SignalDefinitions selected = {definitions[1], definitions[2], definitions[3], definitions[4]};
    DecodeOptions options;
    options.definitions = &definitions;
    options.time_start = 1.0;
    options.time_end = 15.0;
    std::vector<double> progress;
    options.progress_callback = [&](double f) { progress.push_back(f); };
    const auto fused = decode_blf(path, selected, options);
    // Cleared so that progress holds the reports of decode_blf alone.
    options.progress_callback = {};
    auto frames = parse_blf(path);
    const auto expected = decode_frames(*frames, selected, options);
    EXPECT_EQ(fused, expected);
    // Two empty series would also compare equal, so the test makes sure that samples were found.
    EXPECT_FALSE(samples_of(fused, "A.One").empty());
    EXPECT_FALSE(samples_of(fused, "C.High").empty());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
}

TEST(DecodeBlf, EmptyLogGivesEveryKeyEmpty) {
    TempDir dir;
    const auto path = write_log(dir, {error_at(1.0)});
    // The log has no data frame and hence no time zero, yet both selected keys must still appear
    // in the series.
    const auto series = decode_blf(path, {byte_signal(1, "M", "S", 0), byte_signal(2, "N", "T", 0)});
    EXPECT_EQ(series.size(), 2u);
    EXPECT_TRUE(series.all_empty());
}

TEST(DecodeBlf, ShortPayloadAndDamageStopTheDecode) {
    TempDir dir;
    const auto path = write_log(dir, {frame(0, 0x10, 0, {1})});
    // The frame has one byte, but a signal at start bit 8 needs a second.
    EXPECT_THROW(decode_blf(path, {byte_signal(0x10, "M", "S", 8)}), ValueError);
    // The zeros bring the file to 144 bytes, the length of a BLF file header, so it is not refused
    // merely for being short.
    const auto bad = dir.write("bad.blf", std::string("LOGX") + std::string(140, '\0'));
    EXPECT_THROW(decode_blf(bad, {byte_signal(0x10, "M", "S", 0)}), ValueError);
    EXPECT_THROW(decode_blf(dir.file("missing.blf"), {byte_signal(0x10, "M", "S", 0)}), FileNotFoundError);
}

// A file for CAN 2 of its own, where 0x101 is another message: the fused decode picks each
// record's definitions by its channel as the frame decoder does, on any number of workers.
TEST(DecodeBlf, EachChannelDecodesWithItsOwnFile) {
    TempDir dir;
    std::vector<LogMessage> messages;
    for (int i = 0; i < 3000; ++i)
        messages.push_back(frame(i * 0.01, 0x100 + i % 2, i % 3,
                                 {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 1}));
    const auto path = write_log(dir, messages);
    // The first two definitions name no channel and serve channels 0 and 2; the last two are bound
    // to channel 1 below. Both sets define 0x100 and 0x101, so choosing by identifier alone would
    // give the wrong signals.
    SignalDefinitions definitions = {byte_signal(0x101, "B", "Low", 0), byte_signal(0x100, "A", "One", 8),
                                     byte_signal(0x101, "Other", "Low", 8), byte_signal(0x100, "Other", "Flag", 16)};
    definitions[2].channel = 1;
    definitions[3].channel = 1;
    DecodeOptions options;
    options.definitions = &definitions;
    options.skip_short_frames = true;
    auto frames = parse_blf(path);
    const auto expected = decode_frames(*frames, definitions, options);
    EXPECT_EQ(samples_of(expected, "B.Low").size(), 1000u);  // 0x101 on channels 0 and 2
    EXPECT_EQ(samples_of(expected, "A.One").size(), 1000u);  // 0x100 on channels 0 and 2
    // Identifier and channel repeat together every 6 messages, so 3000 messages hold 500 of each
    // pair.
    EXPECT_EQ(samples_of(expected, "CAN 2: Other.Low").size(), 500u);
    EXPECT_EQ(samples_of(expected, "CAN 2: Other.Flag").size(), 500u);
    for (const unsigned workers : {0u, 1u, 4u}) EXPECT_EQ(decode_blf(path, definitions, options, workers), expected);
}

}  // namespace
}  // namespace tolvane
