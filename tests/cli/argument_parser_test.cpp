/*
 * Feeds argument vectors to the parser and compares the resulting CommandLine, error text, usage
 * or help with fixed expectations. Option tests go through parse(), which chains the parser and
 * to_command_line(), while the table of usage errors goes through usage_error(), which stops after
 * the parser. Each call builds a new parser, so no state passes from one test to the next. The
 * second half uses a small parser of its own to check positional arguments, because the program's
 * parser has none.
 */
#include "cli/argument_parser.hpp"

#include <gtest/gtest.h>

#include "cli/command_line.hpp"
#include "cli_test_support.hpp"

namespace tolvane::cli {
namespace {

using Arguments = std::vector<std::string>;

// Runs both stages, parsing and conversion. An ArgumentError from either one reaches the caller,
// which the --definition table relies on in its catch block.
CommandLine parse(const Arguments& arguments) { return to_command_line(build_argument_parser().parse(arguments)); }

// Turns a rejection into its message so that the table below can compare plain strings. Since
// to_command_line() is not called here, the messages come from the parser itself. An exception of
// another type still escapes and fails the test.
std::string usage_error(const Arguments& arguments) {
    try {
        // The result is dropped because what matters is whether the call throws.
        build_argument_parser().parse(arguments);
    } catch (const ArgumentError& error) {
        return error.what();
    }
    // Matches no expected message, so a command line that is accepted by mistake shows up clearly
    // in the failure output.
    return "(accepted)";
}

// Values stand as separate words here. The "-2" after --time-end must be taken as its value
// although it starts with a dash.
TEST(ArgumentParser, ReadsEveryOptionWithItsType) {
    const CommandLine line =
        parse({"--log", "a.asc", "--definition", "d.dbc", "--signals", "A,B", "--output", "r.html", "--time-start",
               "1.5", "--time-end", "-2", "--channel", "3", "--relative-time", "--list-signals"});
    // A single --log still gives a list, because the option may be repeated.
    EXPECT_EQ(line.logs, std::vector<std::string>{"a.asc"});
    EXPECT_EQ(line.definitions.every_channel, "d.dbc");
    // The list of names stays one unsplit text at this stage.
    EXPECT_EQ(line.signals, "A,B");
    EXPECT_EQ(line.output, "r.html");
    EXPECT_EQ(line.time_start, 1.5);
    EXPECT_EQ(line.time_end, -2.0);
    EXPECT_EQ(line.channel, 3);
    EXPECT_TRUE(line.relative_time);
    EXPECT_TRUE(line.list_signals);
}

// This is the smallest accepted command line. Options without a default stay nullopt, so that "not
// given" can be told from a given 0 or an empty text, while --output falls back to a fixed name.
TEST(ArgumentParser, DefaultsWhenOptionalOptionsAreAbsent) {
    const CommandLine line = parse({"--log", "a.asc", "--definition", "d.dbc"});
    EXPECT_EQ(line.signals, std::nullopt);
    EXPECT_EQ(line.output, "can_signals.html");
    EXPECT_EQ(line.time_start, std::nullopt);
    EXPECT_EQ(line.time_end, std::nullopt);
    EXPECT_EQ(line.channel, std::nullopt);
    EXPECT_FALSE(line.relative_time);
    EXPECT_FALSE(line.list_signals);
}

// A prefix is enough once it fits one option. "--o" can only be --output, but the two time options
// share "--time-" and need one more letter, as in "--time-s" and "--time-e". Joined and separate
// values are mixed to show that prefixes work with both.
TEST(ArgumentParser, AcceptsPrefixesAndJoinedValues) {
    const CommandLine line = parse({"--lo=x.blf", "--def", "d.xlsx", "--sig=Speed", "--o", "out.htm", "--time-s=0",
                                    "--time-e", "7", "--ch=8", "--rel", "--list"});
    EXPECT_EQ(line.logs, std::vector<std::string>{"x.blf"});
    EXPECT_EQ(line.definitions.every_channel, "d.xlsx");
    EXPECT_EQ(line.signals, "Speed");
    EXPECT_EQ(line.output, "out.htm");
    // A given zero must arrive as a value and not be mistaken for an absent option.
    EXPECT_EQ(line.time_start, 0.0);
    EXPECT_EQ(line.time_end, 7.0);
    // 8 is the highest channel accepted; 9 is refused in the table of usage errors.
    EXPECT_EQ(line.channel, 8);
    EXPECT_TRUE(line.relative_time);
    EXPECT_TRUE(line.list_signals);
}

// Both spellings fill the same field, so code behind the parser need not know which was used.
// Prefixes work for --asc too.
TEST(ArgumentParser, AscIsTheSameValueAsLog) {
    EXPECT_EQ(parse({"--asc", "a.asc", "--definition", "d.dbc"}).logs, std::vector<std::string>{"a.asc"});
    EXPECT_EQ(parse({"--as=b.asc", "--definition", "d.dbc"}).logs, std::vector<std::string>{"b.asc"});
}

// After "=" the rest of the word is the value, whatever it looks like. "--signals=" therefore
// gives an empty text that is present, which would not compare equal to "" if it were nullopt.
TEST(ArgumentParser, JoinedValuesMayBeEmptyOrLookLikeOptions) {
    EXPECT_EQ(parse({"--log", "a.asc", "--definition", "d.dbc", "--signals="}).signals, "");
    EXPECT_EQ(parse({"--log", "a.asc", "--definition", "d.dbc", "--signals=--x"}).signals, "--x");
    // As a separate word, "-.5" passes because it reads as a negative number, even without a digit
    // before the point.
    EXPECT_EQ(parse({"--log", "a.asc", "--definition", "d.dbc", "--time-start", "-.5"}).time_start, -0.5);
}

// Options with one value keep the last one given, while --log collects its values.
TEST(ArgumentParser, LaterRepetitionWinsButEveryLogIsAPart) {
    EXPECT_EQ(parse({"--log", "a.asc", "--definition", "d.dbc", "--output", "a.html", "--output", "b.html"}).output,
              "b.html");
    // The prefix "--lo" counts as a further --log, and the list keeps the order of the command
    // line.
    EXPECT_EQ(parse({"--log", "a.asc", "--log", "b.mf4", "--lo=c.blf", "--definition", "d.dbc"}).logs,
              (std::vector<std::string>{"a.asc", "b.mf4", "c.blf"}));
    // Repeating --asc is fine; mixing it with --log is what the usage errors forbid.
    EXPECT_EQ(parse({"--asc", "a.asc", "--asc", "b.asc", "--definition", "d.dbc"}).logs,
              (std::vector<std::string>{"a.asc", "b.asc"}));
}

// The --definition forms: one file for every channel, files of single channels, both; the
// errors are usage errors.
TEST(ArgumentParser, DefinitionFormsGiveFilesForEveryChannelAndForSingleChannels) {
    // One row of the table. An empty error means the values must be accepted; in a row with an
    // error the two expected results are not looked at, because parse() throws before they are
    // compared.
    struct Case {
        const char* what;
        Arguments values;
        std::optional<std::string> every_channel;
        std::vector<std::pair<int, std::string>> by_channel;  // CAN number, file
        std::string error;
    } cases[] = {
        {"plain", {"d.dbc"}, "d.dbc", {}, ""},
        {"per channel", {"1=a.dbc", "8=b.xlsx"}, std::nullopt, {{1, "a.dbc"}, {8, "b.xlsx"}}, ""},
        {"mixed, in any order", {"2=b.dbc", "d.xlsx"}, "d.xlsx", {{2, "b.dbc"}}, ""},
        {"no channel before the equals sign", {"x=a.dbc"}, "x=a.dbc", {}, ""},
        {"a later equals sign belongs to the file", {"3=a=b.dbc"}, std::nullopt, {{3, "a=b.dbc"}}, ""},
        {"channel 0", {"0=a.dbc"}, std::nullopt, {}, "argument --definition: invalid channel: 0 (choose from 1 to 8)"},
        {"channel 9", {"9=a.dbc"}, std::nullopt, {}, "argument --definition: invalid channel: 9 (choose from 1 to 8)"},
        {"channel 100",
         {"100=a.dbc"},
         std::nullopt,
         {},
         "argument --definition: invalid channel: 100 (choose from 1 to 8)"},
        {"same channel twice",
         {"2=a.dbc", "2=b.dbc"},
         std::nullopt,
         {},
         "argument --definition: CAN 2 is given two files: a.dbc, b.dbc"},
        {"two files for every channel: the later, as for any option",
         {"a.dbc", "2=c.dbc", "b.dbc"},
         "b.dbc",
         {{2, "c.dbc"}},
         ""},
    };
    for (const Case& c : cases) {
        // The log is there to satisfy the parser's other requirement, so that an error can be
        // blamed on the definitions.
        Arguments arguments{"--log", "a.asc"};
        for (const std::string& value : c.values) {
            // Each value gets its own --definition, since the option takes one argument at a time.
            arguments.push_back("--definition");
            arguments.push_back(value);
        }
        try {
            const CommandLine line = parse(arguments);
            // Reached when nothing was thrown, so a row that expects an error fails here.
            EXPECT_EQ(c.error, "") << c.what;
            EXPECT_EQ(line.definitions.every_channel, c.every_channel) << c.what;
            // Turns the array back into pairs for the comparison. Index 0 is CAN 1, so a file at
            // index 1 becomes {2, "b.dbc"}. The pairs come out by rising channel, and the rows
            // must list them that way whatever the order of the arguments.
            std::vector<std::pair<int, std::string>> by_channel;
            for (int channel = 0; channel < kDefinitionChannels; ++channel)
                if (const auto& file = line.definitions.by_channel[static_cast<std::size_t>(channel)])
                    by_channel.emplace_back(channel + 1, *file);
            EXPECT_EQ(by_channel, c.by_channel) << c.what;
            // True as soon as one channel has its own file, even beside a file for every channel.
            // "x=a.dbc" leaves it false because the whole text is taken as a file name.
            EXPECT_EQ(line.definitions.per_channel(), !c.by_channel.empty()) << c.what;
        } catch (const ArgumentError& error) {
            // Compares the text, since one side is a std::string. A row that expects success fails
            // here too, as its error is empty.
            EXPECT_EQ(error.what(), c.error) << c.what;
        }
    }
}

// A rejected command line and the exact message it must give.
struct UsageCase {
    Arguments arguments;
    std::string message;
};

// Holds no state; it gives TEST_P and the instantiation below a common name.
class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, NameTheProblem) { EXPECT_EQ(usage_error(GetParam().arguments), GetParam().message); }

// Each row runs as a test of its own. When --log and --asc are mixed, the message names whichever
// came second. A following option is not taken as a value, so "--log --definition" leaves --log
// without one, but "--channel -1" passes as a number and fails the range check instead. "1e400" is
// too large for a double and is refused like "inf". "--l" and "--time" fit two options each, and
// the message lists both.
INSTANTIATE_TEST_SUITE_P(
    ArgumentParser, UsageErrors,
    testing::Values(UsageCase{{"--definition", "d.dbc"}, "one of the arguments --log is required"},
                    UsageCase{{"--log", "a.asc"}, "the following arguments are required: --definition"},
                    UsageCase{{"--log", "a.asc", "--asc", "b.asc", "--definition", "d.dbc"},
                              "argument --asc: not allowed with argument --log"},
                    UsageCase{{"--asc", "b.asc", "--log", "a.asc", "--definition", "d.dbc"},
                              "argument --log: not allowed with argument --asc"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--colour", "red"},
                              "unrecognized arguments: --colour red"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "extra"}, "unrecognized arguments: extra"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "-x"}, "unrecognized arguments: -x"},
                    UsageCase{{"--log", "a.asc", "--definition"}, "argument --definition: expected one argument"},
                    UsageCase{{"--log", "--definition", "d.dbc"}, "argument --log: expected one argument"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--time-start", "soon"},
                              "argument --time-start: invalid float value: 'soon'"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--time-end=0x10"},
                              "argument --time-end: invalid float value: '0x10'"},
                    // No limit at all, or none that a time could pass.
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--time-start", "nan"},
                              "argument --time-start: invalid float value: 'nan'"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--time-end=NaN"},
                              "argument --time-end: invalid float value: 'NaN'"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--time-end", "inf"},
                              "argument --time-end: invalid float value: 'inf'"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--time-start=-Infinity"},
                              "argument --time-start: invalid float value: '-Infinity'"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--time-end", "1e400"},
                              "argument --time-end: invalid float value: '1e400'"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--channel", "two"},
                              "argument --channel: invalid int value: 'two'"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--channel", "1.0"},
                              "argument --channel: invalid int value: '1.0'"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--channel", "0"},
                              "argument --channel: invalid choice: 0 (choose from 1, 2, 3, 4, 5, 6, 7, 8)"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--channel=9"},
                              "argument --channel: invalid choice: 9 (choose from 1, 2, 3, 4, 5, 6, 7, 8)"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--channel", "-1"},
                              "argument --channel: invalid choice: -1 (choose from 1, 2, 3, 4, 5, 6, 7, 8)"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--relative-time=yes"},
                              "argument --relative-time: ignored explicit argument 'yes'"},
                    UsageCase{{"--l", "a.asc", "--definition", "d.dbc"},
                              "ambiguous option: --l could match --log, --list-signals"},
                    UsageCase{{"--log", "a.asc", "--definition", "d.dbc", "--time=1"},
                              "ambiguous option: --time could match --time-start, --time-end"}));

