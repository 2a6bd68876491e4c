// The built program used as a careless or hostile user would: shared folders, links,
// files of other users, two runs at once, streams and full devices.
#ifndef _WIN32  // links, second users, FIFOs and signals as POSIX systems have them
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli_test_support.hpp"

namespace tolvane::cli::test {
namespace {

namespace fs = std::filesystem;

bool is_whole_report(const std::string& html) {
    const auto end = html.find("</html>");
    return html.starts_with("<!doctype html>") && end != std::string::npos && html.find("</html>", end + 1) == std::string::npos;
}

unsigned owner_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_uid;
}

class HostileUseTest : public ProgramFolderTest {
protected:
    static std::vector<std::string> report_to(const std::string& output, const std::string& signals = "Speed",
                                              const std::string& log = "drive.asc") {
        return {"--log", log, "--definition", "signals.dbc", "--signals", signals, "--output", output};
    }
};

TEST_F(HostileUseTest, LinkPlantedInASharedFolderIsNotFollowed) {
    fs::create_directory(dir.file("shared"));
    fs::permissions(dir.file("shared"), fs::perms::all | fs::perms::sticky_bit);
    const std::string victim = dir.write("victim.txt", "precious");
    const std::string planted = dir.file("shared/shared.html.partial");
    if (can_switch_user()) {  // by another user, as in a real shared folder
        ASSERT_EQ(run_shell(as_other_user() + "ln -s " + shell_quoted(victim) + ' ' + shell_quoted(planted)), 0);
        EXPECT_EQ(owner_of(dir.file("shared")), 0u);
    } else {
        fs::create_symlink(victim, planted);
    }
    const Result result = run_executable_in(report_to("shared/shared.html"), dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(dir.file("shared/shared.html")));
    EXPECT_TRUE(is_whole_report(read_file(dir.file("shared/shared.html"))));
}

TEST_F(HostileUseTest, TwoRunsToOneOutputEachPublishOneWholeReport) {
    ASSERT_EQ(run_executable_in(report_to("speed.html", "Speed"), dir).status, 0);
    ASSERT_EQ(run_executable_in(report_to("door.html", "Door,Temp"), dir).status, 0);
    const std::string speed = read_file(dir.file("speed.html"));
    const std::string door = read_file(dir.file("door.html"));
    ASSERT_NE(speed, door);
    const std::string both = "cd " + shell_quoted(dir.path()) + " && { { " + executable_command(report_to("same.html", "Speed")) +
                             " >a.out 2>a.err; echo $? >a.status; } & { " +
                             executable_command(report_to("same.html", "Door,Temp")) +
                             " >b.out 2>b.err; echo $? >b.status; } & wait; }";
    for (int round = 0; round < 6; ++round) {
        ASSERT_EQ(run_shell(both), 0);
        EXPECT_EQ(read_file(dir.file("a.status")), "0\n") << read_file(dir.file("a.err"));
        EXPECT_EQ(read_file(dir.file("b.status")), "0\n") << read_file(dir.file("b.err"));
        const std::string published = read_file(dir.file("same.html"));
        EXPECT_TRUE(published == speed || published == door) << "round " << round << ": a mix of both runs";
    }
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

TEST_F(HostileUseTest, ReadOnlyReportOfAnotherUserIsNotReplaced) {
    if (!can_switch_user()) GTEST_SKIP() << "needs root to run the program as a second user";
    fs::permissions(dir.path(), fs::perms::all);  // the folder is open to the running user
    const std::string report = dir.write("report.html", "old");
    fs::permissions(report, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Result result = run_executable_in(report_to("report.html"), dir, true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "错误：[Errno 13] Permission denied: 'report.html'\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(read_file(report), "old");
    EXPECT_EQ(owner_of(report), 0u);
    EXPECT_EQ(fs::status(report).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(HostileUseTest, WritableReportInAReadOnlyFolderIsUpdatedInPlace) {
    if (!can_switch_user()) GTEST_SKIP() << "needs root to run the program as a second user";
    const std::string report = dir.write("report.html", "old");
    ASSERT_EQ(::chown(report.c_str(), kOtherUser, kOtherUser), 0);  // the folder stays root's, 0755
    const Result result = run_executable_in(report_to("report.html"), dir, true);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "已生成交互报告：report.html\n");
    EXPECT_TRUE(is_whole_report(read_file(report)));
    EXPECT_EQ(owner_of(report), static_cast<unsigned>(kOtherUser));
}

TEST_F(HostileUseTest, OutputThatIsALinkUpdatesTheFileItNames) {
    fs::create_directory(dir.file("archive"));
    const std::string real = dir.write("archive/real.html", "old");
    fs::create_symlink("archive/real.html", dir.file("latest.html"));
    const Result result = run_executable_in(report_to("latest.html"), dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("latest.html")));
    EXPECT_TRUE(is_whole_report(read_file(real)));
}

TEST_F(HostileUseTest, OutputNamesUpToTheFileSystemLimitWork) {
    for (const std::size_t length : {248u, 255u}) {
        const std::string name = std::string(length - 5, 'n') + ".html";
        const Result result = run_executable_in(report_to(name), dir);
        EXPECT_EQ(result.status, 0) << length << ": " << result.err;
        EXPECT_TRUE(is_whole_report(read_file(dir.file(name))));
    }
}

TEST_F(HostileUseTest, LostStandardOutputFailsTheRun) {
    for (const auto& arguments :
         {std::vector<std::string>{"--log", "drive.asc", "--definition", "signals.dbc", "--list-signals"},
          report_to("report.html")}) {
        const Result result = run_executable_in(arguments, dir, false, "/dev/full");
        EXPECT_EQ(result.status, 1) << arguments.back();
        EXPECT_EQ(result.err, "错误：[Errno 28] No space left on device: '<stdout>'\n") << arguments.back();
    }
}

TEST_F(HostileUseTest, LogsThatAreStreamsAreRead) {
    ASSERT_EQ(::mkfifo(dir.file("live.asc").c_str(), 0644), 0);
    const std::string feed = "cd " + shell_quoted(dir.path()) + " && { timeout 60 sh -c 'cat drive.asc >live.asc' & } && timeout 60 " +
                             executable_command(report_to("live.html", "Door", "live.asc")) + " >live.out 2>live.err";
    EXPECT_EQ(run_shell(feed), 0) << read_file(dir.file("live.err"));
    EXPECT_TRUE(is_whole_report(read_file(dir.file("live.html"))));

    fs::create_symlink("/dev/null", dir.file("empty.asc"));
    const Result result = run_executable_in(report_to("empty.html", "Door", "empty.asc"), dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "错误：指定时间范围内没有匹配报文或信号样本\n");
}

}  // namespace
}  // namespace tolvane::cli::test
#endif
