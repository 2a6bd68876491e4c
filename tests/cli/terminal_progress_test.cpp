// The progress line that both programs show while standard error is a terminal, and only then.
#include "cli/terminal_progress.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <tuple>

#include "cli_test_support.hpp"

namespace tolvane::cli::test {
namespace {

TEST(TerminalProgress, LineGivesPercentBytesRateAndTimeLeft) {
    const struct {
        double fraction;
        std::optional<std::uint64_t> total;
        double seconds;
        std::string text;
    } cases[] = {
        {0.42, 2'900'000'000, 12.6, " 42%  1.2 GB / 2.9 GB  96.7 MB/s  剩余 0:17"},
        {0.0, 2'900'000'000, 0.0, "  0%  0 B / 2.9 GB  0 B/s  剩余 --:--"},
        {0.5, 999, 1.0, " 50%  500 B / 999 B  500 B/s  剩余 0:01"},
        {0.1, 10'000'000'000'000, 400.0, " 10%  1.0 TB / 10.0 TB  2.5 GB/s  剩余 1:00:00"},
        {1.0, 4'000'000, 2.0, "100%  4.0 MB / 4.0 MB  2.0 MB/s  剩余 0:00"},
        {0.25, std::nullopt, 3.0, " 25%  剩余 0:09"},  // a stream: no size to tell
    };
    for (const auto& c : cases) EXPECT_EQ(progress_text(c.fraction, c.total, c.seconds), c.text);
}

TEST(TerminalProgress, NothingIsDrawnWhenNotShown) {
    std::ostringstream err;
    {
        TerminalProgress progress(err, false, "missing.asc");
        EXPECT_FALSE(progress.callback());
        progress.update(0.5);
    }
    EXPECT_EQ(err.str(), "");

    std::ostringstream drawn;
    {
        TerminalProgress progress(drawn, true, "missing.asc");
        progress.callback()(0.5);
    }
    const std::string text = drawn.str();
    const std::size_t cleared = text.find('\r', 1);
    ASSERT_NE(cleared, std::string::npos) << text;
    EXPECT_TRUE(text.starts_with("\r 50%  剩余 ")) << text;  // a missing input has no size to tell
    EXPECT_EQ(text.substr(cleared), '\r' + std::string(cleared - 1, ' ') + '\r') << "cleared at the end";
}

#ifndef _WIN32  // a pseudo-terminal
// Both programs run with standard error on a pseudo-terminal (`script`), standard output
// into a file: the terminal sees updating lines ending in a cleared one; the file only the
// success line.
TEST_F(ProgramFolderTest, BothProgramsShowProgressOnATerminalOnly) {
    std::string asc = "base hex  timestamps absolute\n";
    char line[96];
    for (int i = 0; i < 60'000; ++i) {
        std::snprintf(line, sizeof line, "%11.6f 1  100  Rx   d 8 %02X 00 20 00 00 00 00 00\n", 0.001 * (i + 1),
                      i & 255);
        asc += line;
    }
    dir.write("long.asc", asc);
    const std::string cli = executable_command(
        {"--log", "long.asc", "--definition", "signals.dbc", "--signals", "Speed", "--output", "long.html"});
    const std::string convert = shell_quoted(TOLVANE_CONVERT_EXECUTABLE) + " long.asc long.blf";
    for (const auto& [name, command, success] :
         {std::tuple{"report", cli, std::string("已生成交互报告：long.html\n")},
          std::tuple{"conversion", convert, std::string("已转换 60000 条 CAN 报文：long.blf\n")}}) {
        SCOPED_TRACE(name);
        const std::string inner = "cd " + shell_quoted(dir.path()) + " && " + command + " >success.txt";
        ASSERT_EQ(run_shell("script -qec " + shell_quoted(inner) + ' ' + shell_quoted(dir.file("terminal.txt")) +
                            " >/dev/null 2>&1 </dev/null"),
                  0);
        const std::string terminal = read_file(dir.file("terminal.txt"));
        EXPECT_NE(terminal.find("%  "), std::string::npos) << terminal;  // drawn at least once
        EXPECT_NE(terminal.find(" / 3.2 MB  "), std::string::npos) << terminal;
        EXPECT_NE(terminal.find("/s  剩余 "), std::string::npos) << terminal;
        const std::size_t last_line = terminal.rfind("剩余");
        ASSERT_NE(last_line, std::string::npos);
        const std::size_t cleared = terminal.find("\r ", last_line);
        ASSERT_NE(cleared, std::string::npos) << "the line is cleared at the end";
        EXPECT_EQ(terminal.find_first_not_of(' ', cleared + 1), terminal.find('\r', cleared + 1));
        EXPECT_EQ(read_file(dir.file("success.txt")), success);

        // Into a file, standard error stays as it was: empty after a success.
        EXPECT_EQ(run_shell("cd " + shell_quoted(dir.path()) + " && " + command + " >/dev/null 2>quiet.err"), 0);
        EXPECT_EQ(read_file(dir.file("quiet.err")), "");
    }
}
#endif

}  // namespace
}  // namespace tolvane::cli::test
