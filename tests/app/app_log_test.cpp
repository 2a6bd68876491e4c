/*
 * Checks the text of log records, the naming of error kinds, the file writer and the process-wide
 * log functions. The format tests compare whole strings for a fixed time. The file tests write
 * into a scratch folder, read the file back and look at its lines, where the time stamp is matched
 * by pattern or skipped because it changes with each run.
 */
#include "app/core/app_log.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.hpp"
#include "common/platform/local_time.hpp"
#include "temp_dir.hpp"

namespace tolvane::app {
namespace {

// std::getline drops the newline and yields no extra empty line after a final one, so the size is
// the number of lines written.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LogRecord, LineForm) {
    // 123999 microseconds must appear as ",123": the stamp cuts down to milliseconds and does not
    // round to 124.
    const DateTime at{2025, 3, 1, 14, 5, 9, 123999};
    struct Case {
        LogLevel level;
        std::string message;
        std::string details;
        std::string expected;
    };
    // Details begin on a line of their own. A newline they already end with is not doubled, and
    // empty details add no line, while an empty message still leaves the blank after the level.
    const std::vector<Case> cases{
        {LogLevel::info, "报告已生成", "", "2025-03-01 14:05:09,123 INFO 报告已生成\n"},
        {LogLevel::warning, "无法加载窗口图标：C:\\a.ico", "",
         "2025-03-01 14:05:09,123 WARNING 无法加载窗口图标：C:\\a.ico\n"},
        {LogLevel::error, "Tolvane CAN 启动失败", "OSError: [Errno 28] No space left on device",
         "2025-03-01 14:05:09,123 ERROR Tolvane CAN 启动失败\nOSError: [Errno 28] No space left on device\n"},
        {LogLevel::error, "x", "line 1\nline 2\n", "2025-03-01 14:05:09,123 ERROR x\nline 1\nline 2\n"},
        {LogLevel::info, "", "", "2025-03-01 14:05:09,123 INFO \n"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_log_record(at, c.level, c.message, c.details), c.expected);
    // The year is padded to four digits, and 999 microseconds are less than one millisecond, hence
    // ",000".
    EXPECT_EQ(format_log_record(DateTime{999, 12, 31, 0, 0, 0, 999}, LogLevel::info, "m"),
              "0999-12-31 00:00:00,000 INFO m\n");
}

TEST(LogRecord, ErrorDetailsNameTheKind) {
    // The kind in the text is not the C++ class name: IoError appears as "OSError".
    EXPECT_EQ(error_details(IoError("[Errno 13] Permission denied: 'a'")),
              "OSError: [Errno 13] Permission denied: 'a'");
    EXPECT_EQ(error_details(FileNotFoundError("gone")), "FileNotFoundError: gone");
    // With an empty message the colon is left out as well.
    EXPECT_EQ(error_details(ValueError("")), "ValueError");
    EXPECT_EQ(error_details(std::runtime_error("other")), "Exception: other");
}

TEST(LogFile, AppendsStampedRecordsOfInfoAndAbove) {
    test::TempDir dir;
    const std::string path = dir.write("app.log", "earlier run\n");
    // Clock readings before and after the writes bracket the stamp that is checked below.
    const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    {
        // The inner scope ends this LogFile before a second one opens the same path.
        LogFile log(path);
        log.write(LogLevel::debug, "not kept");
        log.write(LogLevel::info, "开始");
        log.write(LogLevel::error, "失败", error_details(IoError("磁盘已满")));
    }
    const double after = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A second LogFile on the same path has to append, or the four lines before it would be lost.
    LogFile(path).write(LogLevel::warning, "again");

    const auto lines = lines_of(read_file(path));
    // One line from before, INFO, ERROR, the details of ERROR, and WARNING; the debug record adds
    // none.
    ASSERT_EQ(lines.size(), 5u) << read_file(path);
    EXPECT_EQ(lines[0], "earlier run");
    const std::regex stamp(R"((\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d),(\d{3}) (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, stamp)) << lines[1];
    EXPECT_EQ(m[8], "INFO 开始");
    // The stamp is the local clock reading of the moment written.
    const DateTime earliest = platform::local_from_epoch(std::floor(before * 1000) / 1000);
    // The lower bound is floored to milliseconds because the stamp is cut the same way: a start at
    // .1239 may be stamped .123. The upper bound needs no floor, since cutting can only make the
    // stamp earlier.
    const DateTime latest = platform::local_from_epoch(after);
    // The last field of DateTime counts microseconds, so the three digits of the stamp are
    // multiplied by 1000.
    const DateTime written{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]),       std::stoi(m[4]),
                           std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7]) * 1000};
    EXPECT_LE(earliest, written);
    EXPECT_LE(written, latest);
    ASSERT_TRUE(std::regex_match(lines[2], m, stamp)) << lines[2];
    EXPECT_EQ(m[8], "ERROR 失败");
    EXPECT_EQ(lines[3], "OSError: 磁盘已满");
    ASSERT_TRUE(std::regex_match(lines[4], m, stamp));
    EXPECT_EQ(m[8], "WARNING again");
}

