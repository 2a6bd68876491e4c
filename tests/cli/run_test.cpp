// The program's steps on real files, run in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <sstream>
#include <system_error>

#include "../report/page_reader.hpp"
#include "cli/program_status.hpp"
#include "cli_test_support.hpp"
#include "common/text_lines.hpp"
#include "mf4_writer.hpp"

namespace tolvane::cli::test {
namespace {

using tolvane::test::TempDir;

// Runs the command line program inside the test process against small logs and signal definitions
// and checks its exit status, both output streams and the HTML report. The base fixture writes a
// DBC file and an ASC log into a temporary folder. A helper adds the test's own arguments to those
// files, runs the program and hands back its result, and tests then read the report from disk, as
// page text or through its draw call. Derived fixtures add definitions per channel and MF4 logs.
// Expected messages are compared in full where the program words them, and by prefix where the
// system's text may differ.
class RunTest : public testing::Test {
protected:
    // Must stay the first member: the initializers below write files through it, and members are
    // built in the order of their declaration.
    TempDir dir;
    std::string dbc = dir.write("signals.dbc", kDbc);
    std::string log = dir.write("drive.asc", kAsc);
    // Only a path. Nothing exists there until a run writes the report, so tests can take its
    // absence as proof that a failed run wrote nothing.
    std::string report = dir.file("report.html");

    // The fixture's log unless `extra` names logs of its own.
    Result run_report(std::vector<std::string> extra) {
        // The test's own arguments go last, so a --definition among them follows the fixture's
        // instead of replacing it. Tests that need their definition alone call run_in_process
        // directly.
        std::vector<std::string> arguments = {"--definition", dbc, "--output", report};
        // Looks for the exact word --log. The older spelling --asc does not count, so a call with
        // it would get both options, which the program refuses as a usage error.
        if (std::find(extra.begin(), extra.end(), "--log") == extra.end())
            arguments.insert(arguments.begin(), {"--log", log});
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return run_in_process(arguments);
    }

    // Takes the message without its prefix and line end. Standard error is compared whole, so a
    // further warning beside the message also fails the check. Whether a report was left behind is
    // not looked at here; tests that care check it themselves.
    void expect_failure(const Result& result, const std::string& message) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "错误：" + message + "\n");
        EXPECT_EQ(result.out, "");
    }
};

