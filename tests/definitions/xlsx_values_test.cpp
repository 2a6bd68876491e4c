/*
 * Checks the cell conversions used for signal definitions one function at a time, on CellValues
 * built in memory, so no workbook is opened. Cells are first looked at as text (printed, trimmed,
 * lower-cased) and then read as identifiers, booleans, numbers or headings. The limits matter
 * most: which spellings are accepted, which are refused, and whether a refusal is a ValueError or
 * an empty optional. Expected error messages are compared word for word.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/errors.hpp"
#include "common/white_space.hpp"
#include "definitions/xlsx_definitions.hpp"
#include "definitions/xlsx_values.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

using xlsx::cell_text;
using xlsx::float_repr;

TEST(XlsxCellText, FloatsReadLikePythonRepr) {
    // The digits are the shortest that read back as the same double, and a whole number keeps
    // ".0". Plain notation runs from 0.0001 up to below 1e16: 1e15 is written out, while 1e16 and
    // 1e-05 switch to an exponent of at least two digits. Changing this would also change message
    // names derived from floating ID cells.
    const std::pair<double, const char*> cases[] = {
        {291.0, "291.0"},
        {0.1, "0.1"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {1.5e16, "1.5e+16"},
        {123456789.125, "123456789.125"},
        {1.0 / 3, "0.3333333333333333"},
        {2.5e-300, "2.5e-300"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-12.5, "-12.5"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    // Comparing text and not numbers lets the table include nan, which is unequal to itself, and
    // -0.0, which equals 0.0.
    for (const auto& [value, text] : cases) EXPECT_EQ(float_repr(value), text) << text;
}

TEST(XlsxCellText, EveryKindHasItsTextForm) {
    EXPECT_EQ(cell_text(CellValue()), "");
    EXPECT_EQ(cell_text(CellValue::integer(-291)), "-291");
    EXPECT_EQ(cell_text(CellValue::floating(291)), "291.0");
    // Booleans print with a capital letter, so code that matches words has to ignore case.
    EXPECT_EQ(cell_text(CellValue::boolean(true)), "True");
    EXPECT_EQ(cell_text(CellValue::boolean(false)), "False");
    // The text form does not trim; that is a separate step.
    EXPECT_EQ(cell_text(CellValue::text(" a ")), " a ");
    EXPECT_EQ(cell_text(CellValue::error("#N/A")), "#N/A");
}

TEST(XlsxCellText, TrimsAsciiAndUnicodeBlanks) {
    // U+3000 and U+00A0 take several bytes in UTF-8, so they must be recognised as whole
    // characters and not byte by byte.
    EXPECT_EQ(trim_white_space(" \t\u3000Speed\u00a0\r\n"), "Speed");
    EXPECT_EQ(trim_white_space("\u3000"), "");
    EXPECT_EQ(trim_white_space("车速"), "车速");
    // Normalizing trims the ends and lowers the case but leaves inner blanks and brackets alone.
    // Column lookup can then match "msg id" as a prefix of this heading.
    EXPECT_EQ(xlsx::normalized_text(CellValue::text("  Msg ID (hex) ")), "msg id (hex)");
}

TEST(XlsxNumericId, ReadsLiteralsFloatsAndReducesTo29Bits) {
    // Results keep the low 29 bits, the width of an extended CAN identifier. Thus 0x98FF50E5 loses
    // bit 31 and becomes 0x18FF50E5, -1 becomes 29 one bits, and 2^32 + 5 becomes 5. Literals
    // wider than 64 bits and doubles such as 1e300, a multiple of a far higher power of two, must
    // be reduced as well without overflowing.
    const std::pair<CellValue, std::uint32_t> cases[] = {
        {CellValue::text("0x1A0"), 416},
        {CellValue::text("416"), 416},
        {CellValue::floating(416.0), 416},
        {CellValue::integer(416), 416},
        {CellValue::text(" 0X1a0 "), 416},
        {CellValue::text("0o17"), 15},
        {CellValue::text("0B101"), 5},
        {CellValue::text("1_000"), 1000},
        {CellValue::text("0x_1f"), 31},
        {CellValue::text("+7"), 7},
        {CellValue::text("-1"), 0x1FFFFFFF},
        {CellValue::integer(-1), 0x1FFFFFFF},
        {CellValue::floating(-1.0), 0x1FFFFFFF},
        {CellValue::text("0"), 0},
        {CellValue::text("00"), 0},
        {CellValue::text("0x98FF50E5"), 0x18FF50E5},
        {CellValue::text("0x1FFFFFFFFFFFFFFFFFFFF"), 0x1FFFFFFF},
        {CellValue::floating(1e300), 0},
        {CellValue::floating(4294967296.0 + 5), 5},
    };
    for (const auto& [value, id] : cases) EXPECT_EQ(parse_numeric_id(value), id) << cell_text(value);
}

TEST(XlsxNumericId, RefusesBlanksAndBadLiterals) {
    // An empty cell, empty text and text of blanks share one message, which differs from that for
    // a malformed literal.
    for (const CellValue& blank : {CellValue(), CellValue::text(""), CellValue::text(" \u3000 ")}) {
        try {
            parse_numeric_id(blank);
            ADD_FAILURE() << "no failure";
        } catch (const ValueError& error) {
            test::expect_catalogue_says_message(error);
            EXPECT_STREQ(error.what(), "报文 ID 不能为空");
        }
    }
    // A decimal with a leading zero is refused, as in a Python literal, although "00" above is
    // accepted as zero. An underscore must stand between digits or directly after the base prefix,
    // so "1__0", "_1" and "1_" fail.
    for (const char* bad : {"0416", "0x", "1__0", "_1", "1_", "0x1G", "12.5", "--1", "0b2", "abc"}) {
        EXPECT_THROW(parse_numeric_id(CellValue::text(bad)), ValueError) << bad;
    }
    // A floating ID must be finite and whole: 416.0 passes, 416.5 does not.
    EXPECT_THROW(parse_numeric_id(CellValue::floating(416.5)), ValueError);
    EXPECT_THROW(parse_numeric_id(CellValue::floating(std::numeric_limits<double>::infinity())), ValueError);
    // A boolean is refused here, whereas integer_value reads it as 1.
    EXPECT_THROW(parse_numeric_id(CellValue::boolean(true)), ValueError);
    try {
        parse_numeric_id(CellValue::text(" 0416 "));
    } catch (const ValueError& error) {
        test::expect_catalogue_says_message(error);
        // The message quotes the ID trimmed, without the blanks of the cell.
        EXPECT_STREQ(error.what(), "报文 ID 无效：0416");
    }
}

TEST(XlsxBool, TrueOnlyForTheListedWords) {
    // The decision follows the cell's text, trimmed and regardless of case. Integer 1 reads "1"
    // and boolean true reads "True", so both match.
    for (const CellValue& yes :
         {CellValue::text("是"), CellValue::text(" Yes "), CellValue::text("Y"), CellValue::text("TRUE"),
          CellValue::text("signed"), CellValue::text("1"), CellValue::integer(1), CellValue::boolean(true)}) {
        EXPECT_TRUE(parse_bool(yes)) << cell_text(yes);
    }
    for (const CellValue& no :
         {CellValue(), CellValue::text("unsigned"), CellValue::text("否"), CellValue::text("no"),
          CellValue::floating(1.0), CellValue::integer(2), CellValue::boolean(false), CellValue::text("1.0")}) {
        EXPECT_FALSE(parse_bool(no)) << cell_text(no);
    }
}

TEST(XlsxMotorolaLsb, ConvertsToTheMostSignificantBit) {
    // Number the bits from the top of byte 0 downwards, so bit b of byte n has position 8n + 7 -
    // b. For start 16 and length 12 the lowest bit is at 16 + 7 = 23 and the highest 11 places
    // earlier at 12, which is byte 1, bit 3, or 11. The pair 56 and 64 fills eight bytes and ends
    // at position 0, which is bit 7.
    const std::tuple<int, int, int> cases[] = {{8, 16, 7},   {0, 8, 7},   {7, 1, 7},   {0, 1, 0}, {12, 4, 15},
                                               {16, 12, 11}, {60, 4, 63}, {56, 64, 7}, {11, 6, 0}};
    for (const auto& [start, length, expected] : cases) {
        EXPECT_EQ(motorola_lsb_to_dbc_start_bit(start, length), expected) << start << "/" << length;
    }
}

TEST(XlsxMotorolaLsb, RefusesBadBitsAndSignalsBeforeByteZero) {
    // Start 8 puts the lowest bit at position 15, which leaves room for 16 bits. Length 17 would
    // end at position -1, before the message begins. Negative starts and lengths below 1 get a
    // different message.
    const std::tuple<int, int, const char*> cases[] = {{0, 16, "Motorola LSB 信号超出报文起始边界"},
                                                       {8, 17, "Motorola LSB 信号超出报文起始边界"},
                                                       {-1, 8, "起始位必须非负且长度必须大于 0"},
                                                       {0, 0, "起始位必须非负且长度必须大于 0"},
                                                       {3, -2, "起始位必须非负且长度必须大于 0"}};
    for (const auto& [start, length, message] : cases) {
        try {
            motorola_lsb_to_dbc_start_bit(start, length);
            ADD_FAILURE() << start << "/" << length;
        } catch (const ValueError& error) {
            test::expect_catalogue_says_message(error);
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(XlsxColumnLookup, FindsTheFirstNonEmptyHeadingByPrefix) {
    const std::vector<CellValue> headers{CellValue(), CellValue::text(" Msg ID(hex) "), CellValue::text("msg id 2"),
                                         CellValue::integer(7), CellValue::text("Start Byte")};
    // Two headings begin with "msg id"; the leftmost one wins, and the returned index counts the
    // empty heading before it.
    EXPECT_EQ(protocol_column_index(headers, "msg id"), 1u);
    // A numeric heading is compared through its text form.
    EXPECT_EQ(protocol_column_index(headers, "7"), 3u);
    EXPECT_EQ(protocol_optional_column_index(headers, "start byte"), 4u);
    // "Start Byte" shares just the word "start" with this prefix, so nothing is found. The
    // optional lookup reports that as nullopt, while the required lookup below throws.
    EXPECT_EQ(protocol_optional_column_index(headers, "start bit"), std::nullopt);
    EXPECT_EQ(protocol_optional_column_index(headers, ""), 1u);  // the empty first heading never matches
    try {
        protocol_column_index(headers, "signalname");
        ADD_FAILURE();
    } catch (const ValueError& error) {
        test::expect_catalogue_says_message(error);
        EXPECT_STREQ(error.what(), "协议矩阵缺少 signalname 列");
    }
}

TEST(XlsxRequireColumn, RefusesMissingEmptyAndBlankCells) {
    const XlsxRow row{{"a", CellValue::text(" x ")},
                      {"b", CellValue()},
                      {"c", CellValue::text(" \u3000")},
                      {"d", CellValue::integer(0)}};
    // The cell comes back as stored, blanks included; trimming serves the emptiness check alone.
    EXPECT_EQ(require_column(row, "a", 3), CellValue::text(" x "));
    // Zero is a value, not a missing one, so the check must look at the text and not at whether
    // the number is zero.
    EXPECT_EQ(require_column(row, "d", 3), CellValue::integer(0));
    // The name "e" is not in the row at all and must fail in the same way as an empty or blank
    // cell. The 3 passed in is just the row number for the message.
    for (const char* name : {"b", "c", "e"}) {
        try {
            require_column(row, name, 3);
            ADD_FAILURE() << name;
        } catch (const ValueError& error) {
            test::expect_catalogue_says_message(error);
            EXPECT_EQ(std::string(error.what()), std::string("XLSX 第 3 行缺少必填列 ") + name);
        }
    }
}

TEST(XlsxNumbers, IntegersAndFloatsReadLikeTheirPythonConversions) {
    // Fractions are cut towards zero, so -3.9 gives -3 and not -4.
    EXPECT_EQ(xlsx::integer_value(CellValue::floating(-3.9), INT64_MIN, INT64_MAX), -3);
    // Leading zeros are fine here although parse_numeric_id refuses them, so the two parsers are
    // not interchangeable.
    EXPECT_EQ(xlsx::integer_value(CellValue::text(" 012 "), INT64_MIN, INT64_MAX), 12);
    EXPECT_EQ(xlsx::integer_value(CellValue::text("1_6"), INT64_MIN, INT64_MAX), 16);
    EXPECT_EQ(xlsx::integer_value(CellValue::boolean(true), INT64_MIN, INT64_MAX), 1);
    // A floating cell may be cut to an integer, but text must already be one: "16.0" and "0x10"
    // give nullopt.
    EXPECT_EQ(xlsx::integer_value(CellValue::text("16.0"), INT64_MIN, INT64_MAX), std::nullopt);
    EXPECT_EQ(xlsx::integer_value(CellValue::text("0x10"), INT64_MIN, INT64_MAX), std::nullopt);
    EXPECT_EQ(xlsx::integer_value(CellValue(), INT64_MIN, INT64_MAX), std::nullopt);
    // The last two arguments bound the result. A value outside them is reported as nullopt and is
    // not clamped to the limit.
    EXPECT_EQ(xlsx::integer_value(CellValue::integer(99), 0, 10), std::nullopt);
    EXPECT_EQ(xlsx::float_value(CellValue::text(" +1e-3 ")), 0.001);
    EXPECT_EQ(xlsx::float_value(CellValue::text("1_000.5")), 1000.5);
    EXPECT_EQ(xlsx::float_value(CellValue::text(".5")), 0.5);
    // A number too large for a double becomes infinity and still counts as parsed, so callers that
    // need a finite value must test for it.
    EXPECT_EQ(xlsx::float_value(CellValue::text("1e999")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(xlsx::float_value(CellValue::integer(3)), 3.0);
    EXPECT_EQ(xlsx::float_value(CellValue::text("0x10")), std::nullopt);
    EXPECT_EQ(xlsx::float_value(CellValue::text("")), std::nullopt);
    EXPECT_EQ(xlsx::float_value(CellValue::error("#DIV/0!")), std::nullopt);
}

}  // namespace
}  // namespace tolvane
