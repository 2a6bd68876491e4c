/*
 * Checks parse_dbc by writing small DBC texts to disk and comparing the definitions it returns, or
 * the message of the error it throws. Results are read by position, so the order of signals in the
 * file is part of what is checked. Expected failures pass through message_of, which turns the
 * thrown error into text that is compared whole, path and line number included. Every test works
 * in a TempDir of its own, so tests share no files.
 */
#include "definitions/dbc_reader.hpp"

#include <gtest/gtest.h>

#include "common/errors.hpp"
#include "temp_dir.hpp"
#include "value_error_message.hpp"

namespace tolvane {
namespace {

using test::TempDir;

// Parses only for the failure: the definitions are discarded and the text of the ValueError is
// returned. Callers need the same path again to build the expected text, because the messages
// contain it.
std::string message_of(const std::string& path) {
    return test::value_error_message([&] { parse_dbc(path); });
}

TEST(DbcReader, ReadsMessagesAndSignalsInFileOrder) {
    TempDir dir;
    // 2147484672 is 0x80000400: bit 31 marks an extended identifier and the rest is 1024. The
    // later plain 1024 is therefore a different message, although number and name agree. The blank
    // line and the CM_ line do not end the first message, so the first Speed still belongs to it.
    const std::string path = dir.write("car.dbc",
                                       "VERSION \"\"\n"
                                       "BO_ 2147484672 EngineData: 8 Gateway\n"
                                       " SG_ Mode M : 0|4@1+ (1,0) [0|15] \"\" Vector__XXX\n"
                                       "  SG_ Temp m2 : 8|8@1- (0.5,-40) [-40|87] \"degC\" ECU\n"
                                       "\n"
                                       "CM_ \"comment between\";\n"
                                       "   SG_ Speed : 7|16@0+ (0.01,0) [0|655] \"km/h\" ECU\n"
                                       "BO_ 1024 EngineData: 8 Gateway\n"
                                       "SG_ Speed : 0|8@1+ ( 1e-1 , +2.5E1 ) [0|0] \"\" ECU\n");
    const SignalDefinitions signals = parse_dbc(path);
    ASSERT_EQ(signals.size(), 4u);

    // "M" makes Mode the multiplexer itself, so it has no multiplex value of its own. "@1+" reads
    // as little-endian and unsigned.
    EXPECT_EQ(signals[0], (SignalDefinition{1024, true, "EngineData", "Mode", 0, 4, ByteOrder::little, false, 1.0, 0.0,
                                            std::nullopt, true}));
    // "m2" gives the multiplex value 2 without making Temp a multiplexer, and "@1-" makes it
    // signed.
    SignalDefinition temp{1024, true, "EngineData", "Temp", 8, 8, ByteOrder::little, true, 0.5, -40.0, 2, false};
    temp.unit = "degC";
    EXPECT_EQ(signals[1], temp);
    // "@0" is big-endian, and the start bit stays 7 as written, with no conversion to another bit
    // numbering.
    SignalDefinition speed{1024, true, "EngineData", "Speed", 7, 16, ByteOrder::big, false, 0.01, 0.0};
    speed.unit = "km/h";
    EXPECT_EQ(signals[2], speed);
    // Blanks around the numbers and an explicit plus sign are accepted: "1e-1" gives 0.1 and
    // "+2.5E1" gives 25.0.
    EXPECT_EQ(signals[3],
              (SignalDefinition{1024, false, "EngineData", "Speed", 0, 8, ByteOrder::little, false, 0.1, 25.0}));
    // Both identifiers are 1024 after the flag bit is removed, so only is_extended keeps the two
    // messages apart. An identity built from the number alone would merge them.
    EXPECT_NE((MessageIdentity{signals[2].message_id, signals[2].is_extended}),
              (MessageIdentity{signals[3].message_id, signals[3].is_extended}));
    EXPECT_EQ(signals[1].key(), "EngineData.Temp");
}

// The unit stands in quotes after the value range; a line that writes none there has none.
TEST(DbcReader, ReadsTheUnitAfterTheValueRange) {
    // The range may be absent, and blanks inside the quotes are trimmed, so "  % " gives "%". A
    // range without its closing bracket or a unit without its closing quote gives an empty unit.
    const struct {
        const char* rest;
        const char* unit;
    } cases[] = {
        {R"( [0|250] "km/h" ECU)", "km/h"}, {R"([0|250]"°C"ECU)", "°C"}, {R"( [0|1]  "  % " ECU)", "%"},
        {R"( "rpm" ECU)", "rpm"},           {R"( [0|1] "" ECU)", ""},    {R"( [0|1] ECU)", ""},
        {R"( [0|1 "bar" ECU)", ""},         {R"( [0|1] "bar ECU)", ""},  {"", ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The text before c.rest is already a complete signal. A damaged tail may cost the unit
        // but never the signal, and at(0) would throw if the signal were dropped.
        const std::string path =
            dir.write("unit.dbc", std::string("BO_ 1 M: 8 ECU\n SG_ S : 0|8@1+ (1,0)") + c.rest + "\n");
        EXPECT_EQ(parse_dbc(path).at(0).unit, c.unit) << c.rest;
    }
}

TEST(DbcReader, ReducesIdentifiersToTwentyNineBits) {
    TempDir dir;
    // 3221225472 is 0xC0000000: bit 31 marks it extended, bit 30 is dropped and the low 29 bits
    // are 0. The third number does not fit in 64 bits, so it must not be clamped to the largest
    // value, which would set bit 31 and all the low bits.
    const std::string path = dir.write("ids.dbc",
                                       "BO_ 3221225472 Zero: 8 X\n SG_ A : 0|8@1+ (1,0)\n"
                                       "BO_ 4294967295 Max: 8 X\n SG_ B : 0|8@1+ (1,0)\n"
                                       "BO_ 99999999999999999999 Huge: 8 X\n SG_ C : 0|8@1+ (1,0)\n");
    const SignalDefinitions signals = parse_dbc(path);
    ASSERT_EQ(signals.size(), 3u);
    EXPECT_EQ(signals[0].message_id, 0u);
    EXPECT_TRUE(signals[0].is_extended);
    EXPECT_EQ(signals[1].message_id, 0x1FFFFFFFu);
    EXPECT_TRUE(signals[1].is_extended);
    // 99999999999999999999 = 0x56BC75E2D630FFFFF: bit 31 clear, low 29 bits 0x30FFFFF.
    EXPECT_EQ(signals[2].message_id, 0x30FFFFFu);
    EXPECT_FALSE(signals[2].is_extended);
    // The same reduction applied to a plain 32-bit value: the top three bits go and 29 remain.
    EXPECT_EQ(normalize_message_id(0xFFFFFFFFu), 0x1FFFFFFFu);
}

TEST(DbcReader, SkipsLinesThatDoNotMatch) {
    TempDir dir;
    // Each line that fails to match is passed over without an error. A rejected message line also
    // leaves the current message in place, so the signals after the 200 and 300 lines still go to
    // message 100. "@2" names neither byte order, so Bad is dropped.
    const std::string path = dir.write("skip.dbc",
                                       " SG_ Orphan : 0|8@1+ (1,0)\n"  // before any message
                                       "BO_ 100 Msg: 8 Gateway\n"
                                       " SG_ Mux m1M : 0|4@1+ (1,0)\n"  // multiplexed multiplexer
                                       "BO_ 200 NoTransmitter: 8\n"     // not a message line
                                       " SG_ Kept : 8|8@1+ (1,0)\n"
                                       " BO_ 300 Indented: 8 Gateway\n"  // must start in column 1
                                       " SG_ Also : 16|8@1+ (1,0)\n"
                                       "bo_ 400 Lower: 8 Gateway\n"
                                       " sg_ Lower : 0|8@1+ (1,0)\n"
                                       " SG_ Bad : 0|8@2+ (1,0)\n");
    const SignalDefinitions signals = parse_dbc(path);
    ASSERT_EQ(signals.size(), 2u);
    EXPECT_EQ(signals[0].key(), "Msg.Kept");
    EXPECT_EQ(signals[0].message_id, 100u);
    EXPECT_EQ(signals[1].key(), "Msg.Also");
}

// The key joins message name and signal name with a dot, so equal signal names stay distinct as
// long as their messages are named differently.
TEST(DbcReader, SameSignalNameInTwoMessagesGivesTwoKeys) {
    TempDir dir;
    const std::string path =
        dir.write("two.dbc", "BO_ 1 A: 8 X\n SG_ Speed : 0|8@1+ (1,0)\nBO_ 2 B: 8 X\n SG_ Speed : 0|8@1+ (1,0)\n");
    const SignalDefinitions signals = parse_dbc(path);
    ASSERT_EQ(signals.size(), 2u);
    EXPECT_EQ(signals[0].key(), "A.Speed");
    EXPECT_EQ(signals[1].key(), "B.Speed");
}

TEST(DbcReader, MessageNameStopsBeforeColon) {
    TempDir dir;
    const std::string path = dir.write("colon.dbc", "BO_ 100 Msg: 8 Gateway\n SG_ S : 0|8@1+ (1,0)\n");
    EXPECT_EQ(parse_dbc(path)[0].message_name, "Msg");
}

TEST(DbcReader, ReadsBomCrlfCrAndInvalidUtf8) {
    TempDir dir;
    // The byte order mark is a literal of its own because a hex escape takes every hex digit that
    // follows, and the B of "BO_" is one. If the mark were not stripped, "BO_" would no longer
    // start in column 1. The lines end in CRLF, in a lone CR and in nothing at all.
    const std::string path = dir.write("enc.dbc",
                                       "\xEF\xBB\xBF"
                                       "BO_ 1 M\xFF: 8 X\r\n SG_ A : 0|8@1+ (1,0)\r"
                                       " SG_ B : 8|8@1+ (1,0)");
    const SignalDefinitions signals = parse_dbc(path);
    ASSERT_EQ(signals.size(), 2u);
    // The invalid byte 0xFF is replaced by U+FFFD, which is EF BF BD in UTF-8, instead of failing
    // the file.
    EXPECT_EQ(signals[0].message_name, "M\xEF\xBF\xBD");
    EXPECT_EQ(signals[1].name, "B");
}

TEST(DbcReader, NumbersReadLikeDecimalFloats) {
    TempDir dir;
    // Underscores between digits and a missing leading zero are accepted. Values outside the range
    // of a double are no error: 1e400 becomes infinity and -1e-400 becomes zero.
    const std::string path = dir.write("num.dbc",
                                       "BO_ 1 M: 8 X\n"
                                       " SG_ A : 0|8@1+ (1_000,-.5)\n"
                                       " SG_ B : 0|8@1+ (inf,nan)\n"
                                       " SG_ C : 0|8@1+ (1e400,-1e-400)\n");
    const SignalDefinitions signals = parse_dbc(path);
    EXPECT_EQ(signals[0].factor, 1000.0);
    EXPECT_EQ(signals[0].offset, -0.5);
    EXPECT_TRUE(std::isinf(signals[1].factor));
    EXPECT_TRUE(std::isnan(signals[1].offset));
    EXPECT_TRUE(std::isinf(signals[2].factor));
    // Negative zero equals 0.0, so this holds whichever sign the underflow leaves.
    EXPECT_EQ(signals[2].offset, 0.0);
}

TEST(DbcReader, InvalidSignalLinesStopTheReading) {
    // A line that has the shape of a signal but holds unusable values is an error, unlike the
    // lines that are merely skipped. The length is judged as a number, so "000" fails like "0",
    // and the rejected text is quoted untrimmed, as the lone blank shows.
    const struct {
        const char* signal_line;
        const char* inner_message;
    } cases[] = {
        {" SG_ Speed : 0|0@1+ (1,0)", "起始位必须非负且长度必须大于 0"},
        {" SG_ Speed : 0|000@1+ (1,0)", "起始位必须非负且长度必须大于 0"},
        {" SG_ Speed : 0|8@1+ (abc,0)", "无法将“abc”读作数值"},
        {" SG_ Speed : 0|8@1+ (1,1..2)", "无法将“1..2”读作数值"},
        {" SG_ Speed : 0|8@1+ (1, )", "无法将“ ”读作数值"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string content = "BO_ 100 Msg: 8 Gateway\n SG_ Fine : 0|8@1+ (1,0)\n";
        for (int line = 3; line < 12; ++line) content += "CM_ filler;\n";
        content += std::string(c.signal_line) + "\n SG_ Later : 8|8@1+ (1,0)\n";
        const std::string path = dir.write("bad.dbc", content);
        EXPECT_EQ(message_of(path), path + ":12 的信号定义无效：" + c.inner_message) << c.signal_line;
    }
}

TEST(DbcReader, ValueTypeLinesMarkFloatAndDoubleSignals) {
    TempDir dir;
    const std::string path = dir.write("floats.dbc",
                                       "SIG_VALTYPE_ 256 Early : 1;\n"  // before its message: still applies
                                       "BO_ 256 SteeringCmd: 8 X\n"
                                       " SG_ Current1 : 0|32@1- (1,0) [0|0] \"A\" X\n"
                                       " SG_ Early : 32|32@0+ (1,0) [0|0] \"\" X\n"
                                       "BO_ 2147484672 Wide: 8 X\n"
                                       " SG_ Energy : 7|64@0+ (0.5,1) [0|0] \"\" X\n"
                                       " SG_ Count : 0|64@1+ (1,0) [0|0] \"\" X\n"
                                       "SIG_VALTYPE_ 256 Current1 : 1;\n"
                                       "SIG_VALTYPE_ 2147484672 Energy : 2 ;\n"
                                       "SIG_VALTYPE_ 2147484672 Count : 2;\n"
                                       "SIG_VALTYPE_ 2147484672 Count : 0;\n"  // the later statement wins
                                       "SIG_VALTYPE_ 1024 Energy : 2;\n"       // a standard 1024: no such message
                                       "SIG_VALTYPE_ 256 Absent : 1;\n"
                                       "SIG_VALTYPE_ 256 Current1 : 7;\n");  // unknown type: skipped
    // Statements are matched by identifier, extended flag and signal name once both are known, so
    // their place in the file does not matter.
    const SignalDefinitions signals = parse_dbc(path);
    ASSERT_EQ(signals.size(), 4u);
    // The type 7 statement comes last for Current1, yet the earlier float type stands: a skipped
    // statement resets nothing.
    EXPECT_EQ(signals[0].value_type, ValueType::ieee_float);
    EXPECT_EQ(signals[1].value_type, ValueType::ieee_float);
    EXPECT_EQ(signals[2].value_type, ValueType::ieee_double);
    EXPECT_EQ(signals[3].value_type, ValueType::integer);
}

TEST(DbcReader, FloatOfAnotherLengthIsADefinitionErrorNamingTheSignal) {
    TempDir dir;
    struct Case {
        std::string signal_line;
        int type;
        std::string message;
    } cases[] = {
        {" SG_ Current1 : 0|16@1+ (1,0) [0|0] \"\" X", 1,
         ":3 的信号 SteeringCmd.Current1 声明为 32 位 IEEE 浮点数，但其长度为 16 位"},
        {" SG_ Current1 : 0|32@1+ (1,0) [0|0] \"\" X", 2,
         ":3 的信号 SteeringCmd.Current1 声明为 64 位 IEEE 浮点数，但其长度为 32 位"},
        {" SG_ Current1 : 7|64@0+ (1,0) [0|0] \"\" X", 1,
         ":3 的信号 SteeringCmd.Current1 声明为 32 位 IEEE 浮点数，但其长度为 64 位"},
    };
    for (const Case& c : cases) {
        const std::string path =
            dir.write("bad.dbc", "BO_ 256 SteeringCmd: 8 X\n" + c.signal_line +
                                     "\nSIG_VALTYPE_ 256 Current1 : " + std::to_string(c.type) + ";\n");
        EXPECT_EQ(message_of(path), path + c.message) << c.signal_line;
    }
}

// Messages without signals and an empty file end in the same error, so a caller never receives an
// empty list.
TEST(DbcReader, FileWithoutSignalsFails) {
    TempDir dir;
    const std::string messages_only = dir.write("only.dbc", "BO_ 100 Msg: 8 Gateway\nBO_ 200 Other: 8 Gateway\n");
    EXPECT_EQ(message_of(messages_only), "未在 " + messages_only + " 中找到可解析的 DBC 信号定义");
    const std::string empty = dir.write("empty.dbc", "");
    EXPECT_EQ(message_of(empty), "未在 " + empty + " 中找到可解析的 DBC 信号定义");
}

TEST(DbcReader, MissingFileIsFileNotFound) {
    TempDir dir;
    // dir.file only names a path and creates nothing, which is what makes the file missing here.
    EXPECT_THROW(parse_dbc(dir.file("missing.dbc")), FileNotFoundError);
}

}  // namespace
}  // namespace tolvane
