/*
 * Checks that decode_log chooses how to read a log by the suffix of its path, whatever the letter
 * case. Each test writes a log of two frames carrying 7 and 9, or names a file that does not
 * exist, and looks at the samples, progress or error that comes back. BLF results are also held
 * against a direct decode_blf call, so both entry points have to agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.hpp"
#include "decoding/decode_blf.hpp"
#include "decoding/decoder.hpp"
#include "log_readers/blf_writer.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

using test::TempDir;

// One unsigned byte with factor 1 and offset 0, so a sample's value is the payload byte itself.
const SignalDefinitions kSignals{{0x123, false, "Msg", "Value", 0, 8, ByteOrder::little, false, 1.0, 0.0}};

std::string write_blf(const TempDir& dir, const std::string& name) {
    std::string path = dir.file(name);
    ReplacingFile output(path);
    BlfWriter writer(output);
    const std::vector<std::uint8_t> first{7}, second{9};
    writer.write(make_log_message(1700000000.0, 0x123, false, false, true, false, false, 0, first));
    writer.write(make_log_message(1700000000.5, 0x123, false, false, true, false, false, 0, second));
    writer.finish();
    output.commit();
    return path;
}

// Gives the error text for comparison, after checking it against the message catalogue. The fixed
// text returned when nothing is thrown matches no expected message, so a missing error fails the
// caller's check.
std::string message_of(const std::string& path) {
    try {
        decode_log(path, kSignals);
    } catch (const ValueError& error) {
        test::expect_catalogue_says_message(error);
        return error.what();
    }
    return "no ValueError";
}

TEST(DecodeLog, BlfSuffixInAnyCaseGoesThroughTheFusedPath) {
    TempDir dir;
    for (const char* name : {"log.blf", "LOG.BLF", "log.Blf"}) {
        const std::string path = write_blf(dir, name);
        std::vector<double> progress;
        DecodeOptions options;
        options.progress_callback = [&](double value) { progress.push_back(value); };
        const SampleSeries series = decode_log(path, kSignals, options);
        EXPECT_EQ(series, decode_blf(path, kSignals)) << name;
        // BLF times are given from the first record: the stamps 1700000000.0 and 1700000000.5
        // become 0.0 and 0.5.
        EXPECT_EQ(*series.find("Msg.Value"), (std::vector<Sample>{{0.0, 7}, {0.5, 9}})) << name;
        EXPECT_EQ(progress, (std::vector<double>{1.0})) << name;
    }
}

// Unlike the BLF case, the first frame keeps its 1.5 s from the file instead of being moved to 0.
TEST(DecodeLog, AscSuffixGoesThroughTheLogReaderWithItsOwnTimes) {
    TempDir dir;
    for (const char* name : {"log.asc", "LOG.ASC"}) {
        const std::string path = dir.write(name,
                                           "date Tue Mar 5 02:07:09.000 pm 2024\nbase hex  timestamps absolute\n"
                                           "   1.500000 1  123  Rx   d 1 07\n   2.000000 2  123  Rx   d 1 09\n");
        std::vector<double> progress;
        DecodeOptions options;
        // Channels count from 0 here, so 1 is the log's channel 2 and only the frame at 2.0 s is
        // left.
        options.channel = 1;
        options.progress_callback = [&](double value) { progress.push_back(value); };
        EXPECT_EQ(*decode_log(path, kSignals).find("Msg.Value"), (std::vector<Sample>{{1.5, 7}, {2.0, 9}})) << name;
        EXPECT_EQ(*decode_log(path, kSignals, options).find("Msg.Value"), (std::vector<Sample>{{2.0, 9}})) << name;
        ASSERT_FALSE(progress.empty()) << name;
        EXPECT_EQ(progress.back(), 1.0) << name;
    }
}

// Only the last suffix counts: "missing.blf.bak" and "missing.asc.gz" are refused although a known
// suffix occurs inside the name.
TEST(DecodeLog, OtherSuffixesFailBeforeReading) {
    TempDir dir;
    // None of these files exists: the refusal comes before any attempt to open them.
    for (const char* name : {"missing.log", "missing.txt", "missing.blf.bak", "missing", "missing.asc.gz"})
        EXPECT_EQ(message_of(dir.file(name)), "日志文件只支持 .asc、.blf 或 .mf4") << name;
    // With a known suffix the path does get opened, so the error is about the file and no longer
    // about its type.
    EXPECT_THROW(decode_log(dir.file("missing.blf"), kSignals), FileNotFoundError);
    EXPECT_THROW(decode_log(dir.file("missing.asc"), kSignals), FileNotFoundError);
}

}  // namespace
}  // namespace tolvane