TEST(LogFile, UnopenableFileIsAnIoError) {
    test::TempDir dir;
    // A missing parent folder is not created by LogFile; the caller has to make it first.
    EXPECT_THROW(LogFile(dir.file("missing/app.log")), IoError);
    EXPECT_THROW(LogFile(dir.path()), IoError);
}

TEST(LogFile, RecordsFromManyThreadsStayWhole) {
    test::TempDir dir;
    const std::string path = dir.file("app.log");
    constexpr int kThreads = 8;
    constexpr int kRecords = 500;
    {
        LogFile log(path);
        std::vector<std::thread> workers;
        // The threads share one LogFile by reference, but take `t` by value, because the loop goes
        // on changing it while they run.
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&log, t] {
                for (int i = 0; i < kRecords; ++i)
                    log.write(LogLevel::info, "worker " + std::to_string(t) + " record " + std::to_string(i),
                              "detail " + std::to_string(t) + "/" + std::to_string(i));
            });
        // Joined inside the scope, so that no thread still uses `log` when it is destroyed.
        for (auto& worker : workers) worker.join();
    }
    const auto lines = lines_of(read_file(path));
    // Two lines for each record: 2 * 8 * 500 = 8000.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * kThreads * kRecords));
    std::set<std::string> seen;
    const std::regex record(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} INFO worker (\d+) record (\d+))");
    // Steps over pairs. A detail line that does not carry the numbers of the line before it shows
    // that another thread wrote in between.
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, record)) << lines[i];
        EXPECT_EQ(lines[i + 1], "detail " + m[1].str() + "/" + m[2].str());
        seen.insert(m[1].str() + "/" + m[2].str());
    }
    // 4000 records with 4000 different number pairs mean that none was lost or written twice.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kRecords));
}

TEST(ProcessLog, GoesToTheConfiguredFileOnly) {
    test::TempDir dir;
    const std::string first = dir.file("first.log");
    const std::string second = dir.file("second.log");
    configure_logging(first);
    log_info("一");
    configure_logging(second);  // replaces the earlier set-up
    log_warning("二");
    log_error("三", ValueError("坏"));
    EXPECT_THROW(configure_logging(dir.file("no/such/folder.log")), IoError);
    log_info("四");  // a failed set-up keeps the working one

    const auto first_lines = lines_of(read_file(first));
    // The three later records must not reach the first file.
    ASSERT_EQ(first_lines.size(), 1u);
    EXPECT_TRUE(first_lines[0].ends_with(" INFO 一"));
    const auto second_lines = lines_of(read_file(second));
    // WARNING, ERROR with its detail line, and the INFO written after the failed set-up.
    ASSERT_EQ(second_lines.size(), 4u);
    EXPECT_TRUE(second_lines[0].ends_with(" WARNING 二"));
    EXPECT_TRUE(second_lines[1].ends_with(" ERROR 三"));
    EXPECT_EQ(second_lines[2], "ValueError: 坏");
    EXPECT_TRUE(second_lines[3].ends_with(" INFO 四"));
}

}  // namespace
}  // namespace tolvane::app
