/*
 * Checks reading of whole ASC logs, from raw bytes on disk to frames, error texts and progress
 * reports. Each test writes a small log into its own temporary directory and either drains it with
 * read_all or steps through it with next when the state between frames matters. Line numbers in
 * the expected errors count from one and include headers, blank lines and junk. The expected
 * progress values follow from exact line lengths, so changing a sample line means working those
 * numbers out again.
 */
#include <gtest/gtest.h>

#include "asc_test_support.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::frame;
using test::read_all;
using test::TempDir;
using test::value_error_of;

// Ids are hex with or without 0x, so "123" is 291, and a trailing x marks an extended id. Channel
// 9 in the text is 8 in the frame, while 1 and 0 both give 0. The last frame has its data bytes
// joined and blanks at its end.
TEST(AscReader, ReadsClassicDataLines) {
    TempDir dir;
    const std::string path = dir.write("log.asc",
                                       "date Wed Aug 23 10:23:45.123 am 2023\n"
                                       "base hex  timestamps absolute\n"
                                       "Begin Triggerblock Wed Aug 23 10:23:45.123 am 2023\n"
                                       "   0.010000 1  123  Rx   d 2 01 02\n"
                                       "1.250000 2 18FEF100x Tx d 8 00 11 22 33 44 55 66 77\n"
                                       "2 0 0x1A rx D 1 ff\n"
                                       "3.5 9 7ff TX d 0\n"
                                       "4.0 1 1FFFFFFFFx Rx d 3 0A0b0C  \n"
                                       "End TriggerBlock\n");
    const std::vector<CanFrame> frames = read_all(path);
    const std::vector<CanFrame> expected = {
        frame(0.01, 291, {1, 2}, false, 0),
        frame(1.25, 0x18FEF100, {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, true, 1, false, false),
        frame(2.0, 26, {0xFF}, false, 0),
        frame(3.5, 0x7FF, {}, false, 8, false, false),
        frame(4.0, 0x1FFFFFFF, {0x0A, 0x0B, 0x0C}, true, 0),
    };
    EXPECT_EQ(frames, expected);
}

// Lines that look close to a data frame are passed over without an error. A note that stops after
// "Length = 5" rejects its whole line, and so does a stray word after the data; the final good
// line proves that reading went on past them.
TEST(AscReader, IgnoresLinesThatAreNotDataFrames) {
    TempDir dir;
    const std::string path = dir.write("skip.asc",
                                       "// comment\n"
                                       "   0.1 1  123  Rx   r\n"                // remote frame
                                       "   0.2 1  123  Rx   r 8\n"              // remote frame with DLC
                                       "   0.3 1  ErrorFrame\n"                 // classic error frame
                                       "   0.4 1  123  Rx   d 2 01 02 extra\n"  // text after the data
                                       "   0.5 1  123  Rx   d 2 01 02 Length = 5\n"
                                       "   0.6 1  12G  Rx   d 2 01 02\n"
                                       "   0.7 1  123  Rx   d 2 01 0\n"  // odd digit
                                       "   0.8 Statistic: D 1 R 0 XD 0 XR 0 E 0 O 0 B 0.01%\n"
                                       "   0.9 CANFD 1 Rx ErrorFrame 0 0 0 0\n"
                                       "   1.0 1  321  Rx   d 1 AA\n");
    const std::vector<CanFrame> frames = read_all(path);
    // ASSERT is needed here, since frames[0] would be out of range if nothing had been read.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], frame(1.0, 0x321, {0xAA}, false, 0));
}

// The numbers in the note have no effect on the frame: the length of 228000 is ignored and the id
// comes from its own column, where hex 64 equals the note's decimal 100. Keywords match in any
// case, and the note may follow a DLC of 0 directly.
TEST(AscReader, AcceptsAStatisticsNoteAfterTheDataBytes) {
    TempDir dir;
    const std::string path =
        dir.write("note.asc",
                  "   0.019968 1  64              Rx   d 4 64 00 00 00  Length = 0 BitCount = 0 ID = 100\n"
                  "0.02 2 65x Tx d 1 01 length=228000 bitcount=118 id=101x\n"
                  "0.03 1 66 Rx d 0   LENGTH  =  1   BITCOUNT = 2   ID =  3   \n");
    const std::vector<CanFrame> frames = read_all(path);
    const std::vector<CanFrame> expected = {
        frame(0.019968, 0x64, {0x64, 0, 0, 0}, false, 0),
        frame(0.02, 0x65, {0x01}, true, 1, false, false),
        frame(0.03, 0x66, {}, false, 0),
    };
    EXPECT_EQ(frames, expected);

    // A note does not excuse the line from the DLC check: three bytes are announced and two are
    // present before the note.
    const std::string mismatch =
        dir.write("note_dlc.asc", "0.5 1 123 Rx d 3 01 02  Length = 0 BitCount = 0 ID = 291\n");
    EXPECT_EQ(value_error_of([&] { read_all(mismatch); }), mismatch + ":1 的 DLC 为 3，但数据字节数为 2");
}

TEST(AscReader, DlcMismatchStopsTheReading) {
    TempDir dir;
    const std::string path =
        dir.write("dlc.asc", "header\n0.1 1 123 Rx d 1 01\n0.5 1 123 Rx d 3 01 02\n0.6 1 1 Rx d 0\n");
    FrameSourcePtr source = parse_asc(path);
    CanFrame frame;
    ASSERT_TRUE(source->next(frame));
    EXPECT_EQ(value_error_of([&] { source->next(frame); }), path + ":3 的 DLC 为 3，但数据字节数为 2");
    EXPECT_FALSE(source->next(frame));  // nothing after a failure

    // Leading zeros do not appear in the message: 0003 is reported as 3.
    const std::string zeros = dir.write("zeros.asc", "0.5 1 123 Rx d 0003 01 02\n");
    EXPECT_EQ(value_error_of([&] { read_all(zeros); }), zeros + ":1 的 DLC 为 3，但数据字节数为 2");
    // Twenty-four digits do not fit in 64 bits, yet the message must show them in full and not a
    // wrapped or clamped number.
    const std::string huge = dir.write("huge.asc", "0.5 1 123 Rx d 123456789012345678901234 01\n");
    EXPECT_EQ(value_error_of([&] { read_all(huge); }),
              huge + ":1 的 DLC 为 123456789012345678901234，但数据字节数为 1");
    // The DLC digits may run into the data: "12A" is DLC 1 with data "2A".
    const std::string joined = dir.write("joined.asc", "0.5 1 123 Rx d 12A\n");
    EXPECT_EQ(read_all(joined), std::vector<CanFrame>{test::frame(0.5, 0x123, {0x2A}, false, 0)});
}

TEST(AscReader, UsesTheLinePathAsPassed) {
    TempDir dir;
    dir.write("rel.asc", "\n\n0.5 1 123 Rx d 3 01 02\n");
    const std::string relative = dir.path() + "/./rel.asc";
    EXPECT_EQ(value_error_of([&] { read_all(relative); }), relative + ":3 的 DLC 为 3，但数据字节数为 2");
}

TEST(AscReader, ReadsBomLineBreaksAndInvalidUtf8) {
    TempDir dir;
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // after it, so "\xBF" followed by "0" would become one escape.
    const std::string path = dir.write("enc.asc",
                                       "\xEF\xBB\xBF"
                                       "0.1 1 1 Rx d 1 01\r\n\xFF\xFE junk\r0.2 1 2 Rx d 1 02\r0.3 1 3 Rx d 3 01 02");
    FrameSourcePtr source = parse_asc(path);
    CanFrame frame;
    ASSERT_TRUE(source->next(frame));
    EXPECT_EQ(frame.can_id, 1u);
    ASSERT_TRUE(source->next(frame));
    EXPECT_EQ(frame.can_id, 2u);
    EXPECT_EQ(value_error_of([&] { source->next(frame); }), path + ":4 的 DLC 为 3，但数据字节数为 2");
}

// The file is opened and drained within one call, so the test does not depend on which of the two
// steps raises the error.
TEST(AscReader, MissingFileIsFileNotFound) {
    TempDir dir;
    EXPECT_THROW(read_all(dir.file("missing.asc")), FileNotFoundError);
}

TEST(AscReader, ReportsProgressEveryFiveHundredLines) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 1200; ++i) content += "0.1 1 123 Rx d 2 01 02\n";  // 23 bytes a line
    const std::string path = dir.write("progress.asc", content);
    std::vector<double> reports;
    EXPECT_EQ(read_all(path, [&](double f) { reports.push_back(f); }).size(), 1200u);
    // 500 * 23 * 100 / 27600 = 41.67 -> 41 %; 1000 lines -> 83 %.
    EXPECT_EQ(reports, (std::vector<double>{0.41, 0.83, 1.0}));

    // With fewer than 500 lines the closing 1.0 is the sole report. The list is cleared first
    // because each callback appends to the same vector.
    const std::string small = dir.write("small.asc", "0.1 1 123 Rx d 2 01 02\nheader\n");
    reports.clear();
    read_all(small, [&](double f) { reports.push_back(f); });
    EXPECT_EQ(reports, (std::vector<double>{1.0}));

    // An empty file still reports completion, although it has no size to divide by.
    const std::string empty = dir.write("empty.asc", "");
    reports.clear();
    EXPECT_TRUE(read_all(empty, [&](double f) { reports.push_back(f); }).empty());
    EXPECT_EQ(reports, (std::vector<double>{1.0}));
}