// --asc is accepted by the parser but must not be advertised.
TEST(ArgumentParser, UsageListsVisibleOptionsOnly) {
    const std::string usage = build_argument_parser().format_usage();
    // --log and --definition stand without brackets because they are required.
    EXPECT_TRUE(usage.starts_with("usage: tolvane-can-cli [-h] --log LOG --definition DEFINITION"));
    EXPECT_NE(usage.find("[--channel 1-8]"), std::string::npos);
    EXPECT_NE(usage.find("[--list-signals]"), std::string::npos);
    EXPECT_EQ(usage.find("--asc"), std::string::npos);
    // Measures each line up to its newline, which is not counted, so a line may hold 80 bytes.
    // Stepping to end + 1 starts the next search after that newline.
    for (std::size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u);
}

TEST(ArgumentParser, HelpShowsDescriptionAndEveryOptionButAsc) {
    const std::string help = build_argument_parser().format_help();
    EXPECT_NE(help.find("\n解析 ASC/BLF/MF4 CAN 日志并生成交互式 HTML 信号曲线\n"), std::string::npos);
    // The order of the rows is part of the test: the loop demands that each option appears after
    // the one before it.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"-h, --help", "显示此帮助信息并退出"},
        {"--log LOG", "输入 ASC、BLF 或 MF4 日志；可多次给出，作为同一记录的各个部分"},
        {"--definition DEFINITION", "DBC 或 XLSX 信号定义"},
        {"--signals SIGNALS", "逗号分隔的信号名，支持 Message.Signal"},
        {"--output OUTPUT", "输出 HTML 路径"},
        {"--time-start TIME_START", "起始时间戳（秒）"},
        {"--time-end TIME_END", "结束时间戳（秒）"},
        {"--channel 1-8", "回放 CAN 通道"},
        {"--relative-time", "HTML 横轴使用相对时间，不叠加 ASC 文件头日期"},
        {"--list-signals", "列出定义中的所有信号"},
    };
    std::size_t previous = 0;
    for (const auto& [invocation, text] : rows) {
        // The newline and the two spaces tie the match to the start of a row, so a mention inside
        // another text does not count.
        const auto at = help.find("\n  " + invocation);
        // Must stop the test, because the position is used in the arithmetic below.
        ASSERT_NE(at, std::string::npos) << invocation;
        EXPECT_GT(at, previous) << invocation << " out of order";
        // Searching from the row's start keeps an earlier occurrence of the same text from
        // matching.
        const auto text_at = help.find(text, at);
        ASSERT_NE(text_at, std::string::npos) << text;
        // Cuts out what lies between the option and its text; the 3 covers the newline and two
        // spaces of the search. For "-h, --help", 10 characters long, the gap starts at at + 13.
        // It may hold spaces and newlines only, so the text may sit beside the option or on the
        // next line, but no other row can come between.
        EXPECT_EQ(
            help.substr(at + 3 + invocation.size(), text_at - at - 3 - invocation.size()).find_first_not_of(" \n"),
            std::string::npos)
            << "help text of " << invocation << " is not next to it";
        previous = at;
    }
    EXPECT_EQ(help.find("--asc"), std::string::npos);
    EXPECT_EQ(help.find("ASC ASC"), std::string::npos);
}

}  // namespace
}  // namespace tolvane::cli

