// The hand-written classic-line scanner must agree with kAscFramePattern on every line.
#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <random>

#include "common/errors.hpp"
#include "common/regex.hpp"
#include "log_readers/asc_reader.hpp"

namespace tolvane {
namespace {

// Holds owned copies of the captured fields, so results from both sides can be compared after the
// match objects are gone. A failed match leaves the strings empty, which makes two failures equal
// under the defaulted comparison.
struct Outcome {
    bool matched = false;
    std::string timestamp, channel, can_id, direction, dlc, data;
    bool operator==(const Outcome&) const = default;
};

// GoogleTest uses this operator to print both outcomes when a comparison fails, separating the
// fields with bars so that a wrongly placed boundary shows.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    if (!o.matched) return out << "(no match)";
    return out << "[" << o.timestamp << "|" << o.channel << "|" << o.can_id << "|" << o.direction << "|" << o.dlc << "|"
               << o.data << "]";
}

// Gives the reference answer. The fields are read from the match by group name, and only after a
// successful search.
Outcome by_pattern(std::string_view line) {
    static const Regex pattern(kAscFramePattern, Regex::caseless);
    Regex::Match m(pattern);
    Outcome o;
    if (!pattern.search(line, m)) return o;
    o = {true,
         std::string(m.group("timestamp")),
         std::string(m.group("channel")),
         std::string(m.group("can_id")),
         std::string(m.group("direction")),
         std::string(m.group("dlc")),
         std::string(m.group("data"))};
    return o;
}

// Mirrors by_pattern for the hand-written scanner. The fields of g are copied only when it reports
// a match, so whatever a failed scan leaves there does not enter the comparison.
Outcome by_scanner(std::string_view line) {
    ClassicAscLine g;
    Outcome o;
    if (!match_classic_asc_line(line, g)) return o;
    o = {true,
         std::string(g.timestamp),
         std::string(g.channel),
         std::string(g.can_id),
         std::string(g.direction),
         std::string(g.dlc),
         std::string(g.data)};
    return o;
}

TEST(AscClassicScanner, AgreesWithThePatternOnTrickyLines) {
    // Many rows aim at places where a field's end is open to doubt. In "d 12A" or "d 8012A" hex
    // digits follow the DLC without a blank, so the scanner has to split DLC and data exactly
    // where the pattern does. Others try the "0x" prefix and "x" suffix of identifiers, and
    // damaged forms of the "Length = ... BitCount = ... ID = ..." tail. Both sides must agree on
    // the captured fields as well as on whether the line matches.
    const char* lines[] = {
        "   0.010000 1  123  Rx   d 2 01 02",
        "1.250000 2 18FEF100x Tx d 8 00 11 22 33 44 55 66 77",
        "0.5 1 123 Rx d 3 01 02",
        "1 1 1 rX D 0",
        "1 1 1 Rx d 0 ",
        "1 1 1 Rx d 0\t\v\f",
        "\t 1.5 1 1 Rx d 1 0A",
        "1. 1 1 Rx d 1 0A",
        ".5 1 1 Rx d 1 0A",
        "1.5.5 1 1 Rx d 1 0A",
        "1 1 0x Rx d 1 0A",
        "1 1 0X Rx d 1 0A",
        "1 1 0xx Rx d 1 0A",
        "1 1 x Rx d 1 0A",
        "1 1 0x1Fx Rx d 1 0A",
        "1 1 0x0x1 Rx d 1 0A",
        "1 1 1xx Rx d 1 0A",
        "1 1 12G Rx d 1 0A",
        "1 1 123 Rxx d 1 0A",
        "1 1 123 Rx dd 1 0A",
        "1 1 123 Rx r 1",
        "1 1 123 Rx d",
        "1 1 123 Rx d ",
        "1 1 123 Rx d x",
        "1 1 123 Rx d 12A",
        "1 1 123 Rx d 12AB",
        "1 1 123 Rx d 12ABC",
        "1 1 123 Rx d 123A",
        "1 1 123 Rx d 8A",
        "1 1 123 Rx d 80102",
        "1 1 123 Rx d 8012A",
        "1 1 123 Rx d 1234AB CD",
        "1 1 123 Rx d 2 0102",
        "1 1 123 Rx d 2 010",
        "1 1 123 Rx d 2 01 0",
        "1 1 123 Rx d 2 01 02 x",
        "1 1 123 Rx d 2 01 02 Length = 0 BitCount = 0 ID = 100",
        "1 1 123 Rx d 2 01 02Length=0 BitCount=0 ID=100x",
        "1 1 123 Rx d 2 01 02 length = 0 bitcount = 0 id = 100X  ",
        "1 1 123 Rx d 2 01 02 Length = 0 BitCount = 0 ID = 100xx",
        "1 1 123 Rx d 2 01 02 Length = 0 BitCount = 0 ID = ",
        "1 1 123 Rx d 2 01 02 Length = 0BitCount = 0 ID = 1",
        "1 1 123 Rx d 2 01 02 Length = 0 BitCount = 0",
        "1 1 123 Rx d 2 01 02 Length = 0 BitCount = 0 ID = 1 more",
        "1 1 123 Rx d 2 01 02 Length = x BitCount = 0 ID = 1",
        "1 1 123 Rx d 2 01 02 Length 0 BitCount = 0 ID = 1",
        "1 1 123 Rx d 0Length = 0 BitCount = 0 ID = 1",
        "1 1 123 Rx d 12Length = 0 BitCount = 0 ID = 1",
        "1 1 123 Rx d 123Length = 0 BitCount = 0 ID = 1",
        "1 1 123 Rx d 1 2ALength = 0 BitCount = 0 ID = 1",
        "1 1 123 Rx d 2 01 02 Length = 0 BitCount = 0 ID = 1\t",
        "1 1 123 Rx d 2 01 02 \xE2\x80\x83",
        "1 1 123 Rx d 2 01 0G",
        "1 1 123 Rx d 2 0G 01",
        "1 1 123 Rx d 2 01  02",
        "1 1 123 Rx d 2 01\t02",
        "1 1 123 Rx d 2 01 02 ",
        "1 1 123 Rx d 3 01 02",
        "1 1 123 Rx d 1 0A1",
        "1 1 123 Rx d 1 0A 1",
        "1 1 123 Rx d 2 01\xA0"
        "02",
        "1 1 123 Rx d 1 \xC3\xA9",
        "1 1 123 Rx d 0",
        "1 1 123 Rx d 9 01 02 03 04 05 06 07 08 09",
        "1\xC2\xA0"
        "1 123 Rx d 1 01",
        "1 1 123 R\xC3\x97 d 1 01",
        "",
        " ",
        "1",
        "1 ",
        "1 1",
        "1 1 ",
        "1 1 1",
        "1 1 1 ",
        "1 1 1 Rx",
        "1 1 1 Rx ",
        "1 1 1 Rx d",
        "Begin Triggerblock Wed Aug 23 10:23:45.123 am 2023",
        "   0.8 Statistic: D 1 R 0 XD 0 XR 0 E 0 O 0 B 0.01%",
        "   2.000000 CANFD   1 Rx        1a2  EngineFd 1 0 2 2 aa bb",
    };
    for (const char* line : lines) EXPECT_EQ(by_scanner(line), by_pattern(line)) << "line: \"" << line << "\"";
}

TEST(AscClassicScanner, AgreesWithThePatternOnRandomLines) {
    // Lines assembled from fragments that sit near the pattern's decisions.
    const std::vector<std::string> fragments = {
        " ",
        "  ",
        "\t",
        "0",
        "1",
        "9",
        "12",
        ".",
        "5",
        "a",
        "A",
        "f",
        "F",
        "g",
        "x",
        "X",
        "0x",
        "0X",
        "Rx",
        "tx",
        "TX",
        "rX",
        "d",
        "D",
        "r",
        "8",
        "01",
        "ff",
        "0a",
        "ABC",
        "Length",
        "length",
        "=",
        " = ",
        "BitCount",
        "bitcount",
        "ID",
        "id",
        "Lengt",
        "\xC3\xA9",
        "\xE2\x80\x83",
        "-",
        "L",
    };
    // The pieces of a complete line in order, blanks included, so that each can be damaged on its
    // own. The first nine reach up to the "d", and the DLC is the eleventh.
    const std::vector<std::string> skeleton = {"0.010000", " ",   "1",  " ", "123", " ",   "Rx",     " ",   "d", " ",
                                               "2",        " ",   "01", " ", "02",  " ",   "Length", " = ", "0", " ",
                                               "BitCount", " = ", "0",  " ", "ID",  " = ", "100",    "x",   " "};
    std::mt19937 random(20240601);
    int matches = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string line;
        const int mode = static_cast<int>(random() % 3);
        if (mode == 0) {
            // A well-formed line with a few pieces replaced, removed or repeated.
            const std::size_t keep = 9 + random() % (skeleton.size() - 8);
            for (std::size_t i = 0; i < keep; ++i) {
                // Three of the forty values damage a piece, by replacing, dropping or doubling it.
                // With such a low rate, many lines stay intact or have a single fault.
                const unsigned dice = random() % 40;
                if (dice == 0)
                    line += fragments[random() % fragments.size()];
                else if (dice == 1)
                    continue;
                else if (dice == 2)
                    line += skeleton[i] + skeleton[i];
                else
                    line += skeleton[i];
            }
        } else {
            // The other two modes build the line from 1 to 24 fragments with no structure at all.
            const int pieces = 1 + static_cast<int>(random() % 24);
            for (int i = 0; i < pieces; ++i) line += fragments[random() % fragments.size()];
        }
        const Outcome expected = by_pattern(line);
        matches += expected.matched;
        // An ASSERT stops at the first disagreement, so one fault does not flood the output with
        // thousands of similar lines.
        ASSERT_EQ(by_scanner(line), expected) << "line: \"" << line << "\"";
    }
    EXPECT_GT(matches, 5000) << matches;  // the generator reaches the accepting side too
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// Compares the time read from a line with std::from_chars, which rounds to the nearest double.
// Equality is exact, so an error in the last bit is enough to fail.
TEST(AscClassicScanner, TimesReadExactlyAsDecimalNumbers) {
    std::mt19937_64 random(7);
    CanFrame frame;
    for (int round = 0; round < 20000; ++round) {
        // Taking a prefix of a random number gives between 1 and 12 digits before the point.
        // substr stops at the end of the text if fewer are there.
        std::string time = std::to_string(random() % 1000000000000ULL).substr(0, 1 + random() % 12);
        if (random() % 4) {
            time += '.';
            // Up to 19 further digits can make a number longer than a double holds exactly, which
            // is where a digit-by-digit reading could round differently.
            time += std::to_string(random()).substr(0, 1 + random() % 19);
        }
        // The smallest complete frame, with a DLC of 0 and no data bytes, leaves only the time to
        // vary.
        const std::string line = time + " 1 1 Rx d 0";
        ASSERT_TRUE(parse_classic_asc_line(line, "t.asc", 1, frame)) << line;
        double expected = 0.0;
        std::from_chars(time.data(), time.data() + time.size(), expected);
        ASSERT_EQ(frame.timestamp, expected) << time;
    }
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// The frame read in the scanner's single pass against one read from the pattern's groups.
TEST(AscClassicScanner, ReadsTheSameFrameAsThePatternGroups) {
    std::mt19937 random(20240603);
    // Options listed twice are picked twice as often: with {"", "", "0x", "0X"} half the
    // identifiers have no prefix.
    const auto pick = [&](std::initializer_list<const char*> options) {
        return std::string(options.begin()[random() % options.size()]);
    };
    // The size is passed separately so that the terminating zero of the alphabet is not drawn. The
    // hex alphabet has 10 + 6 + 6 = 22 characters.
    const auto digits = [&](std::size_t count, const char* alphabet, std::size_t size) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += alphabet[random() % size];
        return out;
    };
    const auto blanks = [&] { return pick({" ", " ", "  ", "\t", " \t  "}); };
    const std::string path = "r.asc";
    CanFrame reused;  // as the reader does: payloads of all lengths through one record
    int frames = 0, mismatches = 0;
    for (int round = 0; round < 50000; ++round) {
        std::string line = pick({"", " ", "   "}) + digits(1 + random() % 10, "0123456789", 10);
        if (random() % 4) line += "." + digits(1 + random() % 12, "0123456789", 10);
        line += blanks() + std::to_string(random() % 12) + blanks();
        line += pick({"", "", "0x", "0X"}) + digits(1 + random() % 10, "0123456789abcdefABCDEF", 22) +
                pick({"", "", "x", "X"});
        line += blanks() + pick({"Rx", "Tx", "rx", "tX"}) + blanks() + pick({"d", "D"}) + blanks();
        const std::size_t pairs = random() % 13;
        // Two lines in three state the number of pairs written, and the rest state a random DLC
        // from 0 to 12, which may still be right by chance.
        line += std::to_string(random() % 3 ? pairs : random() % 13);
        for (std::size_t i = 0; i < pairs; ++i)
            line += pick({" ", " ", "", "  ", "\t"}) + digits(2, "0123456789abcdefABCDEF", 22);
        if (random() % 8 == 0) line += " Length = 0 BitCount = 0 ID = 1x";
        line += pick({"", "", " ", "\t"});

        const Outcome groups = by_pattern(line);
        std::optional<std::pair<std::uint32_t, bool>> id;
        // parse_can_id throws for text it does not accept, and id then stays empty. The result is
        // looked at only once the line is known to match.
        try {
            id = parse_can_id(groups.can_id);
        } catch (const ValueError&) {
        }
        if (!groups.matched) {
            CanFrame frame;
            EXPECT_FALSE(parse_classic_asc_line(line, path, 1, frame)) << line;
            continue;
        }
        if (!id) continue;  // "0x0X" matches but is no identifier to parse_can_id (the scanner reads 0)
        std::vector<std::uint8_t> data;
        // Rebuilds the payload from the data group by skipping blanks and taking two hex digits
        // per byte, so "01 0A" and "010A" both give 1 and 10. The index advances in the body
        // because the step is either one or two.
        for (std::size_t i = 0; i < groups.data.size();) {
            if (groups.data[i] == ' ' || groups.data[i] == '\t') {
                ++i;
                continue;
            }
            data.push_back(static_cast<std::uint8_t>(std::stoi(groups.data.substr(i, 2), nullptr, 16)));
            i += 2;
        }
        CanFrame frame;
        // A matching line whose DLC differs from its byte count must throw and not return false.
        // If nothing is thrown, the message stays empty and the comparison fails.
        if (std::stoul(groups.dlc) != data.size()) {
            ++mismatches;
            std::string message;
            try {
                parse_classic_asc_line(line, path, 1, frame);
            } catch (const ValueError& error) {
                message = error.what();
            }
            // The message names the path and the line number passed in, here 1, and gives the DLC
            // as a number, without any leading zeros.
            EXPECT_EQ(message, path + ":1 的 DLC 为 " + std::to_string(std::stoul(groups.dlc)) + "，但数据字节数为 " +
                                   std::to_string(data.size()))
                << line;
            continue;
        }
        ++frames;
        double timestamp = 0.0;
        std::from_chars(groups.timestamp.data(), groups.timestamp.data() + groups.timestamp.size(), timestamp);
        // Channels are counted from 1 in the log and from 0 in the frame. The lower limit keeps a
        // written 0 at 0, so "0" and "1" both give 0 and "11" gives 10.
        const CanFrame expected{timestamp,
                                id->first,
                                data,
                                id->second,
                                std::max(std::stoi(groups.channel) - 1, 0),
                                false,
                                groups.direction == "Rx" || groups.direction == "rx"};
        // Reading into the same frame each time would reveal bytes left over from a longer earlier
        // payload.
        ASSERT_TRUE(parse_classic_asc_line(line, path, 1, reused)) << line;
        ASSERT_EQ(reused, expected) << line;
    }
    // These lower limits make sure the generator reaches both the valid frames and the DLC errors
    // often enough, since a loop that skipped nearly everything would pass too.
    EXPECT_GT(frames, 10000);
    EXPECT_GT(mismatches, 1000);
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// A payload of 200 bytes shows that the length is not tied to the 8 bytes of a classic CAN frame.
TEST(AscClassicScanner, ReadsPayloadsOfAnyLength) {
    std::string line = "1 1 1 Rx d 200";
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 200; ++i) {
        // Every third byte, starting with the first, follows a tab and two blanks, and the others
        // follow one blank.
        line += i % 3 ? " " : "\t  ";
        // The high digit is upper case and the low one lower case, so each byte's value is its
        // index in mixed case: 171 / 16 is 10 and 171 % 16 is 11, written "Ab".
        line += "0123456789ABCDEF"[i / 16 % 16];
        line += "0123456789abcdef"[i % 16];
        expected.push_back(static_cast<std::uint8_t>(i));
    }
    CanFrame frame;
    ASSERT_TRUE(parse_classic_asc_line(line, "l.asc", 1, frame));
    EXPECT_EQ(frame.data, expected);
    // The frame still holds 200 bytes from the line before, so the shorter payload has to cut it
    // down to a single byte.
    ASSERT_TRUE(parse_classic_asc_line("2 1 1 Rx d 1 0A", "l.asc", 2, frame));
    EXPECT_EQ(frame.data, std::vector<std::uint8_t>{0x0A});
}

}  // namespace
}  // namespace tolvane
