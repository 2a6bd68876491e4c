/*
 * Checks the reading of CAN FD lines in ASC logs, from single tokens to a whole file. Many tests
 * hand one line to parse_can_fd_asc_line() through fd() and expect a frame, no frame for error and
 * remote frames, or an exact ValueError message through fd_error(). Two field orders are covered,
 * with the direction before the identifier or after it, and they write the DLC in different bases.
 * The last test uses random payloads to hold the line reader to the results of parse_hex_data().
 */
#include <gtest/gtest.h>

#include <random>

#include "asc_test_support.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::frame;
using test::TempDir;
using test::value_error_of;

const std::string kPath = "logs/run.asc";

// Holds no value for a line that is skipped; a malformed one throws. The 7 is the line number that
// appears in the messages.
std::optional<CanFrame> fd(const std::string& line) { return parse_can_fd_asc_line(line, kPath, 7); }

// Gives "no ValueError" when the line is read without failure.
std::string fd_error(const std::string& line) {
    return value_error_of([&] { fd(line); });
}

// Each token brings its own leading space, so the result can be appended to a line directly.
// Values count up from 00 to 1F; from the 33rd token on, 10 to 1F repeat, as the first digit is
// then fixed at 1.
std::string hex_tokens(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += i < 16 ? " 0" : " 1";
        out += "0123456789ABCDEF"[i % 16];
    }
    return out;
}

TEST(AscCanFd, ReadsTheDirectionFirstLayout) {
    EXPECT_EQ(fd("2.0 CANFD 1 Rx 1A2 EngineFd 1 0 2 2 AA BB"),
              frame(2.0, 0x1A2, {0xAA, 0xBB}, false, 0, true, true, true, false));
    EXPECT_EQ(fd("  2.5   canfd   3 TX 18FEF100x 0 1 8 8 00 01 02 03 04 05 06 07 130000 130 303000 c85"),
              frame(2.5, 0x18FEF100, {0, 1, 2, 3, 4, 5, 6, 7}, true, 2, true, false, false, true));
    // This layout writes the DLC in hexadecimal: a is 10 and stands for 16 bytes, F is 15 and
    // stands for 64.
    const auto sixteen = fd("2.0 CANFD 1 Rx 1A2 1 0 a 16" + hex_tokens(16));
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->data.size(), 16u);
    EXPECT_EQ(sixteen->data[15], 0x0F);
    EXPECT_EQ(fd("2.0 CANFD 1 Rx 1A2 1 0 F 64" + hex_tokens(64))->data.size(), 64u);
}

TEST(AscCanFd, ReadsTheIdentifierFirstLayout) {
    EXPECT_EQ(fd("3.0 CANFD 2 1A2x Rx 0 1 d 2 2 AA BB"),
              frame(3.0, 0x1A2, {0xAA, 0xBB}, true, 1, true, true, false, true));
    // Here the DLC is decimal and follows the d marker, so 10 means 16 bytes. With the direction
    // first, 10 would be read as 16 and refused.
    const auto ten = fd("3.0 CANFD 0 1A2 tx 1 1 D 10 16" + hex_tokens(16) + " trailing stuff");
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->data.size(), 16u);
    EXPECT_FALSE(ten->is_rx);
    EXPECT_EQ(ten->channel, 0);
}

TEST(AscCanFd, SkipsErrorFramesAndRemoteFrames) {
    EXPECT_FALSE(fd("1.0 CANFD 1 Rx ErrorFrame 0 0 0 0"));
    EXPECT_FALSE(fd("1.0 CANFD 1 ERRORFRAME Rx 0 0 d 0 0"));
    // An error frame is recognised before the later fields are checked, so x y z w cause no
    // failure.
    EXPECT_FALSE(fd("1.0 CANFD 1 Rx errorframe x y z w"));
    // A length of 0 with a DLC above 0, here 5, marks a remote frame, which gives no frame instead
    // of a length mismatch.
    EXPECT_FALSE(
        fd("  30.300981 CANFD   3 Tx     50005x                                0 0 5 0 140000 73 "
           "200050 7a60 46500250 460a0250 20011736 20010205"));
    EXPECT_FALSE(fd("1.0 CANFD 1 100 Rx 0 0 d 9 0"));
    EXPECT_FALSE(fd("1.0 CANFD 1 Rx 100 Remote 0 0 f 0 1 2"));
    // A zero length with DLC 0 is an empty data frame; a remote-looking line with a bad DLC still fails.
    EXPECT_EQ(fd("1.0 CANFD 1 Rx 100 0 0 0 0"), frame(1.0, 0x100, {}, false, 0, true));
    EXPECT_EQ(fd_error("1.0 CANFD 1 Rx 100 0 0 10 0"), kPath + ":7 的 CAN FD DLC 16 超出范围");
}

