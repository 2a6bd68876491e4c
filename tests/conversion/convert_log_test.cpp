/*
 * Runs convert_log on small logs built in scratch folders and reads the results back through the
 * log readers. The refusal tests compare error kind and message and look for leftovers at the
 * output path; the others compare frame counts, fields and times. ASC header dates carry no time
 * zone, so the tests that depend on absolute times set the zone before converting and hold it
 * until the results are read. The shared ASC body has nine records, six of them data frames, hence
 * the count of 6 that recurs below.
 */
#include "conversion/convert_log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../log_readers/blf_time_zone.hpp"
#include "common/errors.hpp"
#include "common/platform/local_time.hpp"
#include "conversion_test_support.hpp"
#include "log_readers/asc_writer.hpp"
#include "log_readers/blf_frames.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using test::ScopedTimeZone;
using test::TempDir;

const std::string kAscHeader =
    "date Wed Aug 23 10:23:45.123 am 2023\n"
    "base hex  timestamps absolute\n"
    "internal events logged\n"
    "Begin Triggerblock Wed Aug 23 10:23:45.123 am 2023\n"
    "   0.000000 Start of measurement\n";

// " 00 07 0E ..." for `count` bytes.
std::string hex_bytes(std::size_t count, int first = 0) {
    std::string text;
    // Byte values step by 7 and wrap at 256, so hex_bytes(32, 0xA5) starts with A5 AC B3 and
    // reaches 00 at its fourteenth byte: 165 + 7 * 13 = 256.
    for (const std::uint8_t byte : test::counting_bytes(count, first)) {
        text += ' ';
        text += "0123456789ABCDEF"[byte >> 4];
        text += "0123456789ABCDEF"[byte & 15];
    }
    return text;
}

// Classic and CAN FD lines on several channels, with error and remote frames between them.
std::string asc_body() {
    // The remote frame is at 0.004 s and the error frames at 0.003 and 0.007 s; the other six
    // lines are data frames. Channels count from 1 here and from 0 in the frames read back. CANFD
    // lines give length code and byte count side by side, such as "f 64" or "9 12", so the
    // hex_bytes() count must agree with both.
    return "   0.001000 1  100             Rx   d 8 80 0C 3C 26 5A 00 00 00  Length = 228000 BitCount = 118 ID = 256\n"
           "   0.002500 2  18FEF100x       Tx   d 3 01 02 03\n"
           "   0.003000 1  ErrorFrame\n"
           "   0.004000 3  7FF             Rx   r 8\n"
           "   0.005125 CANFD   4 Rx 1A2x  1 0 f 64" +
           hex_bytes(64) +
           "\n"
           "   0.006000 CANFD   1 Tx 123  0 1 9 12" +
           hex_bytes(12, 5) +
           "\n"
           "   0.007000 CANFD   2 Rx ErrorFrame 0 0 0 0\n"
           "   0.008000 8  7FF             Rx   d 0\n"
           "   1.500001 CANFD   8 Tx 1FFFFFFFx  1 1 d 32" +
           hex_bytes(32, 0xA5) +
           "\n"
           "End TriggerBlock\n";
}

std::string file_text(const std::string& path) {
    // Binary mode keeps the bytes as stored, which copying and damaging a BLF relies on. A file
    // that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string first_line(const std::string& path) {
    const std::string text = file_text(path);
    // Without a newline, find() returns npos and the whole text counts as the first line.
    return text.substr(0, text.find('\n'));
}

// The message and kind a conversion fails with, or "converted".
struct Failure {
    std::string kind;
    std::string message;
};

// Catches only Error and what derives from it; another exception leaves the call and fails the
// test. "converted" matches none of the expected kinds, so a conversion that succeeds unexpectedly
// shows up in the comparison.
Failure failure_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        test::expect_catalogue_says_message(error);
        return {error.kind(), error.what()};
    }
    return {"converted", ""};
}

// --- the checks before the output is touched -----------------------------------------

struct RefusedCase {
    const char* name;
    const char* source;  // written as an empty file unless it contains "missing"
    const char* output;
    const char* kind;
    std::string message;  // "{dir}" stands for the scratch folder
};

