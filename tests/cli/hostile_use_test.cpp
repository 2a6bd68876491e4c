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

// Runs the built programs against awkward folders, links, owners and streams, and checks both the
// result and the files that must stay untouched. Most runs go through run_executable_in, which
// keeps the captured streams in a separate folder and can switch to kOtherUser; tests that cannot
// do without a second user are skipped unless root runs them. report_to builds the command line,
// and is_whole_report and owner_of judge what is left on disk. A report is whole when it starts
// with the doctype and has exactly one closing html tag, so a truncated or doubled file fails.
bool is_whole_report(const std::string& html) {
    const auto end = html.find("</html>");
    return html.starts_with("<!doctype html>") && end != std::string::npos &&
           html.find("</html>", end + 1) == std::string::npos;
}

// stat follows links, so this is the owner of the target. EXPECT is used because ASSERT cannot
// return from a function with a result; after a failed stat the zeroed struct yields 0.
unsigned owner_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_uid;
}

class HostileUseTest : public ProgramFolderTest {
protected:
    // The names are relative to the folder the run changes into. Several signals travel as one
    // argument joined by commas, such as Door,Temp.
    static std::vector<std::string> report_to(const std::string& output, const std::string& signals = "Speed",
                                              const std::string& log = "drive.asc") {
        return {"--log", log, "--definition", "signals.dbc", "--signals", signals, "--output", output};
    }
};

TEST_F(HostileUseTest, LinkPlantedInASharedFolderIsNotFollowed) {
    fs::create_directory(dir.file("shared"));
    // Mode 1777, as /tmp usually has: everyone may create entries, but removing or renaming one
    // takes its owner, the folder's owner or root.
    fs::permissions(dir.file("shared"), fs::perms::all | fs::perms::sticky_bit);
    const std::string victim = dir.write("victim.txt", "precious");
    // This is the output name with .partial added, a temporary name that could be guessed in
    // advance. Writing through the link would overwrite victim.txt.
    const std::string planted = dir.file("shared/shared.html.partial");
    if (can_switch_user()) {  // by another user, as in a real shared folder
        ASSERT_EQ(run_shell(as_other_user() + "ln -s " + shell_quoted(victim) + ' ' + shell_quoted(planted)), 0);
        EXPECT_EQ(owner_of(dir.file("shared")), 0u);
    } else {
        // Without root the link belongs to the caller, yet it still must not be followed.
        fs::create_symlink(victim, planted);
    }
    const Result result = run_executable_in(report_to("shared/shared.html"), dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(victim), "precious");
    // The report has to be a file of its own; the planted link renamed into place would also read
    // as a whole report.
    EXPECT_FALSE(fs::is_symlink(dir.file("shared/shared.html")));
    EXPECT_TRUE(is_whole_report(read_file(dir.file("shared/shared.html"))));
}