namespace tolvane::cli {
namespace {

// Builds a parser independent of the program's options. The order of the add_positional() calls
// decides which loose argument goes where, and values are read back by key, not by the displayed
// name.
ArgumentParser two_positionals() {
    ArgumentParser parser("program_name", "description");
    parser.add_positional({.name = "INPUT", .key = "input", .help = "in"})
        .add_positional({.name = "OUTPUT", .key = "output", .help = "out"})
        .add_option({.name = "--level", .key = "level", .kind = ValueKind::integer});
    return parser;
}

TEST(ArgumentParserPositionals, TakeTheLooseArgumentsInOrderWhereverTheyStand) {
    // The option stands after, before and between the positionals, in separate, joined and
    // shortened form; all three must give the same result.
    const std::vector<std::vector<std::string>> spellings = {
        {"a.asc", "b.blf", "--level", "3"}, {"--level=3", "a.asc", "b.blf"}, {"a.asc", "--lev", "3", "b.blf"}};
    for (const auto& arguments : spellings) {
        const ParsedArguments parsed = two_positionals().parse(arguments);
        EXPECT_EQ(parsed.text("input"), "a.asc");
        EXPECT_EQ(parsed.text("output"), "b.blf");
        EXPECT_EQ(parsed.integer("level"), 3);
    }
    // After "--" nothing is read as an option, so even the name of a known one becomes the input.
    const ParsedArguments dashed = two_positionals().parse({"--", "--level", "-x.blf"});
    EXPECT_EQ(dashed.text("input"), "--level");
    EXPECT_EQ(dashed.text("output"), "-x.blf");
    // A negative number is taken as a positional without "--", unlike other words with a leading
    // dash.
    EXPECT_EQ(two_positionals().parse({"-5", "b"}).text("input"), "-5");
}

// The usage line puts positionals after the options although they were added first.
TEST(ArgumentParserPositionals, AppearInUsageAndHelp) {
    const ArgumentParser parser = two_positionals();
    EXPECT_EQ(parser.format_usage(), "usage: program_name [-h] [--level LEVEL] INPUT OUTPUT\n");
    // The padding lines up both help texts, and the section for positionals comes before the
    // options.
    EXPECT_NE(
        parser.format_help().find("\npositional arguments:\n  INPUT                 in\n  OUTPUT                out\n\n"
                                  "options:\n"),
        std::string::npos)
        << parser.format_help();
    // Without positionals the heading must vanish, not stand over an empty section.
    EXPECT_EQ(build_argument_parser().format_help().find("positional arguments"), std::string::npos);
}

}  // namespace
}  // namespace tolvane::cli