// The rows also pin the order of the checks. The first pairs a missing source with a .txt output
// and expects the format message, so extensions are judged before the source is looked for. The
// zero-byte log.blf gets the same-format message, not one from a reader. The .ASC output shows
// that letter case does not make a different format.
TEST(ConvertLogChecks, RefuseWithoutTouchingTheOutput) {
    const RefusedCase cases[] = {
        {"output of another format", "missing.asc", "out/log.txt", "ValueError",
         "转换日志只支持 .asc、.blf 或 .mf4 源文件，输出只支持 .asc 或 .blf"},
        {"source of another format", "log.txt", "out/log.blf", "ValueError",
         "转换日志只支持 .asc、.blf 或 .mf4 源文件，输出只支持 .asc 或 .blf"},
        {"output without extension", "log.asc", "out/log", "ValueError",
         "转换日志只支持 .asc、.blf 或 .mf4 源文件，输出只支持 .asc 或 .blf"},
        {"same format", "log.asc", "out/log.ASC", "ValueError", "源文件和输出文件必须使用不同格式"},
        {"same format, BLF", "log.blf", "out/other.blf", "ValueError", "源文件和输出文件必须使用不同格式"},
        {"missing source", "missing.asc", "out/log.blf", "FileNotFoundError", "找不到源日志文件：{dir}/missing.asc"},
        {"source is a folder", "folder.blf", "out/log.asc", "FileNotFoundError", "找不到源日志文件：{dir}/folder.blf"},
        {"ASC without frames", "empty.asc", "out/log.blf", "ValueError", "empty.asc 中没有可转换的 CAN 报文"},
        {"BLF without messages", "empty.blf", "out/log.asc", "ValueError", "empty.blf 中没有可转换的 CAN 报文"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = dir.file(c.source);
        const std::string name = c.source;
        // The two "empty" logs are well-formed files without frames, so they get past the reader
        // and fail for want of messages. Names containing "missing" match no branch and are not
        // created.
        if (name == "folder.blf")
            fs::create_directory(source);
        else if (name == "empty.blf")
            test::write_blf(source, {});
        else if (name == "empty.asc")
            dir.write(c.source, kAscHeader + "End TriggerBlock\n");
        else if (name.find("missing") == std::string::npos)
            dir.write(c.source, "");

        std::string expected = c.message;
        // The scratch folder is known only at run time, so the placeholder's five characters are
        // swapped for its path here.
        if (const auto at = expected.find("{dir}"); at != std::string::npos) expected.replace(at, 5, dir.path());
        const Failure failure = failure_of([&] { convert_log(source, dir.file(c.output)); });
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.message, expected);
        // The test itself never makes "out", so a conversion that created only the output folder
        // before failing would be noticed too.
        EXPECT_FALSE(fs::exists(dir.file("out")));
    }
}

TEST(ConvertLogChecks, DamagedSourcesFailWithTheReadersMessage) {
    TempDir dir;
    test::write_blf(dir.file("good.blf"), test::generated_messages());
    const std::string good = file_text(dir.file("good.blf"));
    // The damage takes four forms: half the file cut off, a wrong signature, 200 bytes overwritten
    // behind an untouched start, and an ASC line that announces 8 bytes but holds 2.
    const std::string truncated = dir.write("truncated.blf", good.substr(0, good.size() / 2));
    const std::string not_blf = dir.write("not.blf", "LOGX" + std::string(200, '\0'));
    std::string corrupt_bytes = good;
    for (std::size_t i = 200; i < 400; ++i) corrupt_bytes[i] = static_cast<char>(0x5A);
    const std::string corrupt = dir.write("corrupt.blf", corrupt_bytes);
    const std::string bad_asc = dir.write("bad.asc", kAscHeader + "   0.001000 1  100  Rx   d 8 80 0C\n");

    for (const std::string& source : {truncated, not_blf, corrupt, bad_asc}) {
        SCOPED_TRACE(source);
        // The target has to be the other format, or the same-format refusal would come up in place
        // of the reader's error.
        const std::string output = dir.file(source.ends_with(".asc") ? "out/x.blf" : "out/x.asc");
        const std::string reader_message = test::value_error_message([&] { test::read_log_messages(source); });
        // If neither call threw, both sides of the next comparison would hold this same text and
        // agree, so the reader is first shown to fail.
        ASSERT_NE(reader_message, "no ValueError");
        EXPECT_EQ(test::value_error_message([&] { convert_log(source, output); }), reader_message);
    }
}

