// The one-pass reader of common CAN FD lines must give what the full route gives on every line:
// the patterns choose the line's kind, then the classic or the CAN FD line reader reads it.
#include <gtest/gtest.h>

#include <random>

#include "common/errors.hpp"
#include "common/regex.hpp"
#include "log_readers/asc_reader.hpp"

namespace tolvane {
namespace {

const std::string kPath = "logs/fd.asc";

// What one reading of a line led to: a frame, no frame, or the message of a ValueError. The
// message takes part in the comparison, so two routes that both fail agree only if they fail with
// the same words.
struct Outcome {
    bool is_frame = false;
    CanFrame frame;
    std::string failure;
    bool operator==(const Outcome&) const = default;
};

// GoogleTest prints both sides of a failed comparison through this operator, so the fields are
// readable. The failure is tested first, since is_frame is false in that case too.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    if (!o.failure.empty()) return out << "(fails: " << o.failure << ")";
    if (!o.is_frame) return out << "(no frame)";
    out << "[" << o.frame.timestamp << " id " << o.frame.can_id << (o.frame.is_extended ? "x" : "") << " ch "
        << o.frame.channel.value_or(-1) << (o.frame.is_fd ? " fd" : "") << (o.frame.is_rx ? " rx" : " tx") << " brs "
        << o.frame.bitrate_switch << " esi " << o.frame.error_state_indicator << " data";
    for (unsigned byte : o.frame.data) out << " " << byte;
    return out << "]";
}

// Runs a reader on a fresh frame and turns its result into a comparable value. Only ValueError
// counts as an outcome; another exception passes through and fails the test.
template <typename Read>
Outcome outcome_of(Read read) {
    Outcome o;
    try {
        o.is_frame = read(o.frame);
    } catch (const ValueError& error) {
        o.failure = error.what();
    }
    // A reader may have filled some fields before it gave up. Clearing them keeps such leftovers
    // from showing as a difference between two routes that both found no frame.
    if (!o.is_frame) o.frame = CanFrame{};
    return o;
}

// What the reader gives for a line, fast path included.
Outcome by_reader(std::string_view line) {
    ClassicAscLine groups;
    return outcome_of([&](CanFrame& frame) { return parse_asc_line(line, kPath, 3, frame, groups); });
}

// The full route: the patterns decide, then the general line readers read.
Outcome by_full_route(std::string_view line) {
    // Static, so each pattern is compiled once and not again for each of the 200000 random lines.
    static const Regex classic(kAscFramePattern, Regex::caseless);
    static const Regex can_fd(kCanFdFramePattern, Regex::caseless);
    return outcome_of([&](CanFrame& frame) {
        // The classic pattern has the first say: once it matches, the classic reader's answer
        // stands, even if it is no frame or a failure, and the CAN FD pattern is not tried.
        if (classic.search(line)) return parse_classic_asc_line(line, kPath, 3, frame);
        return can_fd.search(line) && parse_can_fd_asc_line(line, kPath, 3, frame);
    });
}

// A line the fast path takes must be read exactly as the CAN FD line reader reads it.
void expect_fast_path_agrees(std::string_view line, int* taken = nullptr) {
    CanFrame fast;
    fast.data = {0xEE, 0xEE};  // a reused record still holding an earlier payload
    // Declining a line is no error, as the full route remains for it. Only a line that the fast
    // path accepts has something to prove.
    if (!read_plain_can_fd_asc_line(line, fast)) return;
    if (taken) ++*taken;
    const Outcome full = outcome_of([&](CanFrame& frame) { return parse_can_fd_asc_line(line, kPath, 3, frame); });
    // The left side says a frame was read without failure, so this also fails if the fast path
    // accepts a line that the CAN FD reader skips or rejects.
    EXPECT_EQ((Outcome{true, fast, ""}), full) << "line: \"" << line << "\"";
}

TEST(AscCanFdFastPath, AgreesWithTheFullRouteOnTrickyLines) {
    // In the direction-first lines the DLC is hexadecimal and followed by the payload length in
    // decimal: "d 32" is DLC 13 with 32 bytes, "F 064" is DLC 15 with 64.
    const char* lines[] = {
        // The generator's and the logger's layouts.
        "   0.003939 CANFD    2 Rx        1e8  Msg29          1 0 d 32 30 85 9F 0F 1C 4D C1 40 DD EC E6 E1 80 "
        "FF FB 6F 00 50 F5 2C 78 59 39 29 D9 3C 48 46 73 23 56 73   130000  130",
        "   0.009165 CANFD    2 Rx        5aa                 1 0 b 20 8C 09 65 18 96 1A FA 5A 3E C7 86 A2 8C 9B "
        "5E 57 1F 20 6B 58   130000  130",
        "   2.000000 CANFD   1 Rx        1a2  EngineFd                        1 0 2  2 aa bb   102000  130 303000 "
        "c8574a40 46500250 4b280150 20011736 2001040d",
        "2.0 CANFD 1 Rx 1A2 EngineFd 1 0 2 2 AA BB",
        "2.0 CANFD 1 Rx 1A2 1 0 2 2 AA BB",
        "2.0 canfd 3 tX 18FEF100x _x9 0 1 8 8 00 01 02 03 04 05 06 07",
        "2.0 CANFD 1 Rx 1A2 1 0 0 0",
        "2.0 CANFD 1 Rx 1A2 Name 1 0 0 0",
        "2.0 CANFD 1 Rx 1A2 1 0 0 000",
        "2.0 CANFD 1 Rx 1A2 1 0 F 064 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 "
        "18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 "
        "3A 3B 3C 3D 3E 3F",
        "\t2.0\tCANFD\t0\tRx\t7FFFFFFFFFx\t1\t1\t1\t1\tff\t",
        "12345678901234567890.123456789 CANFD 99999999999 Rx 1 0 0 1 1 01",
        "2.0 CANFD 1 Rx 0x 0 0 1 1 01",
        "2.0 CANFD 1 Rx 00x 0 0 1 1 01",
        // Every other spelling goes the full way.
        "2.0 CANFD 1 Rx 0x1A2 1 0 2 2 AA BB",
        "2.0 CANFD 1 Rx 1A2xx 1 0 2 2 AA BB",
        "2.0 CANFD 1 Rx ErrorFrame 0 0 0 0",
        "2.0 CANFD 1 Rx errorframe Name 0 0 0 0",
        "2.0 CANFD 1 1A2 Rx 0 1 d 2 2 AA BB",
        "2.0 CANFD 1 Rx 1A2 1 0 2 0",
        "2.0 CANFD 1 Rx 1A2 1 0 10 16 AA BB",
        "2.0 CANFD 1 Rx 1A2 1 0 02 2 AA BB",
        "2.0 CANFD 1 Rx 1A2 1 0 9 8 00 01 02 03 04 05 06 07",
        "2.0 CANFD 1 Rx 1A2 1 0 2 +2 AA BB",
        "2.0 CANFD 1 Rx 1A2 1 0 2 0002 AA BB",
        "2.0 CANFD 1 Rx 1A2 1 0 2 2 AA",
        "2.0 CANFD 1 Rx 1A2 1 0 2 2 AA ",
        "2.0 CANFD 1 Rx 1A2 1 0 2 2 AA B",
        "2.0 CANFD 1 Rx 1A2 1 0 2 2 AA BBB",
        "2.0 CANFD 1 Rx 1A2 1 0 2 2 AA 0x0B",
        "2.0 CANFD 1 Rx 1A2 1 0 2 2 AA GG",
        "2.0 CANFD 1 Rx 1A2 1 0 2 2 AA 100",
        "2.0 CANFD 1 Rx 1A2 1 0 2 2 AA -1",
        "2.0 CANFD 1 Rx 1A2 2bad 1 0 2 2 AA BB",
        "2.0 CANFD 1 Rx 1A2 Name 2 0 2 2 AA BB",
        "2.0 CANFD 1 Rx 1A2 Name 1 0 2",
        "2.0 CANFD 1 Rx 1A2 Na\xC3\xA9me 1 0 2 2 AA BB",
        "2.0 CANFD 1 Rx 1A2 1 01 2 2 AA BB",
        "2.0 CANFD 1 Rx 1A2 1 0 2",
        "2.0 CANFD 1 Rxx 1A2 1 0 2 2 AA BB",
        "2.0 CANFD +1 Rx 1A2 1 0 2 2 AA BB",
        "2.0 CANFD 1_0 Rx 1A2 1 0 2 2 AA BB",
        "2. CANFD 1 Rx 1A2 1 0 2 2 AA BB",
        ".5 CANFD 1 Rx 1A2 1 0 2 2 AA BB",
        "1e0 CANFD 1 Rx 1A2 1 0 2 2 AA BB",
        "2.0 CANFDX 1 Rx 1A2 1 0 2 2 AA BB",
        "2.0CANFD 1 Rx 1A2 1 0 2 2 AA BB",
        "2.0 CANFD 1\xC2\xA0Rx 1A2 1 0 2 2 AA BB",
        "2.0 CANFD",
        "2.0 CANFD 1",
        "2.0 CANFD 1 Rx",
        "2.0 CANFD 1 Rx 1A2",
        "2.0 CANFD 1 Rx 1A2 1 0",
        // Classic lines, and lines that are neither.
        "   0.010000 1  123  Rx   d 2 01 02",
        "1 1 123 Rx d 3 01 02",
        "   0.8 Statistic: D 1 R 0 XD 0 XR 0 E 0 O 0 B 0.01%",
        "  24.960090 1  ErrorFrame",
        "Begin Triggerblock Wed Aug 23 10:23:45.123 am 2023",
        "",
    };
    for (const char* line : lines) {
        // Two checks per line: the complete reader against the full route, then the fast path on
        // its own, because the first check can't tell which path gave the answer.
        EXPECT_EQ(by_reader(line), by_full_route(line)) << "line: \"" << line << "\"";
        expect_fast_path_agrees(line);
    }
}

TEST(AscCanFdFastPath, TakesTheCommonLayouts) {
    // One record serves the three lines, so the last line's 8 payload bytes must replace the 20
    // left by the line before it.
    CanFrame frame;
    // Agreement alone would also hold if the fast path declined everything; here it has to accept.
    for (const char* line : {
             "   0.003939 CANFD    2 Rx        1e8  Msg29          1 0 d 32 30 85 9F 0F 1C 4D C1 40 DD EC E6 E1 "
             "80 FF FB 6F 00 50 F5 2C 78 59 39 29 D9 3C 48 46 73 23 56 73   130000  130",
             "   0.009165 CANFD    2 Rx        5aa                 1 0 b 20 8C 09 65 18 96 1A FA 5A 3E C7 86 A2 "
             "8C 9B 5E 57 1F 20 6B 58   130000  130",
             "2.5 CANFD 3 Tx 18FEF100x 0 1 8 8 00 01 02 03 04 05 06 07",
         })
        EXPECT_TRUE(read_plain_can_fd_asc_line(line, frame)) << line;
    // Only the last line is compared: channel 3 is stored as 2, Tx makes is_rx false, and the
    // flags 0 1 give no bit rate switch but an error state indicator.
    EXPECT_EQ(frame, (CanFrame{2.5, 0x18FEF100, {0, 1, 2, 3, 4, 5, 6, 7}, true, 2, true, false, false, true}));
}

TEST(AscCanFdFastPath, AgreesWithTheFullRouteOnRandomLines) {
    // Well-formed lines of both layouts with pieces replaced, removed or repeated, and lines of
    // fragments alone.
    const std::vector<std::string> fragments = {
        " ",  "  ", "\t", "0",   "1",  "2",  "9",    "10",  "32",         ".",        "5",
        "a",  "F",  "d",  "g",   "x",  "0x", "Rx",   "tx",  "TX",         "CANFD",    "canfd",
        "01", "ff", "AB", "100", "-1", "+",  "Name", "_n1", "ErrorFrame", "\xC3\xA9", "\xE2\x80\x83",
    };
    // Separators are pieces of their own, so a change can also glue two fields together, widen a
    // gap or put a token where a space was.
    const std::vector<std::vector<std::string>> skeletons = {
        {"  12.5", " ", "CANFD", "   ", "2", " ", "Rx", "  ", "1e8", "  ",  "Msg29",  "  ", "1",  " ",
         "0",      " ", "2",     " ",   "2", " ", "AB", " ",  "0c",  "   ", "130000", "  ", "130"},
        {"12.500", " ", "canfd", " ", "1",  " ", "Tx", " ", "5aax", " ", "0",  " ", "1",  " ",
         "9",      " ", "12",    " ", "00", " ", "01", " ", "02",   " ", "03", " ", "04", " ",
         "05",     " ", "06",    " ", "07", " ", "08", " ", "09",   " ", "0a", " ", "0B"},
        {"3", " ", "CANFD", " ", "2", " ", "1A2x", " ", "Rx", " ", "0", " ",
         "1", " ", "d",     " ", "2", " ", "2",    " ", "AA", " ", "BB"},
    };
    // The fixed seed makes each run produce the same lines, so a mismatch can be repeated and the
    // counts at the end don't vary.
    std::mt19937 random(20240604);
    int frames = 0, failures = 0, taken = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string line;
        if (random() % 4) {
            const auto& skeleton = skeletons[random() % skeletons.size()];
            for (const std::string& piece : skeleton) {
                // Three of 60 values change a piece, so one piece in 20 is altered on average. The
                // first skeleton has 27 pieces, and about a quarter of its lines come out
                // unchanged (0.95^27 is about 0.25), which keeps valid frames in the mix.
                const unsigned dice = random() % 60;
                if (dice == 0)
                    line += fragments[random() % fragments.size()];
                else if (dice == 1)
                    continue;
                else if (dice == 2)
                    line += piece + piece;
                else
                    line += piece;
            }
        } else {
            const int pieces = 1 + static_cast<int>(random() % 24);
            for (int i = 0; i < pieces; ++i) line += fragments[random() % fragments.size()];
        }
        const Outcome expected = by_full_route(line);
        frames += expected.is_frame;
        failures += !expected.failure.empty();
        ASSERT_EQ(by_reader(line), expected) << "line: \"" << line << "\"";
        expect_fast_path_agrees(line, &taken);
    }
    // The generator reaches frames, failures and the fast path alike.
    EXPECT_GT(frames, 30000) << frames;
    EXPECT_GT(failures, 10000) << failures;
    EXPECT_GT(taken, 20000) << taken;
}

}  // namespace
}  // namespace tolvane
