/*
 * Checks how VAL_ statements, which give names to raw signal values, end up in the value_table of
 * the signals that parse_dbc returns. The tests add statements to the small kGearbox network,
 * before or after its messages, and look up one signal's table through table_of. A statement may
 * span lines and may precede its message. One that cannot be read or matched must leave the signal
 * list as it would be without it.
 */
#include "definitions/dbc_value_tables.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "definitions/dbc_reader.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

using test::TempDir;

// 2566848770 is 0x98FF0102, so bit 31 marks Transmission as extended, with identifier 0x18FF0102.
// Engine has the standard identifier 256. No VAL_ statement is included; each test adds its own.
constexpr std::string_view kGearbox =
    "BO_ 2566848770 Transmission: 8 TCU\n"
    " SG_ GearPosition : 0|4@1+ (1,0) [0|8] \"\" Cluster\n"
    " SG_ Mode : 4|4@1- (1,0) [-8|7] \"\" Cluster\n"
    "BO_ 256 Engine: 8 ECU\n"
    " SG_ State : 0|8@1+ (1,0) [0|255] \"\" Cluster\n";

// Returns a reference into the given list, so that list must outlive its use. An unknown key
// throws, which fails the test instead of looking like an empty table.
const SignalDefinition& signal_named(const SignalDefinitions& signals, std::string_view key) {
    for (const auto& signal : signals)
        if (signal.key() == key) return signal;
    throw std::runtime_error("no signal " + std::string(key));
}

// The parsed list is a temporary that lives until the end of the return statement; the table is
// copied out of it before then.
ValueTable table_of(std::string_view dbc, std::string_view key = "Transmission.GearPosition") {
    TempDir dir;
    return signal_named(parse_dbc(dir.write("t.dbc", dbc)), key).value_table;
}

// Escaped quotes become plain quotes, and the semicolon in "a; b" belongs to the text and does not
// end the statement. A signal without a statement has an empty table.
TEST(DbcValueTables, AttachesTablesInFileOrder) {
    const std::string dbc = std::string(kGearbox) +
                            "VAL_ 2566848770 GearPosition 0 \"N\" 1 \"1\" 7 \"R\" ;\n"
                            "VAL_ 2566848770 Mode -1 \"reverse \\\"creep\\\"\" -8 \"lowest\" 3 \"a; b\";\n";
    EXPECT_EQ(table_of(dbc), (ValueTable{{0, "N"}, {1, "1"}, {7, "R"}}));
    EXPECT_EQ(table_of(dbc, "Transmission.Mode"), (ValueTable{{-1, "reverse \"creep\""}, {-8, "lowest"}, {3, "a; b"}}));
    EXPECT_TRUE(table_of(dbc, "Engine.State").empty());
}

// The signals are not yet known when this statement is met, so its table has to be matched to them
// later. The line break inside the quotes stays part of the text.
TEST(DbcValueTables, ReadsStatementsOverSeveralLinesAndBeforeTheirMessage) {
    const std::string dbc =
        "VAL_ 2566848770 GearPosition\n"
        "  0 \"N\"\n"
        "  1 \"first\n"
        "gear\"\n"
        "  ;\n" +
        std::string(kGearbox);
    EXPECT_EQ(table_of(dbc), (ValueTable{{0, "N"}, {1, "first\ngear"}}));
}

// Raw value 0 is named twice in one statement and 1 once in each of two. The last text wins in
// both cases, and the second statement adds to the table without clearing it, so 0 keeps
// "Neutral".
TEST(DbcValueTables, LaterTextOfARawValueWins) {
    const std::string dbc = std::string(kGearbox) +
                            "VAL_ 2566848770 GearPosition 0 \"N\" 1 \"one\" 0 \"Neutral\" ;\n"
                            "VAL_ 2566848770 GearPosition 1 \"1st\" 2 \"2nd\" ;\n";
    EXPECT_EQ(table_of(dbc), (ValueTable{{0, "Neutral"}, {1, "1st"}, {2, "2nd"}}));
}