TEST_F(RunTest, WritesTheReportAndPrintsItsPath) {
    const Result result = run_report({"--signals", "Speed,Door"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "已生成交互报告：" + report + "\n");
    EXPECT_EQ(result.err, "");
    const std::string html = read_file(report);
    // The title carries the file name alone, although the run was given the log's full path.
    EXPECT_NE(html.find("<title>CAN signals: drive.asc</title>"), std::string::npos);
}

TEST_F(RunTest, TitleNamesTheLogFileWithItsExtension) {
    std::vector<std::string> names{"drive.asc", "行车 记录.ASC", "run.2024.asc"};
#ifndef _WIN32
    names.push_back("a\\b.asc");  // a backslash is an ordinary character of a POSIX file name
#endif
    // All rounds write to the same report path, so each run replaces the page of the one before;
    // the asserted status keeps a failed run from being judged by an older page.
    for (const std::string& name : names) {
        const std::string named = dir.write(name, kAsc);
        const Result result = run_report({"--signals", "Speed", "--log", named});
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        const std::string html = read_file(report);
        // 7 is the length of the opening tag, so the slice starts at the first character of the
        // title.
        const auto open = html.find("<title>") + 7;
        EXPECT_EQ(html.substr(open, html.find("</title>") - open), "CAN signals: " + name);
    }
}

#ifndef _WIN32  // only POSIX file names can hold bytes that are not UTF-8
TEST_F(RunTest, LogNameThatIsNoUtf8IsRepairedOnceForTheWholePage) {
    // The second escape ends before the n, which is no hexadecimal digit; a name going on with a
    // letter from a to f would be swallowed into it. Each of the two stray bytes becomes one
    // replacement character, hence two in the title.
    const std::string named = dir.write("bad\xff\xfename.asc", kAsc);
    const Result result = run_report({"--signals", "Speed", "--log", named});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string html = read_file(report);
    // Covers the whole page, so the raw name must not have reached some other place unrepaired.
    EXPECT_TRUE(is_valid_utf8(html));
    const std::string title = "CAN signals: bad\uFFFD\uFFFDname.asc";
    EXPECT_NE(html.find("<title>" + title + "</title>"), std::string::npos);
    EXPECT_NE(html.find("<h1>" + title + "</h1>"), std::string::npos);
}
#endif

TEST_F(RunTest, OversizedDbcNumbersLoadAndFailOnlyWhenDecoded) {
    // Mode is the multiplexer, one byte at bit 56. Long and Far have a length and a start bit past
    // 32 bits, and Rare a multiplexer value past 64 bits; loading and listing must accept all of
    // them.
    const std::string oversized = dir.write("oversized.dbc",
                                            "BO_ 256 Engine: 8 ECU\n"
                                            " SG_ Mode M : 56|8@1+ (1,0) [0|0] \"\" X\n"
                                            " SG_ Long : 0|4294967297@1+ (1,0) [0|0] \"\" X\n"
                                            " SG_ Far : 4294967296|8@1+ (1,0) [0|0] \"\" X\n"
                                            " SG_ Rare m99999999999999999999 : 0|8@1+ (1,0) [0|0] \"\" X\n");
    const Result listed = run_in_process({"--log", log, "--definition", oversized, "--list-signals"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "Engine.Mode\nEngine.Long\nEngine.Far\nEngine.Rare\n");
    // Long asks for 2^32 + 1 bits and Far starts at bit 2^32. The expected sizes match numbers
    // held at 2147483647: that many bits round up to 268435456 bytes for Long, and 2147483647 + 8
    // = 2147483655 bits round up to 268435457 bytes for Far. Rare waits for a value the one-byte
    // Mode can't hold, so it fails for want of samples, not for its size.
    for (const auto& [name, message] : std::vector<std::pair<std::string, std::string>>{
             {"Long",
              "报文长度不足，无法解析 Engine.Long：0.01 秒 CAN 1 上的报文 0x100 只有 8 字节，需要 268435456 字节"},
             {"Far",
              "报文长度不足，无法解析 Engine.Far：0.01 秒 CAN 1 上的报文 0x100 只有 8 字节，需要 268435457 字节"},
             {"Rare", "指定时间范围内没有匹配报文或信号样本"},
         }) {
        expect_failure(run_report({"--definition", oversized, "--signals", name}), message);
    }
}

// SteeringCmd.Current1 reads -1359.11328125 (struct.pack('<f', -1359.11328125) is A0 E3 A9 C4),
// not the integer of its bits; NaN (00 00 C0 7F) and infinity (00 00 80 7F) become gaps.
TEST_F(RunTest, FloatSignalsReadAsFloatsAndNonFiniteSamplesAreGaps) {
    // The SG_ line alone describes a signed 32-bit integer. The SIG_VALTYPE_ line with value 1 is
    // what makes it a single precision float.
    const std::string floats = dir.write("floats.dbc",
                                         "BO_ 256 SteeringCmd: 8 X\n"
                                         " SG_ Current1 : 0|32@1- (1,0) [0|0] \"A\" X\n"
                                         "SIG_VALTYPE_ 256 Current1 : 1;\n");
    // The last frame is 1.0 in little-endian order (3F800000). It follows the two non-finite
    // samples to show that the curve goes on after a gap.
    const std::string floats_log = dir.write("floats.asc",
                                             "   0.100000 1  100  Rx   d 4 A0 E3 A9 C4\n"
                                             "   0.200000 1  100  Rx   d 4 00 00 C0 7F\n"
                                             "   0.300000 1  100  Rx   d 4 00 00 80 7F\n"
                                             "   0.400000 1  100  Rx   d 4 00 00 80 3F\n");
    const Result result =
        run_in_process({"--log", floats_log, "--definition", floats, "--signals", "Current1", "--output", report});
    ASSERT_EQ(result.status, 0) << result.err;
    const tolvane::test::DrawCall call = tolvane::test::read_draw_call(read_file(report));
    ASSERT_EQ(call.data.size(), 1u);
    // Four frames give four entries: a gap is a null that keeps its place, not a sample left out.
    EXPECT_EQ(call.data[0]["y"].dump(), "[-1359.11328125,null,null,1]");
}

// Two messages "Dup" (256 and 416) with a "Speed" each: one trace each, listed and chosen by
// the names that tell them apart, and labelled with them in the report.
TEST_F(RunTest, SignalsSharingAKeyAreListedChosenAndDrawnApart) {
    // 256 is 0x100 and 416 is 0x1A0. The factors differ, 10 against 1, so a value decoded with the
    // wrong message's definition would show.
    const std::string dups = dir.write("dups.dbc",
                                       "BO_ 256 Dup: 8 X\n"
                                       " SG_ Speed : 0|8@1+ (10,0) [0|0] \"\" X\n"
                                       "BO_ 416 Dup: 8 X\n"
                                       " SG_ Speed : 0|8@1+ (1,0) [0|0] \"\" X\n"
                                       " SG_ Gear : 8|8@1+ (1,0) [0|0] \"\" X\n");
    const std::string dups_log = dir.write("dups.asc",
                                           "   0.100000 1  100  Rx   d 2 50 00\n"
                                           "   0.200000 1  1A0  Rx   d 2 00 03\n"
                                           "   0.300000 1  100  Rx   d 2 50 00\n");
    const Result listed = run_in_process({"--log", dups_log, "--definition", dups, "--list-signals"});
    // The identifier is added only where the plain key is shared; Gear exists in one of the two
    // messages and stays Dup.Gear.
    EXPECT_EQ(listed.out, "Dup (0x100).Speed\nDup (0x1A0).Speed\nDup.Gear\n");

    // Runs a report for the given choice and returns each trace as its label and values, in
    // drawing order. Each call overwrites the same report.
    const auto traces = [&](const std::string& signals) {
        const Result result =
            run_in_process({"--log", dups_log, "--definition", dups, "--signals", signals, "--output", report});
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::string> shown;
        for (const auto& trace : tolvane::test::read_draw_call(read_file(report)).data)
            shown.push_back(trace["name"].get<std::string>() + " " + trace["y"].dump());
        return shown;
    };
    // The shared key chooses both signals. Byte 50 hex is 80, times 10 gives 800 for each of the
    // two 0x100 frames; the 0x1A0 frame holds 0.
    EXPECT_EQ(traces("Dup.Speed"), (std::vector<std::string>{"Dup (0x100).Speed [800,800]", "Dup (0x1A0).Speed [0]"}));
    // With one of the two chosen by its full name nothing is left to confuse, so the label shrinks
    // to the bare signal name.
    EXPECT_EQ(traces("Dup (0x1A0).Speed,Gear"), (std::vector<std::string>{"Speed [0]", "Gear [3]"}));
}

// One frame too short for one signal: without the option the run fails naming the frame;
// with --skip-short-frames the frame is left out for that signal, counted on standard error
// and in the report's header line.
TEST_F(RunTest, ShortFramesFailNamingTheFrameOrAreLeftOutAndCounted) {
    // Speed needs two bytes and Temp reads the third. The one-byte frame is too short for both,
    // the two-byte frame for Temp alone, which gives the counts 1 and 2 below. Door's own frame is
    // long enough, so it appears in no note.
    const std::string short_log = dir.write("short.asc",
                                            "   0.010000 1  100  Rx   d 8 10 00 20 00 00 00 00 00\n"
                                            "   1.500000 2  100  Rx   d 1 20\n"
                                            "   2.000000 1  100  Rx   d 2 30 00\n"
                                            "   3.000000 1  200  Rx   d 2 01 00\n");
    // The first short frame ends the run, and the message gives its time, channel and size so that
    // it can be found in the log.
    expect_failure(run_report({"--log", short_log, "--signals", "Speed,Temp,Door"}),
                   "报文长度不足，无法解析 Engine.Speed：1.5 秒 CAN 2 上的报文 0x100 只有 1 字节，需要 2 字节");

    const Result result = run_report({"--log", short_log, "--signals", "Speed,Temp,Door", "--skip-short-frames"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "已略去 1 个长度不足、无法解析 Engine.Speed 的报文\n"
              "已略去 2 个长度不足、无法解析 Engine.Temp 的报文\n");
    const std::string html = read_file(report);
    const tolvane::test::DrawCall call = tolvane::test::read_draw_call(html);
    ASSERT_EQ(call.data.size(), 3u);
    // Raw 10 and 30 hex are 16 and 48, times 0.1. The long tail of the second value is what the
    // double product 48 * 0.1 prints as, so samples are not rounded for the page.
    EXPECT_EQ(call.data[0]["y"].dump(), "[1.6,4.800000000000001]");
    // Only the eight-byte frame reaches Temp: raw 20 hex is 32, less 40 gives -8.
    EXPECT_EQ(call.data[1]["y"].dump(), "[-8]");
    const std::string header = tolvane::test::between(html, "<header class=\"topline\">", "</header>");
    EXPECT_NE(header.find(
                  "<span data-i18n=\"short_frames_left_out\">已略去长度不足的报文：</span> Speed (1), Temp (2)</div>"),
              std::string::npos)
        << header;

    // Nothing too short: no note.
    ASSERT_EQ(run_report({"--signals", "Speed", "--skip-short-frames"}).status, 0);
    EXPECT_EQ(read_file(report).find("data-left-out-frames"), std::string::npos);
}

// The same identifier on two channels, with a file per channel: a DBC file for CAN 1 and a
// workbook for CAN 2 (tests/data/xlsx/table_basic.xlsx: EngineData 0x1A0, Speed 0|16,
// factor 0.01, offset -40). Frames of CAN 3 have no file and are not decoded.
class PerChannelRunTest : public RunTest {
protected:
    // Same identifier and signal name as in the workbook but another layout, so the value tells
    // which file decoded a frame. Bytes 10 27 read 16 here and 10000 * 0.01 - 40 = 60 by the
    // workbook; 11 27 on CAN 3 reads 17 here.
    std::string brake = dir.write("brake.dbc", "BO_ 416 Brake: 8 X\n SG_ Speed : 0|8@1+ (1,0) [0|0] \"\" X\n");
    std::string workbook = std::string(TOLVANE_TEST_DATA_DIR) + "/xlsx/table_basic.xlsx";
    std::string two_channels = dir.write("two.asc",
                                         "   0.100000 1  1A0  Rx   d 2 10 27\n"
                                         "   0.200000 2  1A0  Rx   d 2 10 27\n"
                                         "   0.300000 3  1A0  Rx   d 2 11 27\n");

    // Each trace as its label and values.
    std::vector<std::string> traces(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--log", two_channels, "--output", report});
        const Result result = run_in_process(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::string> shown;
        // A failed run hands back its error text in place of traces, so the comparison shows the
        // reason and an older report is not read by mistake.
        if (result.status != 0) return {result.err};
        for (const auto& trace : tolvane::test::read_draw_call(read_file(report)).data)
            shown.push_back(trace["name"].get<std::string>() + " " + trace["y"].dump());
        return shown;
    }
};

TEST_F(PerChannelRunTest, EachChannelDecodesWithItsOwnFile) {
    const Result listed = run_in_process(
        {"--log", two_channels, "--definition", "1=" + brake, "--definition", "2=" + workbook, "--list-signals"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Only the start is compared: the channels come in order, each key after its channel, and
    // whatever else the workbook defines may follow.
    EXPECT_TRUE(listed.out.starts_with("CAN 1: Brake.Speed\nCAN 2: EngineData.Speed\n")) << listed.out;

    const std::vector<std::string> per_channel{"--definition", "1=" + brake, "--definition", "2=" + workbook};
    // Puts the two per-channel definitions in front of a case's own arguments. The parameter is a
    // copy, so the shared list stays as it is for the next case.
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), per_channel.begin(), per_channel.end());
        return more;
    };
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // Labels and values in drawing order. A file for every channel gives CAN 1 and CAN 3 one
        // common trace, 16 and 17, until N: asks for them singly, and then they are drawn in the
        // order asked. With --channel 2 the label keeps its channel although it stands alone,
        // while 2:Speed gives the bare name.
        std::vector<std::string> traces;
    } cases[] = {
        {"a name on every channel whose file has it",
         with({"--signals", "Speed"}),
         {"CAN 1 · Speed [16]", "CAN 2 · Speed [60]"}},
        {"N: picks one channel", with({"--signals", "2:Speed"}), {"Speed [60]"}},
        {"as listed", with({"--signals", "CAN 1: Brake.Speed"}), {"Speed [16]"}},
        {"the file for every channel serves channels without their own",
         {"--definition", brake, "--definition", "2=" + workbook, "--signals", "Speed"},
         {"Speed [16,17]", "CAN 2 · Speed [60]"}},
        {"N: on a channel served by the file for every channel",
         {"--definition", brake, "--definition", "2=" + workbook, "--signals", "3:Speed,1:Speed"},
         {"CAN 3 · Speed [17]", "CAN 1 · Speed [16]"}},
        {"--channel keeps one channel", with({"--signals", "Speed", "--channel", "2"}), {"CAN 2 · Speed [60]"}},
    };
    for (const Case& c : cases) EXPECT_EQ(traces(c.arguments), c.traces) << c.what;

    // A channel that no file serves, and a name its file does not have.
    for (const char* query : {"3:Speed", "1:Temp"}) {
        std::vector<std::string> arguments = with({"--log", two_channels, "--output", report, "--signals", query});
        // The message repeats the name as it was typed, channel included, so the user sees which
        // part of the list was wrong.
        expect_failure(run_in_process(arguments),
                       "未找到信号 " + std::string(query) + "，请使用 --list-signals 查看可选名称");
    }
}

TEST_F(RunTest, ListsEveryKeyInDefinitionOrderWithoutOpeningTheLog) {
    // The log path names no file, so the clean exit shows that listing needs the definition alone.
    const Result result = run_in_process({"--log", dir.file("missing.asc"), "--definition", dbc, "--list-signals"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Engine.Speed\nEngine.Temp\nBody.Door\nOnlyTwo.Level\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(RunTest, RefusesDefinitionSuffixBeforeLookingAtSignals) {
    // Neither call passes --signals, yet the complaint is about the suffix, so that check comes
    // first. The second path was never created, which shows that the suffix is judged before the
    // file is opened.
    for (const std::string& definition : {dir.write("signals.txt", kDbc), dir.file("absent.dbc.bak")})
        expect_failure(run_in_process({"--log", log, "--definition", definition}), "定义文件只支持 .dbc 或 .xlsx");
}

TEST_F(RunTest, DefinitionReadFailuresAreReported) {
    const Result result = run_in_process({"--log", log, "--definition", dir.file("absent.dbc"), "--signals", "Speed"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("错误：")) << result.err;
    // The reason comes from outside the program's own fixed texts, so the test asks only that
    // something stands between the prefix and the line end.
    EXPECT_GT(result.err.size(), std::string("错误：\n").size());
    EXPECT_EQ(result.out, "");
}

TEST_F(RunTest, RequiresSignals) {
    expect_failure(run_report({}), "请通过 --signals 指定至少一个信号");
    // An empty value counts as no value at all. A list of bare commas is not empty and gets past
    // this check, to fail later for want of samples.
    expect_failure(run_report({"--signals", ""}), "请通过 --signals 指定至少一个信号");
}

TEST_F(RunTest, TimeStartMustNotExceedTimeEnd) {
    expect_failure(run_report({"--signals", "Door", "--time-start", "6", "--time-end", "5"}),
                   "--time-start 不能大于 --time-end");
    EXPECT_FALSE(std::filesystem::exists(report));
}

TEST_F(RunTest, EqualTimeLimitsAreAccepted) {
    // Both limits belong to the range: a sample at exactly 5 s is kept, since a run without
    // samples would fail.
    const Result result = run_report({"--signals", "Door", "--time-start", "5", "--time-end", "5"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(report));
}

TEST_F(RunTest, SignalListIsTrimmedAndKeepsItsOrder) {
    // The last two fields are the labels expected in the page, not the names typed: Body.Door is
    // drawn as Door. Entries that are empty or blank are dropped without an error.
    struct Case {
        std::string signals;
        std::string first;
        std::string second;
    };
    // Blanks as the workbook readers know them: also the ideographic space and the no-break space.
    for (const Case& c : {Case{"  Speed ,  , Body.Door ", "Speed", "Door"}, Case{"Door,,Engine.Speed", "Door", "Speed"},
                          Case{"\u3000Speed\u3000,\u00A0Body.Door\u00A0", "Speed", "Door"},
                          Case{"\tDoor\u3000\u00A0, \u3000 ,Engine.Speed\u2003", "Door", "Speed"}}) {
        const Result result = run_report({"--signals", c.signals});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string html = read_file(report);
        // The quotes keep the search to a whole string equal to the label, so the name inside a
        // longer text doesn't count.
        const auto first = html.find("\"" + c.first + "\"");
        const auto second = html.find("\"" + c.second + "\"");
        ASSERT_NE(first, std::string::npos) << c.signals;
        ASSERT_NE(second, std::string::npos) << c.signals;
        EXPECT_LT(first, second) << c.signals;
    }
}

TEST_F(RunTest, UnknownSignalNameFailsWithTheSelectionMessage) {
    // One unknown name fails the whole run even beside a valid one, and it is reported without the
    // blanks around it.
    expect_failure(run_report({"--signals", " Speed , nope "}), "未找到信号 nope，请使用 --list-signals 查看可选名称");
}

TEST_F(RunTest, OnlyCommasSelectNothing) {
    // Commas alone choose no signal, which is not a usage mistake here but an empty result. The
    // message depends on whether a channel was asked for.
    expect_failure(run_report({"--signals", ",,", "--channel", "3"}), "CAN 3 中没有与当前信号匹配的报文");
    expect_failure(run_report({"--signals", " , "}), "指定时间范围内没有匹配报文或信号样本");
    EXPECT_FALSE(std::filesystem::exists(report));
}

TEST_F(RunTest, ChannelCountsFromOneAndNamesTheReport) {
    const Result result = run_report({"--signals", "Level", "--channel", "2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(read_file(report).find("<title>CAN signals: drive.asc · CAN 2</title>"), std::string::npos);

    // The signal exists but has frames on CAN 2 only, so the failure names the channel and not the
    // signal.
    expect_failure(run_report({"--signals", "Level", "--channel", "1"}), "CAN 1 中没有与当前信号匹配的报文");
}

TEST_F(RunTest, SignalsWithoutSamplesAreNamedOnStandardErrorAndTheReportIsStillWritten) {
    struct Case {
        std::vector<std::string> arguments;
        std::string note;
    };
    // The names in a note are full keys in the order chosen, without the signals that have
    // samples: Level, Door, Speed leaves Level and then Speed. With --channel the note opens with
    // the channel.
    const Case cases[] = {
        {{"--signals", "Speed,Level,Temp", "--channel", "1"}, "CAN 1 中没有样本，未写入报告：OnlyTwo.Level\n"},
        {{"--signals", "Level,Door,Speed", "--time-start", "4"}, "没有样本，未写入报告：OnlyTwo.Level, Engine.Speed\n"},
        {{"--signals", "Speed,Level"}, ""},
    };
    for (const Case& c : cases) {
        // Removes the report of the case before, so that the file found below is this run's.
        std::filesystem::remove(report);
        const Result result = run_report(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "已生成交互报告：" + report + "\n");
        EXPECT_EQ(result.err, c.note);
        EXPECT_TRUE(std::filesystem::exists(report));
    }
}

TEST_F(RunTest, WithoutChannelAnEmptyResultIsTheReportWritersFailure) {
    // No Door sample lies at or after 100 s. The message speaks of the time range, where the same
    // emptiness under --channel would name the channel.
    expect_failure(run_report({"--signals", "Door", "--time-start", "100"}), "指定时间范围内没有匹配报文或信号样本");
}

TEST_F(RunTest, OutputExtensionIsCheckedCaseInsensitively) {
    for (const std::string name : {"upper.HTM", "mixed.Html", "plain.htm", "报告.HTML", "a.b.html"}) {
        const std::string output = dir.file(name);
        const Result result =
            run_in_process({"--log", log, "--definition", dbc, "--signals", "Speed", "--output", output});
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.out, "已生成交互报告：" + output + "\n");
        // The names are UTF-8, and one holds Chinese characters; a path made straight from such a
        // string would be read in the system's own encoding on Windows.
        EXPECT_TRUE(std::filesystem::exists(tolvane::test::utf8_path(output))) << name;
    }
}

TEST_F(RunTest, OutputExtensionIsCheckedOnlyAfterDecoding) {
    for (const std::string name :
         {"report.txt", "report", "report.html.bak", "folder.html/report", ".html", "report.html."}) {
        // What counts is the last part of the path and its last dot: a suffix on the folder is no
        // help, a name that is only .html has no extension, and a closing dot leaves an empty one.
        const std::string wrong = dir.file(name);
        expect_failure(run_in_process({"--log", log, "--definition", dbc, "--signals", "Speed", "--output", wrong}),
                       "--output 必须使用 .html 或 .htm 扩展名");
        EXPECT_FALSE(std::filesystem::exists(wrong)) << name;
    }
    const std::string wrong = dir.file("report.txt");

    // A log that fails to decode reports that failure, not the output name.
    const std::string broken = dir.write("broken.asc", "0.5 1 100 Rx d 3 01 02\n");
    // The line promises 3 data bytes and holds 2. Both the log and the output name are wrong here,
    // so the message shows which is checked first. Line numbers in it count from one.
    expect_failure(run_in_process({"--log", broken, "--definition", dbc, "--signals", "Speed", "--output", wrong}),
                   broken + ":1 的 DLC 为 3，但数据字节数为 2");
}

TEST_F(RunTest, MissingOutputFolderIsAnIoFailure) {
    const std::string output = dir.file("no/such/folder/report.html");
    const Result result = run_in_process({"--log", log, "--definition", dbc, "--signals", "Speed", "--output", output});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("错误：")) << result.err;
    EXPECT_GT(result.err.size(), std::string("错误：\n").size());
    EXPECT_EQ(result.out, "");
    // Not even the first of the missing folders may be created on the way to the failure.
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

TEST_F(RunTest, MissingLogIsReported) {
    const Result result = run_report({"--signals", "Speed", "--log", dir.file("absent.asc")});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("错误：")) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST_F(RunTest, UnsupportedLogSuffixIsReported) {
    // The content is a valid ASC log, so the suffix alone decides.
    const std::string text_log = dir.write("drive.txt", kAsc);
    expect_failure(run_report({"--signals", "Speed", "--log", text_log}), "日志文件只支持 .asc、.blf 或 .mf4");
}

TEST_F(RunTest, HeaderDateGivesAbsoluteTimesUnlessRelativeTimeIsAsked) {
    ASSERT_EQ(run_report({"--signals", "Speed"}).status, 0);
    EXPECT_NE(read_file(report).find("2023-08-23"), std::string::npos);

    ASSERT_EQ(run_report({"--signals", "Speed", "--relative-time"}).status, 0);
    // Searches the whole page, so the log's date must not survive in a heading or in the data
    // either.
    EXPECT_EQ(read_file(report).find("2023-08-23"), std::string::npos);
}

TEST_F(RunTest, AscAloneBehavesLikeLog) {
    // Calls the program directly because run_report would add --log beside --asc.
    const Result result = run_in_process({"--asc", log, "--definition", dbc, "--signals", "Speed", "--output", report});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "已生成交互报告：" + report + "\n");
}

TEST_F(RunTest, UsageErrorsPrintUsageAndErrorAndRunNothing) {
    // All cases but for their mistake ask for the signal list, which would print to standard
    // output if the run went ahead; the empty output below shows that it did not.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--log", log, "--asc", log, "--definition", dbc, "--list-signals"},
          std::vector<std::string>{"--log", log, "--definition", dbc, "--channel", "0", "--list-signals"},
          std::vector<std::string>{"--log", log, "--definition", dbc, "--channel", "9", "--list-signals"},
          std::vector<std::string>{"--log", log, "--list-signals"},
          std::vector<std::string>{"--definition", dbc, "--list-signals"}}) {
        const Result result = run_in_process(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.starts_with("usage: tolvane-can-cli ")) << result.err;
        // The line break in front makes sure the error starts a line of its own after the usage
        // text.
        EXPECT_NE(result.err.find("\ntolvane-can-cli: error: "), std::string::npos) << result.err;
        EXPECT_TRUE(result.err.ends_with("\n"));
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(RunTest, HelpGoesToStandardOutput) {
    // The last form is an abbreviation the parser accepts. None of the three passes a log or a
    // definition, so help is answered before required options are missed.
    for (const std::string flag : {"-h", "--help", "--he"}) {
        const Result result = run_in_process({flag});
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with("usage: tolvane-can-cli ")) << flag;
        EXPECT_NE(result.out.find("解析 ASC/BLF/MF4 CAN 日志并生成交互式 HTML 信号曲线"), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
}

// Memory or threads that even the calling thread cannot do without end the run as a
// failure of its own: unwound (temporary files removed), with a message and status 1.
TEST(ReportFailures, ResourcesThatRanOutAreReportedFailures) {
    // The lambdas need their written return type: a body that only throws would be taken as
    // returning void, which doesn't fit a function returning int. The thread message is built from
    // the error code itself because its wording belongs to the standard library and differs
    // between platforms.
    const struct {
        const char* name;
        std::function<int()> body;
        std::string message;
    } cases[] = {
        {"memory", []() -> int { throw std::bad_alloc(); }, "错误：内存不足，无法继续\n"},
        {"threads",
         []() -> int { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
         "错误：" + std::make_error_code(std::errc::resource_unavailable_try_again).message() + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream err;
        // Returning at all is part of the check: an exception that got out would fail the test
        // here.
        EXPECT_EQ(report_failures(err, c.body), kStatusFailed);
        EXPECT_EQ(err.str(), c.message);
    }
}

}  // namespace
}  // namespace tolvane::cli::test

namespace tolvane::cli::test {
namespace {

// Adds MF4 logs made in memory to the base fixture, whose DBC file still decodes them.
class Mf4RunTest : public RunTest {
protected:
    // Level (0x300, CAN 2) at 0.5 s and 1.5 s, in a file a logger may still be writing.
    std::string write_mf4(const std::string& name, bool cut) {
        // The writer counts channels from zero, so channel 1 here is CAN 2 to the program.
        std::vector<tolvane::test::Mf4Frame> frames = {{.time = 0.5, .id = 0x300, .channel = 1, .dlc = 1, .data = {7}},
                                                       {.time = 1.5, .id = 0x300, .channel = 1, .dlc = 1, .data = {9}}};
        tolvane::test::Mf4Layout layout;
        // The two settings go together: a file still being written is both not finalized and
        // broken off inside its last record.
        layout.finalized = !cut;
        layout.cut_last_record = cut;
        // The full name is needed, since inside the class the plain one finds this method.
        const std::vector<std::uint8_t> bytes = tolvane::test::write_mf4(frames, layout);
        // Built from a pair of iterators, so the zero bytes of the binary file don't end the
        // string.
        return dir.write(name, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(Mf4RunTest, BusChannelNIsCanN) {
    const std::string mf4 = write_mf4("drive.mf4", false);
    const Result result = run_report({"--signals", "Level", "--channel", "2", "--log", mf4});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(read_file(report).find("<title>CAN signals: drive.mf4 · CAN 2</title>"), std::string::npos);
    expect_failure(run_report({"--signals", "Level", "--channel", "1", "--log", mf4}),
                   "CAN 1 中没有与当前信号匹配的报文");
}

TEST_F(Mf4RunTest, ACutLastRecordIsSaidOnStandardErrorAndInTheTitle) {
    const std::string mf4 = write_mf4("live.mf4", true);
    const Result result = run_report({"--signals", "Level", "--log", mf4});
    ASSERT_EQ(result.status, 0) << result.err;
    // The cut costs one record, not the run: the sample at 0.5 s is whole and enough for a report,
    // and the status stays 0.
    EXPECT_EQ(result.err, "警告：日志的最后一条记录不完整（记录仍在写入），已略去\n");
    EXPECT_NE(read_file(report).find("<title>CAN signals: live.mf4 · cut last record left out</title>"),
              std::string::npos);
}

TEST_F(Mf4RunTest, SeveralLogsAreOneRecordingNamedByItsFirstPart) {
    const std::string mf4 = write_mf4("part2.mf4", false);  // starts in 2023-11-14, after the ASC
    // The later log is given first on purpose. The title below still names drive.asc, so parts are
    // ordered by their start and not by their place on the command line.
    const Result result = run_report({"--signals", "Speed,Level", "--log", mf4, "--log", log});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string html = read_file(report);
    EXPECT_NE(html.find("<title>CAN signals: drive.asc · 2 parts</title>"), std::string::npos);
    EXPECT_NE(html.find("2023-08-23"), std::string::npos);  // the earliest start
    // One unsupported part fails the run although the other is fine. The file was never created,
    // so its suffix is refused before anything tries to open it.
    expect_failure(run_report({"--signals", "Speed", "--log", log, "--log", dir.file("x.txt")}),
                   "日志文件只支持 .asc、.blf 或 .mf4");
}

}  // namespace
}  // namespace tolvane::cli::test