TEST(ConvertLogChecks, OutputThatCannotBeMadeGivesTheSystemsMessage) {
    TempDir dir;
    const std::string source = dir.write("log.asc", kAscHeader + asc_body());
    dir.write("file", "a file where a folder should be");
    // "file" is a regular file, so no folder can be made beneath it and the system reports that a
    // path component is not a directory.
    const Failure failure = failure_of([&] { convert_log(source, dir.file("file/sub/out.blf")); });
    EXPECT_EQ(failure.kind, "OSError");
    EXPECT_NE(failure.message.find("Not a directory"), std::string::npos) << failure.message;
    EXPECT_EQ(file_text(source), kAscHeader + asc_body());  // the source is never touched
}

TEST(ConvertLogChecks, FullDiskGivesTheSystemsMessage) {
    TempDir dir;
    std::error_code no_link;
    // The error_code overload reports failure without throwing, so a system that does not allow
    // links skips the test and does not fail it.
    fs::create_symlink("/dev/full", dir.file("probe"), no_link);
    if (no_link || !fs::exists("/dev/full"))
        GTEST_SKIP() << "needs /dev/full, a device that is always full, and links to it";
    const std::string asc = dir.write("log.asc", kAscHeader + asc_body());
    const std::string blf = dir.file("log.blf");
    // This conversion supplies the BLF source for the second pair, so that both writers meet the
    // full device.
    ASSERT_EQ(convert_log(asc, blf), 6u);
    for (const auto& [source, output] : {std::pair{asc, dir.file("full.blf")}, std::pair{blf, dir.file("full.asc")}}) {
        SCOPED_TRACE(output);
        // The expected error arises only when the bytes reach the device through this link.
        // Writing a neighbouring file and renaming it over the link would succeed.
        fs::create_symlink("/dev/full", output);
        const Failure failure = failure_of([&from = source, &to = output] { convert_log(from, to); });
        EXPECT_EQ(failure.kind, "OSError");
        EXPECT_NE(failure.message.find("No space left on device"), std::string::npos) << failure.message;
    }
}

// --- what is written -------------------------------------------------------------------

TEST(ConvertLogOutput, AscToBlfKeepsEveryDataFrameWithItsAbsoluteTime) {
    ScopedTimeZone zone("Asia/Shanghai");
    TempDir dir;
    // The upper-case extension must be accepted, and the output's two folder levels do not exist
    // yet, so the conversion has to create them.
    const std::string asc = dir.write("Trace.ASC", kAscHeader + asc_body());
    const std::string blf = dir.file("new/folder/trace.blf");

    EXPECT_EQ(convert_log(asc, blf), 6u);  // error and remote lines are no frames of the reader

    const std::vector<CanFrame> frames = test::read_asc_frames(asc);
    const std::vector<LogMessage> messages = test::read_blf_messages(blf);
    ASSERT_EQ(messages.size(), frames.size());
    const double base = 1692757425.123;  // 2023-08-23 10:23:45.123 in UTC+8
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const CanFrame& f = frames[i];
        const LogMessage expected = make_log_message(base + f.timestamp, f.can_id, f.is_extended, f.is_fd, f.is_rx,
                                                     f.bitrate_switch, f.error_state_indicator, f.channel, f.data);
        // Comparing one pair at a time keeps the frame's index in the trace. The expected time is
        // the header's instant plus the frame's offset, such as 1692757425.123 + 0.001 for the
        // first.
        test::expect_same_messages({messages[i]}, {expected});
    }
    // With the error and remote lines passed over, index 2 is the 64-byte frame at 0.005125 s and
    // index 5 the last one, whose channel 8 is stored as 7.
    EXPECT_TRUE(messages[2].is_fd && messages[2].bitrate_switch && messages[2].data().size() == 64);
    EXPECT_EQ(messages[5].channel, 7);
}