TEST_F(HostileUseTest, TwoRunsToOneOutputEachPublishOneWholeReport) {
    // Two separate runs supply the reference texts. They must differ, or the check below could not
    // tell the runs apart; it also relies on the text not depending on the output name.
    ASSERT_EQ(run_executable_in(report_to("speed.html", "Speed"), dir).status, 0);
    ASSERT_EQ(run_executable_in(report_to("door.html", "Door,Temp"), dir).status, 0);
    const std::string speed = read_file(dir.file("speed.html"));
    const std::string door = read_file(dir.file("door.html"));
    ASSERT_NE(speed, door);
    // Each group runs in the background and writes its own exit status to a file, because wait
    // without arguments returns 0 whatever the jobs returned. The status of the whole line
    // therefore says nothing about the two runs.
    const std::string both =
        "cd " + shell_quoted(dir.path()) + " && { { " + executable_command(report_to("same.html", "Speed")) +
        " >a.out 2>a.err; echo $? >a.status; } & { " + executable_command(report_to("same.html", "Door,Temp")) +
        " >b.out 2>b.err; echo $? >b.status; } & wait; }";
    // Repeating gives the runs several chances to overlap. From the second round on same.html
    // already exists, so replacing is covered as well as creating.
    for (int round = 0; round < 6; ++round) {
        ASSERT_EQ(run_shell(both), 0);
        EXPECT_EQ(read_file(dir.file("a.status")), "0\n") << read_file(dir.file("a.err"));
        EXPECT_EQ(read_file(dir.file("b.status")), "0\n") << read_file(dir.file("b.err"));
        const std::string published = read_file(dir.file("same.html"));
        EXPECT_TRUE(published == speed || published == door) << "round " << round << ": a mix of both runs";
    }
    // Catches temporary files left under a hidden name. directory_iterator leaves out the . and ..
    // entries, so they cannot trip the check.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

TEST_F(HostileUseTest, ReadOnlyReportOfAnotherUserIsNotReplaced) {
    if (!can_switch_user()) GTEST_SKIP() << "needs root to run the program as a second user";
    fs::permissions(dir.path(), fs::perms::all);  // the folder is open to the running user
    const std::string report = dir.write("report.html", "old");
    // Mode 0444 in a folder open to everyone: the user could rename a new file over the report, so
    // the refusal has to come from the report's own mode.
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
    // kOtherUser may now write the file but cannot create or rename entries in the folder, so a
    // temporary file followed by a rename is not possible and the content must go into the
    // existing file.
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
    // A relative link target is resolved from the link's own folder, so this leads to
    // archive/real.html below dir.
    fs::create_symlink("archive/real.html", dir.file("latest.html"));
    const Result result = run_executable_in(report_to("latest.html"), dir);
    EXPECT_EQ(result.status, 0) << result.err;
    // Renaming a new report over latest.html would turn the link into a plain file and leave
    // real.html with its old text.
    EXPECT_TRUE(fs::is_symlink(dir.file("latest.html")));
    EXPECT_TRUE(is_whole_report(read_file(real)));
}

TEST_F(HostileUseTest, OutputNamesUpToTheFileSystemLimitWork) {
    // 255 bytes is the usual limit for one name, so at that length nothing can be added for a
    // temporary file. At 248 the eight characters of .partial would already give 256.
    for (const std::size_t length : {248u, 255u}) {
        const std::string name = std::string(length - 5, 'n') + ".html";
        const Result result = run_executable_in(report_to(name), dir);
        EXPECT_EQ(result.status, 0) << length << ": " << result.err;
        EXPECT_TRUE(is_whole_report(read_file(dir.file(name))));
    }
}

TEST_F(HostileUseTest, LostStandardOutputFailsTheRun) {
    // One run only prints, the other writes a report and then prints its path; losing the printed
    // text must fail both.
    for (const auto& arguments :
         {std::vector<std::string>{"--log", "drive.asc", "--definition", "signals.dbc", "--list-signals"},
          report_to("report.html")}) {
        // /dev/full can be opened, but writes to it fail with ENOSPC, number 28 on Linux. With the
        // stream replaced, result.out stays empty.
        const Result result = run_executable_in(arguments, dir, false, "/dev/full");
        EXPECT_EQ(result.status, 1) << arguments.back();
        EXPECT_EQ(result.err, "错误：[Errno 28] No space left on device: '<stdout>'\n") << arguments.back();
    }
}

// Both programs with `arguments`, standard output into /dev/full: what they print is lost.
TEST_F(HostileUseTest, LostStandardOutputFailsHelpAndConversion) {
    const std::string convert = shell_quoted(TOLVANE_CONVERT_EXECUTABLE);
    const std::string cli = shell_quoted(TOLVANE_CLI_EXECUTABLE);
    // These are complete shell commands because run_executable_in can only start tolvane-can-cli,
    // and the converter is needed here too.
    const std::pair<std::string, std::string> runs[] = {
        {"cli --help", cli + " --help"},
        {"convert --help", convert + " --help"},
        {"conversion", convert + " drive.asc drive.blf"},
    };
    for (const auto& [name, command] : runs) {
        SCOPED_TRACE(name);
        // The redirection empties lost.err at the start of each round, so the text compared below
        // belongs to this run alone.
        const int status = run_shell("cd " + shell_quoted(dir.path()) + " && " + command + " >/dev/full 2>lost.err");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(read_file(dir.file("lost.err")), "错误：[Errno 28] No space left on device: '<stdout>'\n");
    }
}

// An output that is one of the inputs, under another name, would replace it.
TEST_F(HostileUseTest, OutputThatIsAnInputIsRefused) {
    // The two aliases need different detection: a symbolic link resolves to the log's path, while
    // a hard link is a second name for the same inode, which comparing resolved paths would miss.
    fs::create_symlink("drive.asc", dir.file("log-link.html"));
    fs::create_hard_link(dir.file("signals.dbc"), dir.file("definition-link.html"));
    for (const std::string output : {"log-link.html", "definition-link.html"}) {
        SCOPED_TRACE(output);
        const Result result = run_executable_in(report_to(output), dir);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "错误：输出文件不能是输入文件：" + output + "\n");
        EXPECT_EQ(read_file(dir.file("drive.asc")), kAsc);
        EXPECT_EQ(read_file(dir.file("signals.dbc")), kDbc);
    }
    // The .blf ending makes the formats look different, so the converter cannot refuse this for
    // equal formats and has to notice that both names lead to one file.
    fs::create_symlink("drive.asc", dir.file("same.blf"));
    const Result result = run_executable({"drive.asc", "same.blf"}, dir, TOLVANE_CONVERT_EXECUTABLE);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "错误：输出文件不能是输入文件：same.blf\n");
    EXPECT_EQ(read_file(dir.file("drive.asc")), kAsc);
}