TEST(AscCanFd, ReportsEveryMalformedLine) {
    // Where a line has several faults, the message shows the order of checks. The DLC's range
    // comes before the byte count: "10 16 AA BB" is refused for DLC 16, not for its missing bytes.
    // The spelling of all bytes comes before their range: "100 GG" is reported as invalid hex
    // although 100 is already too large. A DLC too long for 64 bits is still printed in full.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"1.0 CANFD 1 Rx 100 0 0 2", "的 CAN FD 行格式无效"},
        {"1.0 CANXX 1 Rx 100 0 0 2 2 AA BB", "的 CAN FD 行格式无效"},
        {"1.0 CANFD 1 Xx 100 0 0 2 2 AA BB", "的 CAN FD 方向无效"},
        {"1.0 CANFD 1 Rx 100 2bad 0 0 2 2 AA BB", "的 CAN FD 报文名称或 BRS 字段无效"},
        {"1.0 CANFD 1 Rx 100 Name 0 0 2", "的 CAN FD 报文名称或 BRS 字段无效"},
        {"1.0 CANFD 1 Rx 100 Name 2 0 2 2 AA BB", "的 CAN FD BRS/ESI 字段无效"},
        {"1.0 CANFD 1 Rx 100 0 x 2 2 AA BB", "的 CAN FD BRS/ESI 字段无效"},
        {"1.0 CANFD 1 100 Rx 0 2 d 2 2 AA BB", "的 CAN FD BRS/ESI 字段无效"},
        {"1.0 CANFD 1 100 Rx 0 0 d 2", "的 CAN FD 数据帧标识无效"},
        {"1.0 CANFD 1 100 Rx 0 0 r 2 2 AA BB", "的 CAN FD 数据帧标识无效"},
        {"1.0 CANFD 1 Rx 100 0 0 2 +2 AA BB", "的 CAN FD DLC 或数据长度无效"},
        {"1.0 CANFD 1 Rx 100 0 0 G 2 AA BB", "的 CAN FD DLC 或数据长度无效"},
        {"1.0 CANFD 1 100 Rx 0 0 d a 2 AA BB", "的 CAN FD DLC 或数据长度无效"},
        {"1.0 CANFD 1 Rx 100 0 0 10 16 AA BB", "的 CAN FD DLC 16 超出范围"},
        {"1.0 CANFD 1 Rx 100 0 0 -1 0", "的 CAN FD DLC -1 超出范围"},
        {"1.0 CANFD 1 100 Rx 0 0 d 16 64 AA", "的 CAN FD DLC 16 超出范围"},
        {"1.0 CANFD 1 Rx 100 0 0 FFFFFFFFFFFFFFFFFFFF 0", "的 CAN FD DLC 1208925819614629174706175 超出范围"},
        {"1.0 CANFD 1 Rx 100 0 0 9 8 00 01 02 03 04 05 06 07", "的 CAN FD DLC=9 对应 12 字节，实际标记为 8 字节"},
        {"1.0 CANFD 1 100 Rx 0 0 d 2 03 AA BB CC", "的 CAN FD DLC=2 对应 2 字节，实际标记为 3 字节"},
        {"1.0 CANFD 1 Rx 100 0 0 2 2 AA", "的数据长度为 2，但数据字节不足"},
        {"1.0 CANFD 1 Rx 100 0 0 2 2 AA GG", "包含无效十六进制数据"},
        {"1.0 CANFD 1 Rx 100 0 0 2 2 100 GG", "包含无效十六进制数据"},
        {"1.0 CANFD 1 Rx 100 0 0 2 2 AA 100", "包含超出范围的数据字节"},
        {"1.0 CANFD 1 Rx 100 0 0 2 2 -1 00", "包含超出范围的数据字节"},
        {"1.0 CANFD 1 Rx 1G0 0 0 2 2 AA BB", "的 CAN FD 标识符无效"},
        {"1.0 CANFD x Rx 100 0 0 2 2 AA BB", "的 CAN FD 通道无效"},
        {"abc CANFD 1 Rx 100 0 0 2 2 AA BB", "的 CAN FD 时间戳无效"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fd_error(c.line), kPath + ":7 " + c.message) << c.line;
    }
}

TEST(AscCanFd, AcceptsLenientNumberSpellings) {
    // Payload tokens may carry a sign or "0x"; the identifier is reduced to 29 bits; channels below 1 are 0.
    EXPECT_EQ(fd("1.0 CANFD -3 Rx 0x3FFFFFFFFx 0 0 2 02 0x0a +0B"),
              frame(1.0, 0x1FFFFFFF, {0x0A, 0x0B}, true, 0, true));
    // The trailing x of "0x" is taken as the extended marker, which leaves 0. An underscore
    // between digits is allowed, so 1_0 is channel 10 and is stored as 9.
    EXPECT_EQ(fd("1e0 CANFD 1_0 Rx 0x 0 0 1 1 -0")->can_id, 0u);
    EXPECT_EQ(fd("1e0 CANFD 1_0 Rx 0x 0 0 1 1 -0")->channel, 9);
}