TEST(ConvertLogOutput, AscWithoutDateGivesTheFrameTimesThemselves) {
    // New York lies hours away from UTC, so a zone offset wrongly applied to these undated times
    // would far exceed the tolerance.
    ScopedTimeZone zone("America/New_York");
    TempDir dir;
    const std::string asc = dir.write("plain.asc", "base hex  timestamps absolute\n" + asc_body());
    const std::string blf = dir.file("plain.blf");
    ASSERT_EQ(convert_log(asc, blf), 6u);
    const auto messages = test::read_blf_messages(blf);
    EXPECT_NEAR(messages.front().timestamp, 0.001, test::kTimeTolerance);
    EXPECT_NEAR(messages.back().timestamp, 1.500001, test::kTimeTolerance);
}

TEST(ConvertLogOutput, BlfToAscWritesEveryRecordKindAndCountsIt) {
    ScopedTimeZone zone("Asia/Shanghai");
    TempDir dir;
    const auto messages = test::generated_messages();
    const std::string blf = dir.file("all_kinds.blf");
    test::write_blf(blf, messages);
    const std::string asc = dir.file("all_kinds.asc");

    EXPECT_EQ(convert_log(blf, asc), messages.size());

    const std::string text = file_text(asc);
    std::size_t lines = 0, error_lines = 0, remote_lines = 0;
    // Each search resumes one character past the last match. " r " finds only remote lines: data
    // lines have "d" there, and "r" is no hex digit, so payload bytes cannot match.
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) ++lines;
    for (std::size_t at = 0; (at = text.find("ErrorFrame", at)) != std::string::npos; ++at) ++error_lines;
    for (std::size_t at = 0; (at = text.find(" r ", at)) != std::string::npos; ++at) ++remote_lines;
    EXPECT_EQ(lines, messages.size() + 5);  // date, base, events, Begin and End Triggerblock
    // generated_messages() cycles through six cases over 600 records, which makes 100 error frames
    // and 100 remote frames.
    EXPECT_EQ(error_lines, 100u);
    EXPECT_EQ(remote_lines, 100u);
}

TEST(ConvertLogOutput, MalformedLineFailsWithTheReadersMessageAndWritesNothing) {
    TempDir dir;
    const std::string valid =
        "   0.001000 1  100  Rx   d 2 01 02\n"
        "   0.002000 2  200  Tx   d 1 03\n"
        "   0.003000 CANFD   1 Rx 1A2  1 0 9 12 01 02 03 04 05 06 07 08 09 0A 0B 0C\n";
    const std::string asc = dir.write("broken.asc", kAscHeader + valid + "   0.004000 1  300  Rx   d 8 01 02\n");
    const std::string blf = dir.file("broken.blf");

    const std::string reader_message = test::value_error_message([&] { test::read_asc_frames(asc); });
    ASSERT_NE(reader_message.find(asc + ":9"), std::string::npos) << reader_message;
    EXPECT_EQ(test::value_error_message([&] { convert_log(asc, blf); }), reader_message);
    // Three good frames come before the broken line, so a converter that wrote as it read and kept
    // the partial result would leave a file here.
    EXPECT_FALSE(fs::exists(blf));
}

TEST(ConvertLogOutput, AnExistingOutputIsReplaced) {
    TempDir dir;
    const std::string asc = dir.write("log.asc", kAscHeader + asc_body());
    // One MiB is far more than six frames need, so overwriting in place without truncating would
    // leave old bytes behind the new log.
    const std::string blf = dir.write("log.blf", std::string(1 << 20, 'x'));
    ASSERT_EQ(convert_log(asc, blf), 6u);
    EXPECT_EQ(test::read_blf_messages(blf).size(), 6u);
}

// --- time rules ---------------------------------------------------------------------------