// In a sticky folder open to everybody the kernel follows a link only for its owner or the
// folder's; the program, which follows output links itself, must not do more.
TEST_F(HostileUseTest, LinkOfAnotherUserAtTheOutputNameIsRefused) {
    if (!can_switch_user()) GTEST_SKIP() << "needs root to plant a link as a second user";
    fs::create_directory(dir.file("shared"));
    fs::permissions(dir.file("shared"), fs::perms::all | fs::perms::sticky_bit);
    const std::string victim = dir.write("bashrc", "precious");
    // The link is made as kOtherUser, who owns neither the folder nor the target. An ASSERT in a
    // lambda leaves only the lambda, so a failed plant is recorded while the test goes on.
    const auto plant = [&](const std::string& name) {
        ASSERT_EQ(run_shell(as_other_user() + "ln -s " + shell_quoted(victim) + ' ' +
                            shell_quoted(dir.file("shared/" + name))),
                  0);
    };
    // One link for each way an output name arises: --output, the default name, and the converter's
    // OUTPUT.
    plant("shared.html");
    plant("can_signals.html");
    plant("shared.blf");
    const std::string denied = "错误：[Errno 13] Permission denied: ";
    // The program runs as root here, for whom the target's mode is no obstacle, so the refusal
    // depends on who owns the link.
    Result result = run_executable_in(report_to("shared/shared.html"), dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, denied + "'shared/shared.html'\n");
    // The default name lands in the working folder, so this run starts inside shared and reaches
    // its inputs through the parent. Its error text goes to a separate folder.
    tolvane::test::TempDir shared_run;
    result.status = run_shell(
        "cd " + shell_quoted(dir.file("shared")) + " && " +
        executable_command({"--log", "../drive.asc", "--definition", "../signals.dbc", "--signals", "Speed"}) +
        " >/dev/null 2>" + shell_quoted(shared_run.file("err")));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(shared_run.file("err")), denied + "'can_signals.html'\n");
    result = run_executable({"drive.asc", "shared/shared.blf"}, dir, TOLVANE_CONVERT_EXECUTABLE);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, denied + "'shared/shared.blf'\n");
    EXPECT_EQ(read_file(victim), "precious");

    // A link of the caller's own is followed there as anywhere.
    const std::string own = dir.write("own.html", "old");
    // Root creates this link and also owns the folder, so caller, link and folder all have the
    // same owner.
    fs::create_symlink(own, dir.file("shared/own.html"));
    result = run_executable_in(report_to("shared/own.html"), dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(is_whole_report(read_file(own)));
}

// A report of the running user's in a folder closed to new files: the run builds it in the
// system's temporary folder (TMPDIR, open here) and changes the report only once complete.
class InPlaceOutputTest : public HostileUseTest {
protected:
    tolvane::test::TempDir system_temporary;
    std::string report;
    void SetUp() override {
        HostileUseTest::SetUp();
        if (!can_switch_user()) GTEST_SKIP() << "needs root to run the program as a second user";
        fs::permissions(system_temporary.path(), fs::perms::all | fs::perms::sticky_bit);
        report = dir.write("report.html", "the old report");
        ASSERT_EQ(::chown(report.c_str(), kOtherUser, kOtherUser), 0);  // the folder stays root's, 0755
    }
    // The shell words that run `command` as the second user with that temporary folder.
    std::string as_user(const std::string& command) const {
        return "cd " + shell_quoted(dir.path()) + " && TMPDIR=" + shell_quoted(system_temporary.path()) + ' ' +
               as_other_user() + command;
    }
    std::string convert_command(const std::string& source, const std::string& output) const {
        return shell_quoted(TOLVANE_CONVERT_EXECUTABLE) + ' ' + shell_quoted(source) + ' ' + shell_quoted(output);
    }
    bool nothing_left() const { return fs::is_empty(system_temporary.path()); }
};