TEST(AscReader, ProgressOnlyGrowsAndStaysBelowOne) {
    TempDir dir;
    // A huge first line: 98 % at line 500, 99 % at line 1000, still 99 % (no report) at line 1500.
    std::string content = "// " + std::string(1000000, 'x') + "\n";
    for (int i = 0; i < 1499; ++i) content += "0.1 1 123 Rx d 1 01\n";
    const std::string path = dir.write("grow.asc", content);
    std::vector<double> reports;
    EXPECT_EQ(read_all(path, [&](double f) { reports.push_back(f); }).size(), 1499u);
    EXPECT_EQ(reports, (std::vector<double>{0.98, 0.99, 1.0}));
}

TEST(AscReader, ProgressComesBeforeTheLineAndNotAtAFailedEnd) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 999; ++i) content += "0.1 1 123 Rx d 2 01 02\n";
    content += "0.5 1 123 Rx d 3 01 02\n";
    const std::string path = dir.write("fail.asc", content);
    std::vector<double> reports;
    EXPECT_EQ(value_error_of([&] { read_all(path, [&](double f) { reports.push_back(f); }); }),
              path + ":1000 的 DLC 为 3，但数据字节数为 2");
    EXPECT_EQ(reports, (std::vector<double>{0.5, 0.99}));
}

TEST(AscReader, ProgressIsCappedAt99WhenRepairsGrowTheText) {
    TempDir dir;
    // Invalid bytes become three-byte replacement characters, so the processed count can pass the file size.
    std::string content;
    for (int i = 0; i < 500; ++i) content += "\xFF\xFF\xFF\xFF\n";
    const std::string path = dir.write("repair.asc", content);
    std::vector<double> reports;
    read_all(path, [&](double f) { reports.push_back(f); });
    EXPECT_EQ(reports, (std::vector<double>{0.99, 1.0}));
}

}  // namespace
}  // namespace tolvane
