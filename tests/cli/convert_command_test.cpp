// tolvane-can-convert: its command line, its messages and statuses, in-process and as the built program.
#include "cli/convert_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <sstream>

#include "cli_test_support.hpp"
#include "log_readers/asc_reader.hpp"
#include "log_readers/blf_reader.hpp"

namespace tolvane::cli::test {
namespace {

using tolvane::test::TempDir;

// Calls the converter's entry point with string streams, so that status and both outputs can be
// checked without starting a process.
Result convert_in_process(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    Result result;
    result.status = run_convert(arguments, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// Reads the file back to its end, which checks the written records independently of the count the
// converter prints.
std::size_t blf_record_count(const std::string& path) {
    BlfReader reader(path);
    LogMessage message;
    std::size_t count = 0;
    while (reader.next(message)) ++count;
    return count;
}

// Asking for help is a success: the text goes to standard output and the error stream stays empty.
TEST(ConvertCommand, HelpNamesBothArguments) {
    const Result result = convert_in_process({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.starts_with("usage: tolvane-can-convert [-h] INPUT [INPUT ...] OUTPUT\n")) << result.out;
    EXPECT_NE(result.out.find("\npositional arguments:\n  INPUT "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n  OUTPUT "), std::string::npos) << result.out;
    // Help wins over the missing OUTPUT, which would otherwise be a usage error.
    EXPECT_EQ(convert_in_process({"a.asc", "-h"}).out, result.out);
}

// Usage errors give status 2, unlike conversions that fail, which give 1.
TEST(ConvertCommand, MalformedCommandLinesAreUsageErrors) {
    // A lone argument counts as INPUT, so OUTPUT is the one reported missing. The last row
    // supplies both paths, leaving the unknown option as the sole problem.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "the following arguments are required: INPUT, OUTPUT"},
        {{"a.asc"}, "the following arguments are required: OUTPUT"},
        {{"--force", "a.asc", "b.blf"}, "unrecognized arguments: --force"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        const Result result = convert_in_process(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The usage line comes first, then the error under the program's name; comparing the whole
        // text rules out extra output.
        EXPECT_EQ(result.err, "usage: tolvane-can-convert [-h] INPUT [INPUT ...] OUTPUT\ntolvane-can-convert: error: " +
                                  message + "\n");
    }
}

// Converts to BLF and back to ASC, so the second run reads what the first one wrote. kAsc holds
// five frames, and both runs must report that number.
TEST(ConvertCommand, ConvertsAndPrintsTheCount) {
    TempDir dir;
    const std::string asc = dir.write("drive.asc", kAsc);
    const std::string blf = dir.file("out/drive.blf");
    const Result there = convert_in_process({asc, blf});
    EXPECT_EQ(there.status, 0) << there.err;
    EXPECT_EQ(there.out, "已转换 5 条 CAN 报文：" + blf + "\n");
    EXPECT_EQ(there.err, "");
    EXPECT_EQ(blf_record_count(blf), 5u);

    const Result back = convert_in_process({blf, dir.file("back.asc")});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, "已转换 5 条 CAN 报文：" + dir.file("back.asc") + "\n");
    // The converted log starts at its first frame, 0.01 s after the header's date.
    EXPECT_EQ(parse_asc_start_time(dir.file("back.asc")), (DateTime{2023, 8, 23, 10, 23, 45, 133000}));
}

TEST(ConvertCommand, SeveralInputsAreThePartsOfOneOutput) {
    TempDir dir;
    // The second part starts 10 s after the first; its frames follow the first part's.
    const std::string first = dir.write("part1.asc", kAsc);
    // The header date is 10 s after kAsc's, so these two frames fall at 10.5 s and 11 s on the
    // first part's clock.
    const std::string second = dir.write("part2.asc",
                                         "date Wed Aug 23 10:23:55.123 am 2023\n"
                                         "   0.500000 1  100  Rx   d 1 01\n"
                                         "   1.000000 1  100  Rx   d 1 02\n");
    const std::string blf = dir.file("whole.blf");
    // The later part is given first on purpose: parts are put in order by time, not by their place
    // on the command line. Five frames and two make the 7 reported.
    const Result result = convert_in_process({second, first, blf});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "已转换 7 条 CAN 报文：" + blf + "\n");
    std::vector<double> times;
    BlfReader reader(blf);
    LogMessage message;
    while (reader.next(message)) times.push_back(message.timestamp);
    // Guards the access to times[5] below.
    ASSERT_EQ(times.size(), 7u);
    // Would fail if the parts were written in the order given.
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // Indexes 0 to 4 are the first part's frames, so 5 is the second part's first. The first frame
    // lies at 0.01 s, hence 10.5 - 0.01 = 10.49.
    EXPECT_NEAR(times[5] - times[0], 10.49, 1e-6);  // part2's 0.5 s, 10 s after part1's start
    // Parts may share the output's format: joining them is what was asked.
    EXPECT_EQ(convert_in_process({first, second, dir.file("whole.asc")}).status, 0);
    // Here the output is also one of the inputs, which is refused even though sharing a format is
    // allowed.
    EXPECT_EQ(convert_in_process({first, second, first}).err, "错误：" + same_file_message(first) + "\n");
}

// These command lines are well formed, so the failures carry no usage text.
TEST(ConvertCommand, FailuresAreOneLineWithStatusOne) {
    TempDir dir;
    const std::string asc = dir.write("drive.asc", kAsc);
    // The first row shows that the extension is compared without regard to case; the format
    // message must come even where the file system treats both names as one file. The last source
    // has a header line but no frames. It is written while the table is built, before the loop
    // runs.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{asc, dir.file("drive.ASC")}, "错误：源文件和输出文件必须使用不同格式\n"},
        {{asc, dir.file("drive.csv")}, "错误：转换日志只支持 .asc、.blf 或 .mf4 源文件，输出只支持 .asc 或 .blf\n"},
        {{dir.file("gone.blf"), dir.file("x.asc")}, "错误：找不到源日志文件：" + dir.file("gone.blf") + "\n"},
        {{dir.write("empty.asc", "base hex\n"), dir.file("x.blf")}, "错误：empty.asc 中没有可转换的 CAN 报文\n"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        const Result result = convert_in_process(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, message);
    }
}

// The program runs inside the temporary folder, so relative paths resolve there and are printed
// just as given.
TEST(ConvertExecutable, RelativeAndUtf8PathsAndStatuses) {
    TempDir dir;
    dir.write("行车 记录.asc", kAsc);
    dir.write("-dash.asc", kAsc);
    // The third argument selects the converter instead of the default program. The output folder
    // does not exist yet, so the run has to create it.
    const Result converted = run_executable({"行车 记录.asc", "输出/行车.blf"}, dir, TOLVANE_CONVERT_EXECUTABLE);
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.out, "已转换 5 条 CAN 报文：输出/行车.blf\n");
    EXPECT_EQ(blf_record_count(dir.file("输出/行车.blf")), 5u);

    // Without "--" the name would be read as an unknown option because of its leading dash.
    const Result dashed = run_executable({"--", "-dash.asc", "dash.blf"}, dir, TOLVANE_CONVERT_EXECUTABLE);
    EXPECT_EQ(dashed.status, 0) << dashed.err;

    const Result failed = run_executable({"missing.asc", "x.blf"}, dir, TOLVANE_CONVERT_EXECUTABLE);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "错误：找不到源日志文件：missing.asc\n");
    // A failed conversion must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.blf")));

    const Result usage = run_executable({"only.asc"}, dir, TOLVANE_CONVERT_EXECUTABLE);
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
}

}  // namespace
}  // namespace tolvane::cli::test
