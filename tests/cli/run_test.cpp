// The program's steps on real files, run in-process.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_test_support.hpp"
#include "common/text_lines.hpp"

namespace tolvane::cli::test {
namespace {

using tolvane::test::TempDir;

class RunTest : public testing::Test {
protected:
    TempDir dir;
    std::string dbc = dir.write("signals.dbc", kDbc);
    std::string log = dir.write("drive.asc", kAsc);
    std::string report = dir.file("report.html");

    Result run_report(std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"--log", log, "--definition", dbc, "--output", report};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return run_in_process(arguments);
    }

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
    EXPECT_NE(html.find("<title>CAN signals: drive.asc</title>"), std::string::npos);
}

TEST_F(RunTest, TitleNamesTheLogFileWithItsExtension) {
    std::vector<std::string> names{"drive.asc", "行车 记录.ASC", "run.2024.asc"};
#ifndef _WIN32
    names.push_back("a\\b.asc");  // a backslash is an ordinary character of a POSIX file name
#endif
    for (const std::string& name : names) {
        const std::string named = dir.write(name, kAsc);
        const Result result = run_report({"--signals", "Speed", "--log", named});
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        const std::string html = read_file(report);
        const auto open = html.find("<title>") + 7;
        EXPECT_EQ(html.substr(open, html.find("</title>") - open), "CAN signals: " + name);
    }
}

#ifndef _WIN32  // only POSIX file names can hold bytes that are not UTF-8
TEST_F(RunTest, LogNameThatIsNoUtf8IsRepairedOnceForTheWholePage) {
    const std::string named = dir.write("bad\xff\xfename.asc", kAsc);
    const Result result = run_report({"--signals", "Speed", "--log", named});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string html = read_file(report);
    EXPECT_TRUE(is_valid_utf8(html));
    const std::string title = "CAN signals: bad\uFFFD\uFFFDname.asc";
    EXPECT_NE(html.find("<title>" + title + "</title>"), std::string::npos);
    EXPECT_NE(html.find("<h1>" + title + "</h1>"), std::string::npos);
}
#endif

TEST_F(RunTest, OversizedDbcNumbersLoadAndFailOnlyWhenDecoded) {
    const std::string oversized = dir.write("oversized.dbc",
                                            "BO_ 256 Engine: 8 ECU\n"
                                            " SG_ Mode M : 56|8@1+ (1,0) [0|0] \"\" X\n"
                                            " SG_ Long : 0|4294967297@1+ (1,0) [0|0] \"\" X\n"
                                            " SG_ Far : 4294967296|8@1+ (1,0) [0|0] \"\" X\n"
                                            " SG_ Rare m99999999999999999999 : 0|8@1+ (1,0) [0|0] \"\" X\n");
    const Result listed = run_in_process({"--log", log, "--definition", oversized, "--list-signals"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "Engine.Mode\nEngine.Long\nEngine.Far\nEngine.Rare\n");
    for (const auto& [name, message] : std::vector<std::pair<std::string, std::string>>{
             {"Long", "报文长度不足，无法解析 Engine.Long"},
             {"Far", "报文长度不足，无法解析 Engine.Far"},
             {"Rare", "指定时间范围内没有匹配报文或信号样本"},
         }) {
        expect_failure(run_report({"--definition", oversized, "--signals", name}), message);
    }
}

TEST_F(RunTest, ListsEveryKeyInDefinitionOrderWithoutOpeningTheLog) {
    const Result result = run_in_process({"--log", dir.file("missing.asc"), "--definition", dbc, "--list-signals"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Engine.Speed\nEngine.Temp\nBody.Door\nOnlyTwo.Level\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(RunTest, RefusesDefinitionSuffixBeforeLookingAtSignals) {
    for (const std::string& definition : {dir.write("signals.txt", kDbc), dir.file("absent.dbc.bak")})
        expect_failure(run_in_process({"--log", log, "--definition", definition}), "定义文件只支持 .dbc 或 .xlsx");
}

TEST_F(RunTest, DefinitionReadFailuresAreReported) {
    const Result result = run_in_process({"--log", log, "--definition", dir.file("absent.dbc"), "--signals", "Speed"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("错误：")) << result.err;
    EXPECT_GT(result.err.size(), std::string("错误：\n").size());
    EXPECT_EQ(result.out, "");
}

TEST_F(RunTest, RequiresSignals) {
    expect_failure(run_report({}), "请通过 --signals 指定至少一个信号");
    expect_failure(run_report({"--signals", ""}), "请通过 --signals 指定至少一个信号");
}

TEST_F(RunTest, TimeStartMustNotExceedTimeEnd) {
    expect_failure(run_report({"--signals", "Door", "--time-start", "6", "--time-end", "5"}),
                   "--time-start 不能大于 --time-end");
    EXPECT_FALSE(std::filesystem::exists(report));
}

TEST_F(RunTest, EqualTimeLimitsAreAccepted) {
    const Result result = run_report({"--signals", "Door", "--time-start", "5", "--time-end", "5"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(report));
}

TEST_F(RunTest, SignalListIsTrimmedAndKeepsItsOrder) {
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
        const auto first = html.find("\"" + c.first + "\"");
        const auto second = html.find("\"" + c.second + "\"");
        ASSERT_NE(first, std::string::npos) << c.signals;
        ASSERT_NE(second, std::string::npos) << c.signals;
        EXPECT_LT(first, second) << c.signals;
    }
}

TEST_F(RunTest, UnknownSignalNameFailsWithTheSelectionMessage) {
    expect_failure(run_report({"--signals", " Speed , nope "}), "未找到信号 nope，请使用 --list-signals 查看可选名称");
}

TEST_F(RunTest, OnlyCommasSelectNothing) {
    expect_failure(run_report({"--signals", ",,", "--channel", "3"}), "CAN 3 中没有与当前信号匹配的报文");
    expect_failure(run_report({"--signals", " , "}), "指定时间范围内没有匹配报文或信号样本");
    EXPECT_FALSE(std::filesystem::exists(report));
}

TEST_F(RunTest, ChannelCountsFromOneAndNamesTheReport) {
    const Result result = run_report({"--signals", "Level", "--channel", "2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(read_file(report).find("<title>CAN signals: drive.asc · CAN 2</title>"), std::string::npos);

    expect_failure(run_report({"--signals", "Level", "--channel", "1"}), "CAN 1 中没有与当前信号匹配的报文");
}

TEST_F(RunTest, SignalsWithoutSamplesAreNamedOnStandardErrorAndTheReportIsStillWritten) {
    struct Case {
        std::vector<std::string> arguments;
        std::string note;
    };
    const Case cases[] = {
        {{"--signals", "Speed,Level,Temp", "--channel", "1"}, "CAN 1 中没有样本，未写入报告：OnlyTwo.Level\n"},
        {{"--signals", "Level,Door,Speed", "--time-start", "4"}, "没有样本，未写入报告：OnlyTwo.Level, Engine.Speed\n"},
        {{"--signals", "Speed,Level"}, ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(report);
        const Result result = run_report(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "已生成交互报告：" + report + "\n");
        EXPECT_EQ(result.err, c.note);
        EXPECT_TRUE(std::filesystem::exists(report));
    }
}

TEST_F(RunTest, WithoutChannelAnEmptyResultIsTheReportWritersFailure) {
    expect_failure(run_report({"--signals", "Door", "--time-start", "100"}), "指定时间范围内没有匹配报文或信号样本");
}

TEST_F(RunTest, OutputExtensionIsCheckedCaseInsensitively) {
    for (const std::string name : {"upper.HTM", "mixed.Html", "plain.htm", "报告.HTML", "a.b.html"}) {
        const std::string output = dir.file(name);
        const Result result =
            run_in_process({"--log", log, "--definition", dbc, "--signals", "Speed", "--output", output});
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.out, "已生成交互报告：" + output + "\n");
        EXPECT_TRUE(std::filesystem::exists(tolvane::test::utf8_path(output))) << name;
    }
}

TEST_F(RunTest, OutputExtensionIsCheckedOnlyAfterDecoding) {
    for (const std::string name :
         {"report.txt", "report", "report.html.bak", "folder.html/report", ".html", "report.html."}) {
        const std::string wrong = dir.file(name);
        expect_failure(run_in_process({"--log", log, "--definition", dbc, "--signals", "Speed", "--output", wrong}),
                       "--output 必须使用 .html 或 .htm 扩展名");
        EXPECT_FALSE(std::filesystem::exists(wrong)) << name;
    }
    const std::string wrong = dir.file("report.txt");

    // A log that fails to decode reports that failure, not the output name.
    const std::string broken = dir.write("broken.asc", "0.5 1 100 Rx d 3 01 02\n");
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
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

TEST_F(RunTest, MissingLogIsReported) {
    const Result result = run_report({"--signals", "Speed", "--log", dir.file("absent.asc")});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("错误：")) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST_F(RunTest, UnsupportedLogSuffixIsReported) {
    const std::string text_log = dir.write("drive.txt", kAsc);
    expect_failure(run_report({"--signals", "Speed", "--log", text_log}), "日志文件只支持 .asc 或 .blf");
}

TEST_F(RunTest, HeaderDateGivesAbsoluteTimesUnlessRelativeTimeIsAsked) {
    ASSERT_EQ(run_report({"--signals", "Speed"}).status, 0);
    EXPECT_NE(read_file(report).find("2023-08-23"), std::string::npos);

    ASSERT_EQ(run_report({"--signals", "Speed", "--relative-time"}).status, 0);
    EXPECT_EQ(read_file(report).find("2023-08-23"), std::string::npos);
}

TEST_F(RunTest, AscAloneBehavesLikeLog) {
    const Result result = run_in_process({"--asc", log, "--definition", dbc, "--signals", "Speed", "--output", report});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "已生成交互报告：" + report + "\n");
}

TEST_F(RunTest, UsageErrorsPrintUsageAndErrorAndRunNothing) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--log", log, "--asc", log, "--definition", dbc, "--list-signals"},
          std::vector<std::string>{"--log", log, "--definition", dbc, "--channel", "0", "--list-signals"},
          std::vector<std::string>{"--log", log, "--definition", dbc, "--channel", "9", "--list-signals"},
          std::vector<std::string>{"--log", log, "--list-signals"},
          std::vector<std::string>{"--definition", dbc, "--list-signals"}}) {
        const Result result = run_in_process(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.starts_with("usage: tolvane-can-cli ")) << result.err;
        EXPECT_NE(result.err.find("\ntolvane-can-cli: error: "), std::string::npos) << result.err;
        EXPECT_TRUE(result.err.ends_with("\n"));
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(RunTest, HelpGoesToStandardOutput) {
    for (const std::string flag : {"-h", "--help", "--he"}) {
        const Result result = run_in_process({flag});
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with("usage: tolvane-can-cli ")) << flag;
        EXPECT_NE(result.out.find("解析 ASC/BLF CAN 日志并生成交互式 HTML 信号曲线"), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
}

}  // namespace
}  // namespace tolvane::cli::test
