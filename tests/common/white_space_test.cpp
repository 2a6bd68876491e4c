/*
 * Runs both trimming functions over one table whose rows hold the expected result for each, then
 * probes the blank and ASCII-space predicates. A row with two different results shows where the
 * ASCII and Unicode meanings of white space part.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "common/white_space.hpp"

namespace tolvane {
namespace {

// The views point at string literals, which live for the whole program, so the constexpr table
// owns no text.
struct TrimCase {
    std::string_view text;
    std::string_view ascii;    // trim_ascii_space
    std::string_view unicode;  // trim_white_space
};

// The two senses differ exactly on the information separators and the non-ASCII spaces.
constexpr TrimCase kTrimCases[] = {
    {"", "", ""},
    {"2.3.1", "2.3.1", "2.3.1"},
    {" \t2.3.1\r\n", "2.3.1", "2.3.1"},
    {"\v\f 1_000 \f\v", "1_000", "1_000"},
    {"a b", "a b", "a b"},
    {" \t\r\n\v\f", "", ""},
    {"\x1c"
     "Speed"
     "\x1f",
     "\x1c"
     "Speed"
     "\x1f",
     "Speed"},
    {"\u3000Speed\u00a0", "\u3000Speed\u00a0", "Speed"},
    {" \u2028车速\u2029 ", "\u2028车速\u2029", "车速"},
    {"\u3000", "\u3000", ""},
    {"x\u3000y", "x\u3000y", "x\u3000y"},
    // a lone lead byte of a multi-byte space is no space
    {"Speed\xE3", "Speed\xE3", "Speed\xE3"},
};

TEST(WhiteSpace, TrimsEachSenseAtBothEnds) {
    for (const TrimCase& c : kTrimCases) {
        EXPECT_EQ(trim_ascii_space(c.text), c.ascii) << testing::PrintToString(c.text);
        EXPECT_EQ(trim_white_space(c.text), c.unicode) << testing::PrintToString(c.text);
    }
}

TEST(WhiteSpace, BlankMeansOnlyUnicodeWhiteSpace) {
    EXPECT_TRUE(is_blank(""));
    EXPECT_TRUE(is_blank(" \u3000\t"));
    EXPECT_FALSE(is_blank(" . "));
    // The string_view leaves out the literal's closing NUL, which a loop over the bare array would
    // also visit.
    for (const char c : std::string_view(" \t\n\v\f\r")) EXPECT_TRUE(is_ascii_space(c)) << int(c);
    // The literal is split because \x1fa0 would be read as one hex escape.
    for (const char c : std::string_view("\x1c\x1f"
                                         "a0_\xA0"))
        EXPECT_FALSE(is_ascii_space(c)) << int(c);
}

}  // namespace
}  // namespace tolvane