// A statement that does not read cleanly is skipped, and never costs a signal.
TEST(DbcValueTables, SkipsWhatDoesNotReadCleanly) {
    const struct {
        const char* name;
        const char* statement;
    } cases[] = {
        {"unknown message", "VAL_ 999 GearPosition 0 \"N\" ;\n"},
        {"unknown signal", "VAL_ 2566848770 Gear 0 \"N\" ;\n"},
        {"standard identifier of an extended message", "VAL_ 419361026 GearPosition 0 \"N\" ;\n"},
        {"environment variable table", "VAL_ EnvGear 0 \"N\" ;\n"},
        {"value table definition", "VAL_TABLE_ Gears 0 \"N\" ;\n"},
        {"fractional value", "VAL_ 2566848770 GearPosition 0.5 \"N\" ;\n"},
        {"value out of range", "VAL_ 2566848770 GearPosition 9223372036854775808 \"N\" ;\n"},
        {"text without quotes", "VAL_ 2566848770 GearPosition 0 N ;\n"},
        {"unterminated text", "VAL_ 2566848770 GearPosition 0 \"N ;\n"},
        {"no semicolon before the next keyword", "VAL_ 2566848770 GearPosition 0 \"N\"\nCM_ \"x\";\n"},
    };
    TempDir dir;
    // The signals of the network without statements are the yardstick for each case below.
    const SignalDefinitions plain = parse_dbc(dir.write("plain.dbc", kGearbox));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Placed before the messages too: an open statement must not swallow them.
        const SignalDefinitions after = parse_dbc(dir.write("after.dbc", std::string(kGearbox) + c.statement));
        const SignalDefinitions before = parse_dbc(dir.write("before.dbc", c.statement + std::string(kGearbox)));
        EXPECT_EQ(after, plain);
        EXPECT_EQ(before, plain);
    }
}

// These are the ends of the signed 64-bit range; 9223372036854775808, one above the top, is
// refused in the cases above.
TEST(DbcValueTables, AcceptsTheExtremesOfASixtyFourBitValue) {
    const std::string dbc = std::string(kGearbox) +
                            "VAL_ 2566848770 GearPosition -9223372036854775808 \"low\" 9223372036854775807 \"high\";\n";
    EXPECT_EQ(table_of(dbc), (ValueTable{{INT64_MIN, "low"}, {INT64_MAX, "high"}}));
}

// The parser can be called on a single statement, without a file. It splits the identifier into
// number and extended flag, keeps an empty text as a valid entry, and returns nothing if the
// closing semicolon is absent.
TEST(DbcValueTables, ParsesOneStatement) {
    const auto statement = parse_value_statement("VAL_ 2566848770 GearPosition 0 \"N\" 1 \"\" ;");
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->message, (MessageIdentity{0x18FF0102u, true}));
    EXPECT_EQ(statement->signal_name, "GearPosition");
    EXPECT_EQ(statement->table, (ValueTable{{0, "N"}, {1, ""}}));
    EXPECT_FALSE(parse_value_statement("VAL_ 1 S 0 \"N\""));
}

// A real-world layout with many tables: the signal list is that of the same file without them.
TEST(DbcValueTables, ManyTablesLeaveTheSignalListAlone) {
    const std::string path = test::data_path("dbc/body_network.dbc");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string without_tables;
    std::istringstream lines(text.str());
    bool in_statement = false;
    for (std::string line; std::getline(lines, line);) {
        // The flag is set before the line is copied and cleared after, so a statement that starts
        // and ends on one line is dropped as well.
        if (line.starts_with("VAL_ ")) in_statement = true;
        if (!in_statement) without_tables += line + "\n";
        if (in_statement && line.find(';') != std::string::npos) in_statement = false;
    }
    TempDir dir;
    SignalDefinitions with = parse_dbc(path);
    const SignalDefinitions without = parse_dbc(dir.write("plain.dbc", without_tables));
    std::size_t tables = 0;
    for (auto& signal : with) {
        // Counts the signals that have a table before clearing it; with the tables gone, the two
        // lists must be equal.
        tables += !signal.value_table.empty();
        signal.value_table.clear();
    }
    EXPECT_EQ(with, without);
    // Without this count the comparison would also pass if no table had been read.
    EXPECT_GE(tables, 20u);
}

}  // namespace
}  // namespace tolvane