TEST_F(InPlaceOutputTest, FailedRunsKeepTheOldBytes) {
    // A full disk, as a file size limit gives it, while the report is written.
    const std::string full =
        as_user("sh -c " + shell_quoted("trap '' XFSZ; ulimit -f 64; exec " +
                                        executable_command(report_to("report.html")) + " >/dev/null 2>&1"));
    EXPECT_EQ(run_shell(full), 1);
    EXPECT_EQ(read_file(report), "the old report");
    EXPECT_TRUE(nothing_left());

    // A damaged line after many good ones while a conversion writes.
    std::string damaged = "base hex  timestamps absolute\n";
    for (int i = 0; i < 50'000; ++i) damaged += "   " + std::to_string(i) + ".000000 1  100  Rx   d 2 01 02\n";
    damaged += "   60000.000000 1  100  Rx   d 8 01 02 03 04 05 06\n";
    dir.write("damaged.asc", damaged);
    const std::string output = dir.write("out.blf", "the old log");
    ASSERT_EQ(::chown(output.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(run_shell(as_user(convert_command("damaged.asc", "out.blf") + " >/dev/null 2>&1")), 1);
    EXPECT_EQ(read_file(output), "the old log");
    EXPECT_TRUE(nothing_left());

    const Result result = run_executable_in(report_to("report.html"), dir, true);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(is_whole_report(read_file(report)));
}

// The final copy is made under a lock on the report: two runs take turns.
TEST_F(InPlaceOutputTest, TwoRunsEachPublishOneWholeOutput) {
    const std::string both =
        as_user("sh -c " +
                shell_quoted("{ " + executable_command(report_to("report.html", "Speed")) +
                             " >/dev/null 2>&1; echo $? >" + shell_quoted(system_temporary.file("a")) + "; } & { " +
                             executable_command(report_to("report.html", "Door,Temp")) + " >/dev/null 2>&1; echo $? >" +
                             shell_quoted(system_temporary.file("b")) + "; } & wait"));
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(run_shell(both), 0);
        EXPECT_EQ(read_file(system_temporary.file("a")), "0\n");
        EXPECT_EQ(read_file(system_temporary.file("b")), "0\n");
        fs::remove(system_temporary.file("a"));
        fs::remove(system_temporary.file("b"));
        EXPECT_TRUE(is_whole_report(read_file(report))) << "round " << round;
        EXPECT_TRUE(nothing_left());
    }
    EXPECT_EQ(owner_of(report), static_cast<unsigned>(kOtherUser));
}

// In a sticky folder open to all, a file planted by a third user (neither the running user
// nor the folder's owner) is refused, as the kernel refuses such a write from the shell.
TEST_F(HostileUseTest, ReportOfAThirdUserInASharedFolderIsRefused) {
    if (!can_switch_user()) GTEST_SKIP() << "needs root to run the program as a second user";
    fs::permissions(dir.path(), fs::perms::all);
    fs::create_directory(dir.file("shared"));
    fs::permissions(dir.file("shared"), fs::perms::all | fs::perms::sticky_bit);
    const std::string planted = dir.write("shared/report.html", "planted");
    fs::permissions(planted, fs::perms(0666));
    ASSERT_EQ(::chown(planted.c_str(), kOtherUser - 1, kOtherUser - 1), 0);
    const Result result = run_executable_in(report_to("shared/report.html"), dir, true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "错误：[Errno 13] Permission denied: 'shared/report.html'\n");
    EXPECT_EQ(read_file(planted), "planted");
}

// A sticky folder refuses to let one user rename over another's file; a report of the
// folder's owner that the user may write is then updated in place, keeping its owner and mode.
TEST_F(HostileUseTest, WritableReportOfAnotherUserInASharedFolderIsUpdated) {
    if (!can_switch_user()) GTEST_SKIP() << "needs root to run the program as a second user";
    fs::permissions(dir.path(), fs::perms::all);
    fs::create_directory(dir.file("shared"));
    fs::permissions(dir.file("shared"), fs::perms::all | fs::perms::sticky_bit);
    const std::string report = dir.write("shared/report.html", "old");
    // All permissions without the three execute bits make 0666: the file is root's, but everyone
    // may write it.
    fs::permissions(report, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    const Result result = run_executable_in(report_to("shared/report.html"), dir, true);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(is_whole_report(read_file(report)));
    // Owner 0 shows that the existing file was written into; a new file created by kOtherUser
    // would belong to that user.
    EXPECT_EQ(owner_of(report), 0u);
    EXPECT_EQ(fs::status(report).permissions() & fs::perms::all, fs::perms(0666));
    // The report must be the only entry left, so a temporary file from an attempted rename would
    // be caught here.
    for (const auto& entry : fs::directory_iterator(dir.file("shared")))
        EXPECT_EQ(entry.path().filename(), "report.html");
}

// The umask narrows new files, not the ones a run replaces.
TEST_F(HostileUseTest, ReplacedReportKeepsItsMode) {
    const std::string report = dir.write("report.html", "old");
    fs::permissions(report, fs::perms(0666));
    // Under umask 022 a new file requested as 0666 comes out as 0644, so the old mode has to be
    // carried over explicitly. The umask is set in the child shell and does not touch the test
    // process.
    const int status = run_shell("cd " + shell_quoted(dir.path()) + " && umask 022 && " +
                                 executable_command(report_to("report.html")) + " >/dev/null 2>&1");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(is_whole_report(read_file(report)));
    EXPECT_EQ(fs::status(report).permissions() & fs::perms::all, fs::perms(0666));
}

// /dev/stdout is a link to the process's own standard output; into a pipe, its target is
// no path ("pipe:[…]") and the link itself is written, as the shell's redirection would.
TEST_F(HostileUseTest, LinkToStandardOutputIntoAPipeIsWrittenThrough) {
    fs::create_symlink("/dev/stdout", dir.file("piped.html"));
    fs::create_symlink("/dev/stdout", dir.file("piped.asc"));
    const std::string cd = "cd " + shell_quoted(dir.path()) + " && ";
    EXPECT_EQ(run_shell(cd + executable_command(report_to("piped.html")) + " 2>cli.err | cat >report.out"), 0)
        << read_file(dir.file("cli.err"));
    const std::string report = read_file(dir.file("report.out"));
    EXPECT_TRUE(report.starts_with("<!doctype html>"));
    EXPECT_TRUE(report.ends_with("</html>\n已生成交互报告：piped.html\n")) << report.substr(report.size() - 80);

    const std::string convert = shell_quoted(TOLVANE_CONVERT_EXECUTABLE);
    ASSERT_EQ(run_shell(cd + convert + " drive.asc drive.blf >/dev/null"), 0);
    EXPECT_EQ(run_shell(cd + convert + " drive.blf piped.asc 2>convert.err | cat >log.out"), 0)
        << read_file(dir.file("convert.err"));
    const std::string log = read_file(dir.file("log.out"));
    EXPECT_TRUE(log.starts_with("date ")) << log;
    EXPECT_TRUE(log.ends_with("已转换 5 条 CAN 报文：piped.asc\n")) << log;
    EXPECT_TRUE(fs::is_symlink(dir.file("piped.asc")));
}

// A BLF log's header is completed at its end, which a stream cannot take: a FIFO is
// refused before it receives anything; an ASC log streams into one.
TEST_F(HostileUseTest, BlfIntoAFifoIsRefusedAndAscStreams) {
    ASSERT_EQ(::mkfifo(dir.file("live.blf").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(dir.file("live.asc").c_str(), 0644), 0);
    const std::string cd = "cd " + shell_quoted(dir.path()) + " && ";
    const std::string convert = shell_quoted(TOLVANE_CONVERT_EXECUTABLE);
    ASSERT_EQ(run_shell(cd + convert + " drive.asc drive.blf >/dev/null"), 0);
    EXPECT_EQ(run_shell(cd + "{ timeout 60 cat live.blf >blf.out & } && timeout 60 " + convert +
                        " drive.asc live.blf >/dev/null 2>blf.err; status=$?; wait; exit $status"),
              1);
    EXPECT_EQ(read_file(dir.file("blf.err")), "错误：[Errno 29] Illegal seek: 'live.blf'\n");
    EXPECT_EQ(read_file(dir.file("blf.out")), "");
    EXPECT_EQ(run_shell(cd + "{ timeout 60 cat live.asc >asc.out & } && timeout 60 " + convert +
                        " drive.blf live.asc >/dev/null 2>asc.err; status=$?; wait; exit $status"),
              0)
        << read_file(dir.file("asc.err"));
    EXPECT_TRUE(read_file(dir.file("asc.out")).starts_with("date "));
}

// A process limit of one (the program itself) leaves no thread to start: both programs
// then do all their work on the calling thread, with the results of every core.
TEST_F(HostileUseTest, NoThreadsToBeHadMeansTheCallingThreadAlone) {
    if (!can_switch_user()) GTEST_SKIP() << "needs root to run the program as a second user";
    fs::permissions(dir.path(), fs::perms::all);
    std::string asc = "date Wed Aug 23 10:23:45.123 am 2023\nbase hex  timestamps absolute\n";
    char line[96];
    for (int i = 0; i < 60'000; ++i) {  // past the size at which logs are read in parts
        std::snprintf(line, sizeof line, "%11.6f 1  100  Rx   d 8 %02X %02X 20 00 00 00 00 00\n", 0.001 * (i + 1),
                      i & 255, (i >> 8) & 255);
        asc += line;
    }
    dir.write("big.asc", asc);
    const std::string cd = "cd " + shell_quoted(dir.path()) + " && TOLVANE_CAN_THREADS=8 ";
    // The leak checker of a sanitizer build needs a thread of its own at exit.
    const std::string limited = "env ASAN_OPTIONS=detect_leaks=0 prlimit --nproc=1:1 ";
    const std::string convert = shell_quoted(TOLVANE_CONVERT_EXECUTABLE);
    const auto run = [&](const std::string& command) {
        return run_shell(cd + as_other_user() + command + " >/dev/null 2>>" + shell_quoted(dir.file("runs.err")));
    };
    EXPECT_EQ(run(limited + executable_command(report_to("one.html", "Speed,Temp", "big.asc"))), 0);
    EXPECT_EQ(run(executable_command(report_to("all.html", "Speed,Temp", "big.asc"))), 0);
    EXPECT_TRUE(is_whole_report(read_file(dir.file("one.html"))));
    EXPECT_EQ(read_file(dir.file("one.html")).size(), read_file(dir.file("all.html")).size());
    EXPECT_EQ(run(limited + convert + " big.asc one.blf"), 0);
    EXPECT_EQ(run(convert + " big.asc all.blf"), 0);
    EXPECT_EQ(read_file(dir.file("one.blf")), read_file(dir.file("all.blf")));
    EXPECT_EQ(run(limited + convert + " all.blf one.asc"), 0);
    EXPECT_EQ(run(convert + " all.blf all.asc"), 0);
    EXPECT_EQ(read_file(dir.file("one.asc")), read_file(dir.file("all.asc")));
    EXPECT_EQ(read_file(dir.file("runs.err")), "");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

TEST_F(HostileUseTest, LogsThatAreStreamsAreRead) {
    ASSERT_EQ(::mkfifo(dir.file("live.asc").c_str(), 0644), 0);
    // Opening a FIFO blocks until the other end is opened, so the writer goes to the background.
    // Its redirection sits inside sh -c so that timeout also covers the blocking open. The log is
    // written just once, so the program gets a single pass over it.
    const std::string feed = "cd " + shell_quoted(dir.path()) +
                             " && { timeout 60 sh -c 'cat drive.asc >live.asc' & } && timeout 60 " +
                             executable_command(report_to("live.html", "Door", "live.asc")) + " >live.out 2>live.err";
    // This is the status of the foreground program, or 124 if timeout had to stop it.
    EXPECT_EQ(run_shell(feed), 0) << read_file(dir.file("live.err"));
    EXPECT_TRUE(is_whole_report(read_file(dir.file("live.html"))));

    // /dev/null reports its end at once, so under an .asc name it acts as an empty log. The run
    // must end with the message about no matching samples, not with a read error.
    fs::create_symlink("/dev/null", dir.file("empty.asc"));
    const Result result = run_executable_in(report_to("empty.html", "Door", "empty.asc"), dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "错误：指定时间范围内没有匹配报文或信号样本\n");
}

}  // namespace
}  // namespace tolvane::cli::test
#endif