struct TimeCase {
    const char* zone;
    std::uint8_t application_id;
    const char* file_name;
    const char* date_line;
    double shift;  // seconds every message moves by
};

TEST(ConvertLogTime, BlfToAscStartsAtTheSelectedReadingOfTheFirstRecord) {
    // The first record is at 2023-11-14 22:13:20.250 UTC.
    const TimeCase cases[] = {
        {"Asia/Shanghai", 0, "log.blf", "date Wed Nov 15 06:13:20.250 am 2023", 0},
        {"Asia/Shanghai", 1, "log.blf", "date Wed Nov 15 06:13:20.250 am 2023", 0},
        {"Asia/Shanghai", 72, "log.blf", "date Tue Nov 14 10:13:20.250 pm 2023", -28800},
        {"Asia/Shanghai", 252, "log.blf", "date Tue Nov 14 10:13:20.250 pm 2023", -28800},
        {"Asia/Shanghai", 0, "Trace_2023-11-14_22-13-20.blf", "date Tue Nov 14 10:13:20.250 pm 2023", -28800},
        {"Asia/Shanghai", 72, "Trace_2023-11-15_06-13-20.blf", "date Wed Nov 15 06:13:20.250 am 2023", 0},
        {"America/New_York", 72, "log.blf", "date Tue Nov 14 10:13:20.250 pm 2023", 18000},
        {"America/New_York", 0, "log.blf", "date Tue Nov 14 05:13:20.250 pm 2023", 0},
        {"UTC", 72, "log.blf", "date Tue Nov 14 10:13:20.250 pm 2023", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.application_id) + " " + c.file_name);
        ScopedTimeZone zone(c.zone);
        TempDir dir;
        const auto messages = test::generated_messages();
        const std::string blf = dir.file(c.file_name);
        test::write_blf(blf, messages, c.application_id);
        const std::string asc = dir.file("out.asc");
        ASSERT_EQ(convert_log(blf, asc), messages.size());

        EXPECT_EQ(first_line(asc), c.date_line);
        const auto start = parse_asc_start_time(asc);
        ASSERT_TRUE(start);
        EXPECT_EQ("date " + AscWriter::format_header_date(*start), c.date_line);
        // Back to BLF, the ASC's own start time gives every record its moved absolute time.
        const std::string back = dir.file("back.blf");
        // The first record falls on a whole millisecond, which the header can hold, so no rounding
        // adds to the shift. Only data frames return, 400 of the 600 records.
        ASSERT_EQ(convert_log(asc, back), test::data_frames_of(messages).size());
        test::expect_same_messages(test::read_blf_messages(back), test::data_frames_of(messages), c.shift);
    }
}

TEST(ConvertLogTime, AscToBlfTakesTheHeaderDateAsLocalTime) {
    // All three are 10:23:45.123 on the same day. New York is on summer time, 4 hours behind UTC,
    // so its value is 14400 above the UTC one; Shanghai's is 28800 below.
    const std::pair<const char*, double> zones[] = {
        {"Asia/Shanghai", 1692757425.123}, {"America/New_York", 1692800625.123}, {"UTC", 1692786225.123}};
    for (const auto& [zone_name, base] : zones) {
        SCOPED_TRACE(zone_name);
        ScopedTimeZone zone(zone_name);
        TempDir dir;
        const std::string asc = dir.write("log.asc", kAscHeader + asc_body());
        const std::string blf = dir.file("log.blf");
        ASSERT_EQ(convert_log(asc, blf), 6u);
        const auto messages = test::read_blf_messages(blf);
        EXPECT_NEAR(messages.front().timestamp, base + 0.001, test::kTimeTolerance);
        EXPECT_NEAR(messages.back().timestamp, base + 1.500001, test::kTimeTolerance);
        DateTime first_frame{2023, 8, 23, 10, 23, 45, 124000};  // the header's date plus the first frame's 0.001 s
        // The expected value is the same in all zones because the start comes back as local
        // wall-clock time.
        EXPECT_EQ(parse_blf_start_time(blf), first_frame);
    }
}

}  // namespace
}  // namespace tolvane
