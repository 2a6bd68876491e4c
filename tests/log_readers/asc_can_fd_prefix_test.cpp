// The hand-written CAN FD prefix check must agree with kCanFdFramePattern on every line.
#include <gtest/gtest.h>

#include <random>

#include "common/regex.hpp"
#include "log_readers/asc_reader.hpp"

namespace tolvane {
namespace {

// The pattern is compiled once, on the first call, and reused for the 100000 random lines. It
// ignores case, so the hand-written check has to accept "canfd" and "CanFd" too.
bool by_pattern(std::string_view line) {
    static const Regex pattern(kCanFdFramePattern, Regex::caseless);
    return pattern.search(line);
}

TEST(AscCanFdPrefix, AgreesWithThePatternOnTrickyLines) {
    // The rows vary the number's form, the blanks and the word itself. Some literals are split in
    // two because a hex escape takes in every hex digit after it: "\xA0" followed directly by "1"
    // would be read as one escape.
    const char* lines[] = {
        "   2.000000 CANFD   1 Rx        1a2  EngineFd 1 0 2 2 aa bb",
        "2 CANFD 1",
        "2 canfd\t",
        "2\tCanFd\v",
        "\f 2.5 CANFD  ",
        "2.5 CANFD",
        "2.5 CANFDx 1",
        "2.5 CANF 1",
        "2.5  CAN FD 1",
        "2.5CANFD 1",
        "2. CANFD 1",
        ".5 CANFD 1",
        "2.5.5 CANFD 1",
        "-2.5 CANFD 1",
        "2.5 1 CANFD 1",
        "x 2.5 CANFD 1",
        "2.5 CANFD\xC2\xA0"
        "1",
        "2.5\xE2\x80\x83"
        "CANFD 1",
        "\xEF\xBC\x92 CANFD 1",
        "   0.010000 1  123  Rx   d 2 01 02",
        "Begin Triggerblock Wed Aug 23 10:23:45.123 am 2023",
        "",
        " ",
        "1",
        "1 ",
    };
    for (const char* line : lines)
        EXPECT_EQ(match_can_fd_asc_prefix(line), by_pattern(line)) << "line: \"" << line << "\"";
}

TEST(AscCanFdPrefix, AgreesWithThePatternOnRandomLines) {
    const std::vector<std::string> fragments = {
        " ", "  ", "\t",  "\v", "0",  "1",        "42",           ".", "5", "CANFD", "canfd", "CanFd", "CANF", "D",
        "d", "x",  "CAN", "FD", "Rx", "\xC3\xA9", "\xE2\x80\x83", "-", "+", "e",
    };
    // The fixed seed lets a failing line be met again on the next run.
    std::mt19937 random(20240602);
    int matches = 0;
    for (int round = 0; round < 100000; ++round) {
        std::string line;
        // About half the lines start with a good prefix such as "  12.5 CANFD", so the pieces
        // added next decide whether the line still matches. Purely random fragments would rarely
        // get that far.
        if (random() % 2) line = std::string(random() % 3, ' ') + "12.5" + std::string(1 + random() % 2, ' ') + "CANFD";
        const int pieces = static_cast<int>(random() % 8);
        for (int i = 0; i < pieces; ++i) line += fragments[random() % fragments.size()];
        const bool expected = by_pattern(line);
        matches += expected;
        ASSERT_EQ(match_can_fd_asc_prefix(line), expected) << "line: \"" << line << "\"";
    }
    EXPECT_GT(matches, 5000) << matches;  // the generator reaches the accepting side too
}

}  // namespace
}  // namespace tolvane
