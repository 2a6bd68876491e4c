// The built program as a user starts it: streams, exit statuses, paths relative to the working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_test_support.hpp"

namespace tolvane::cli::test {
namespace {

// Adds nothing to its base but a suite name. Each test gets a fresh folder with signals.dbc and
// drive.asc.
class ExecutableTest : public ProgramFolderTest {};

// No --output is given, so the default name is used. It is relative, and the file therefore
// appears in the folder the program was started in.
TEST_F(ExecutableTest, DefaultOutputLandsInTheWorkingFolder) {
    const Result result =
        run_executable({"--log", "drive.asc", "--definition", "signals.dbc", "--signals", "Speed"}, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "已生成交互报告：can_signals.html\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(std::filesystem::exists(dir.file("can_signals.html")));
}

// "--definition N=FILE" gives CAN N its own file, unless the whole value names an existing
// file: then that file is the one for every channel, "=" and all.
TEST_F(ExecutableTest, DefinitionValueNamingAnExistingFileIsThatFile) {
    // Both runs below use these same arguments; what changes between them is the content of the
    // folder.
    const std::vector<std::string> list{"--log", "drive.asc", "--definition", "2=signals.dbc", "--list-signals"};
    const Result per_channel = run_executable(list, dir);
    EXPECT_EQ(per_channel.status, 0) << per_channel.err;
    // With a file for one channel, each name carries its CAN number.
    EXPECT_EQ(per_channel.out, "CAN 2: Engine.Speed\nCAN 2: Engine.Temp\nCAN 2: Body.Door\nCAN 2: OnlyTwo.Level\n");

    // Creates a file whose name is the whole option value, which changes how that value is read.
    dir.write("2=signals.dbc", kDbc);
    const Result named_file = run_executable(list, dir);
    EXPECT_EQ(named_file.status, 0) << named_file.err;
    // The prefix is gone because the file now applies to every channel.
    EXPECT_EQ(named_file.out, "Engine.Speed\nEngine.Temp\nBody.Door\nOnlyTwo.Level\n");

    // No file is called "9=signals.dbc", so the 9 is read as a channel and fails the range check.
    const Result out_of_range = run_executable({"--log", "drive.asc", "--definition", "9=signals.dbc"}, dir);
    EXPECT_EQ(out_of_range.status, 2);
    // Searches instead of comparing the whole text, because the usage comes before this line.
    EXPECT_NE(out_of_range.err.find("tolvane-can-cli: error: argument --definition: invalid channel: 9 (choose from 1 "
                                    "to 8)\n"),
              std::string::npos)
        << out_of_range.err;
}

// The detour through ".." must be printed as typed, not shortened. The upper-case ".HTM" also has
// to pass as a report extension.
TEST_F(ExecutableTest, OutputPathIsPrintedAsGiven) {
    // The folder has to exist before the run for "out/.." to resolve on POSIX systems.
    std::filesystem::create_directory(dir.file("out"));
    const Result result = run_executable(
        {"--asc", "drive.asc", "--definition", "signals.dbc", "--signals", "Door", "--output", "out/../out/r.HTM"},
        dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "已生成交互报告：out/../out/r.HTM\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/r.HTM")));
}

// Windows hands a program its arguments in UTF-16; names outside the ANSI code page must
// reach the files and the report unchanged.
TEST_F(ExecutableTest, ChineseNamedLogInAChineseNamedFolder) {
    // The helper is needed because on Windows a path built from a plain std::string is read in the
    // ANSI code page, not as UTF-8.
    std::filesystem::create_directory(tolvane::test::utf8_path(dir.file("路测 数据")));
    dir.write("路测 数据/行车记录.asc", kAsc);
    const std::string report = dir.file("路测 数据/报告.html");
    const Result result = run_executable({"--log", dir.file("路测 数据/行车记录.asc"), "--definition", "signals.dbc",
                                          "--signals", "Speed", "--output", report},
                                         dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "已生成交互报告：" + report + "\n");
    EXPECT_EQ(result.err, "");
    // The title holds the log's file name without its folder.
    EXPECT_NE(read_file(report).find("<title>CAN signals: 行车记录.asc</title>"), std::string::npos);
}

// Separates success (0), requests that are well formed but fail (1) and usage errors (2).
TEST_F(ExecutableTest, ExitStatuses) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // In the second row the log does not exist, yet the status is 0: listing signals needs the
    // definition alone. Channel 9 is refused while parsing and gives 2, whereas the ".pdf" output
    // parses and fails later with 1.
    for (const Case& c : {
             Case{{"--help"}, 0},
             Case{{"--log", "nowhere.asc", "--definition", "signals.dbc", "--list-signals"}, 0},
             Case{{"--log", "drive.asc", "--definition", "signals.txt"}, 1},
             Case{{"--log", "drive.asc", "--definition", "signals.dbc", "--signals", "Speed", "--output", "r.pdf"}, 1},
             Case{{"--log", "drive.asc", "--definition", "signals.dbc", "--channel", "9"}, 2},
             Case{{"--log", "drive.asc", "--asc", "drive.asc", "--definition", "signals.dbc"}, 2},
             Case{{"--definition", "signals.dbc"}, 2},
         }) {
        const Result result = run_executable(c.arguments, dir);
        // The last argument is printed to show which row failed.
        EXPECT_EQ(result.status, c.status) << c.arguments.back() << ": " << result.err;
        if (c.status == 1) {
            EXPECT_TRUE(result.err.starts_with("错误：")) << result.err;
        }
        if (c.status == 2) {
            EXPECT_TRUE(result.err.starts_with("usage: ")) << result.err;
        }
        // Successful rows are left out because help and the signal list do print to standard
        // output.
        if (c.status != 0) {
            EXPECT_EQ(result.out, "");
        }
    }
}

// Each limit is valid by itself, so the parser accepts both. That 6 lies after 5 is found later,
// which makes it a failure with status 1 and no usage text.
TEST_F(ExecutableTest, FailureMessageIsOneLineOnStandardError) {
    const Result result = run_executable({"--log", "drive.asc", "--definition", "signals.dbc", "--signals", "Door",
                                          "--time-start", "6", "--time-end", "5"},
                                         dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "错误：--time-start 不能大于 --time-end\n");
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace tolvane::cli::test