TEST(AscCanFd, StreamsCanFdLinesFromALog) {
    TempDir dir;
    const std::string path = dir.write("fd.asc",
                                       "date Wed Aug 23 10:23:45 am 2023\n"
                                       "   2.000000 CANFD   1 Rx        1a2  EngineFd                        1 0 2  2 "
                                       "aa bb   102000  130 303000 c8574a40 46500250 4b280150 20011736 2001040d\n"
                                       "   3.000000 CANFD   2 1A2x Rx 0 1 d 2 2 AA BB\n"
                                       "   4.000000 CANFD   1 Rx ErrorFrame 0 0 0 0\n"
                                       "   5.000000 1 7 Rx d 1 07\n"
                                       "   6.000000 CANFD   1 Rx 100 0 0 9 8 00 01 02 03 04 05 06 07\n");
    FrameSourcePtr source = parse_asc(path);
    CanFrame got;
    std::vector<CanFrame> frames;
    // The failure comes from next() and not from parse_asc(), so the frames before the bad line
    // are kept. The date line and the skipped error frame count as lines, which makes the faulty
    // one number 6.
    EXPECT_EQ(value_error_of([&] {
                  while (source->next(got)) frames.push_back(got);
              }),
              path + ":6 的 CAN FD DLC=9 对应 12 字节，实际标记为 8 字节");
    const std::vector<CanFrame> expected = {
        frame(2.0, 0x1A2, {0xAA, 0xBB}, false, 0, true, true, true, false),
        frame(3.0, 0x1A2, {0xAA, 0xBB}, true, 1, true, true, false, true),
        frame(5.0, 7, {7}, false, 0),  // CAN FD fields reset after an FD frame in the same record
    };
    EXPECT_EQ(frames, expected);
}

TEST(AscCanFd, ParseCanIdFollowsTheTokenRules) {
    // Identifiers are hexadecimal even without 0x: 123 is 0x123, which is 291.
    EXPECT_EQ(parse_can_id("123"), std::make_pair(291u, false));
    EXPECT_EQ(parse_can_id("18FEF100x"), std::make_pair(0x18FEF100u, true));
    EXPECT_EQ(parse_can_id("0x1A"), std::make_pair(26u, false));
    EXPECT_EQ(parse_can_id("0X1aX"), std::make_pair(26u, true));
    EXPECT_EQ(parse_can_id("FFFFFFFF"), std::make_pair(0x1FFFFFFFu, false));
    EXPECT_EQ(parse_can_id("0x"), std::make_pair(0u, true));
    EXPECT_EQ(parse_can_id("0X"), std::make_pair(0u, true));
    EXPECT_THROW(parse_can_id("x"), ValueError);
    EXPECT_THROW(parse_can_id("GG"), ValueError);
    EXPECT_THROW(parse_can_id(""), ValueError);
}

TEST(AscCanFd, ParseHexDataChecksCountSpellingAndRange) {
    const std::vector<std::string_view> tokens = {"0a", "FF", "0x10", "zz"};
    // Only the first three tokens matter here, so the invalid zz behind them causes no failure.
    EXPECT_EQ(parse_hex_data(tokens, 3, "p.asc", 4), (std::vector<std::uint8_t>{0x0A, 0xFF, 0x10}));
    EXPECT_EQ(parse_hex_data(tokens, 0, "p.asc", 4), std::vector<std::uint8_t>{});
    // The count is checked before the spelling: five bytes from four tokens is reported as a
    // shortage although zz is invalid too.
    EXPECT_EQ(value_error_of([&] { parse_hex_data(tokens, 5, "p.asc", 4); }), "p.asc:4 的数据长度为 5，但数据字节不足");
    EXPECT_EQ(value_error_of([&] { parse_hex_data(tokens, 4, "p.asc", 4); }), "p.asc:4 包含无效十六进制数据");
    const std::vector<std::string_view> wide = {"1", "100"};
    EXPECT_EQ(value_error_of([&] { parse_hex_data(wide, 2, "p.asc", 9); }), "p.asc:9 包含超出范围的数据字节");
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// The payload of a CAN FD line is read in place; it must give what parse_hex_data gives for its tokens.
TEST(AscCanFd, ReadsThePayloadAsParseHexDataDoes) {
    const char* pieces[] = {"AA", "0b", "00", "ff", "GG", "100", "-1", "+0B", "0x10", "1_0", "a", "-0", "x"};
    std::mt19937 random(20240604);
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::string> tokens;
        // Zero to five tokens against a stated length of 4: up to three are too few, and a fifth
        // must be ignored like other trailing fields.
        const std::size_t count = random() % 6;
        for (std::size_t i = 0; i < count; ++i) tokens.push_back(pieces[random() % std::size(pieces)]);
        std::string line = "1.0 CANFD 1 Rx 100 0 0 4 4";
        for (const std::string& token : tokens) line += (random() % 3 ? " " : " \t ") + token;
        if (random() % 2) line += "  ";
        const std::vector<std::string_view> views(tokens.begin(), tokens.end());
        std::vector<std::uint8_t> data;
        // Either the bytes land in data or the message is kept; the line reader must then give the
        // same of the two.
        const std::string expected = value_error_of([&] { data = parse_hex_data(views, 4, kPath, 7); });
        ASSERT_EQ(fd_error(line), expected) << line;
        if (expected == "no ValueError") {
            ASSERT_EQ(fd(line)->data, data) << line;
        }
    }
}

}  // namespace
}  // namespace tolvane
