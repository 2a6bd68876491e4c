/*
 * Checks the functions that turn number text into values: read_float for decimals, read_integer
 * for base 10 or 16, and integer_decimal_text for writing an integer of any length in decimal.
 * Unreadable text gives an empty result, while a number too large for its type is still accepted.
 */
#include "definitions/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolvane {
namespace {

TEST(NumberText, ReadsFloatsLikeDecimalLiterals) {
    const struct {
        const char* text;
        double value;
    } good[] = {{"1", 1.0},       {" -2.5e3 ", -2500.0},  {".5", 0.5},        {"5.", 5.0},
                {"+1E+2", 100.0}, {"1_000.0_1", 1000.01}, {"\t0.01\n", 0.01}, {"-0", -0.0},
                {"1e-400", 0.0},  {"00012", 12.0}};
    for (const auto& c : good) {
        const auto value = read_float(c.text);
        // Stops the test on an empty result, which must not be dereferenced on the next line.
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
    }
    // Too large a number becomes infinity with its sign kept. Infinity and NaN are accepted in
    // mixed case and with spaces around them.
    EXPECT_TRUE(std::isinf(*read_float("1e400")));
    EXPECT_LT(*read_float("-1e400"), 0);
    EXPECT_TRUE(std::isinf(*read_float("-Infinity")));
    EXPECT_TRUE(std::isnan(*read_float(" NaN ")));
    // An underscore must stand between two digits, so "1_", "1__0" and "1._5" are refused, and an
    // exponent needs digits on both sides.
    for (const char* bad : {"", " ", "abc", "1..2", ".", "e5", "1e", "1_", "_1", "1__0", "1._5", "0x10", "1 2", "++1",
                            "1e+", "nan1", "inf inity"})
        EXPECT_FALSE(read_float(bad)) << bad;
}

TEST(NumberText, ReadsIntegersInBaseTenAndSixteen) {
    EXPECT_EQ(read_integer("0x_1F", 16)->low_bits, 31u);
    // A negative number wraps as in two's complement: 2^32 - 255 is 0xFFFFFF01.
    EXPECT_EQ(read_integer(" -ff ", 16)->low_32_bits(), 0xFFFFFF01u);
    EXPECT_TRUE(read_integer("-ff", 16)->negative);
    EXPECT_EQ(read_integer("007", 10)->low_bits, 7u);
    EXPECT_EQ(read_integer("1_0", 10)->low_bits, 10u);
    EXPECT_FALSE(read_integer("-0", 10)->negative);
    // 10^20 is above 2^64, about 1.8 * 10^19. In base 16 the same text means 2^80, whose low 32
    // bits are 0.
    EXPECT_TRUE(read_integer("100000000000000000000", 10)->exceeds_64_bits);
    EXPECT_EQ(read_integer("100000000000000000000", 16)->low_32_bits(), 0u);
    EXPECT_EQ(read_integer("-5", 10)->clamped(0, 10), 0);
    EXPECT_EQ(read_integer("99999999999999999999", 10)->clamped(0, 10), 10);
    for (const char* bad : {"", "0x", "x1", "1_", "_1", "1__0", "g", "+-1", "1 2", "0x_"})
        EXPECT_FALSE(read_integer(bad, 16)) << bad;
    for (const char* bad : {"0x10", "a", "", "-"}) EXPECT_FALSE(read_integer(bad, 10)) << bad;
}

TEST(NumberText, SpellsIntegersInDecimalAtAnySize) {
    EXPECT_EQ(integer_decimal_text("0x1F", 16), "31");
    EXPECT_EQ(integer_decimal_text("-10", 16), "-16");
    EXPECT_EQ(integer_decimal_text("-0", 16), "0");
    // Twenty F digits are 2^80 - 1, too large for a 64-bit integer and for an exact double, so the
    // digits must be converted without either.
    EXPECT_EQ(integer_decimal_text("FFFFFFFFFFFFFFFFFFFF", 16), "1208925819614629174706175");
    EXPECT_EQ(integer_decimal_text("000123", 10), "123");
}

}  // namespace
}  // namespace tolvane
