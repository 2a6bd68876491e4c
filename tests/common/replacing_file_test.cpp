#include "common/replacing_file.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> temporaries_in(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : names_in(folder))
        if (name.starts_with(ReplacingFile::kTemporaryPrefix)) found.push_back(name);
    return found;
}

TEST(ReplacingFile, TargetChangesOnlyOnCommit) {
    test::TempDir dir;
    const std::string target = dir.write("report.html", "old");
    {
        ReplacingFile file(target);
        file.write("half of a new ");
        EXPECT_EQ(read_file(target), "old");
    }  // abandoned, as when writing fails
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    ReplacingFile file(target);
    file.write("new");
    file.commit();
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ReplacingFile, MissingFolderNamesTheTarget) {
    try {
        ReplacingFile file("/nonexistent-folder/report.html");
        FAIL();
    } catch (const FileNotFoundError& e) {
        EXPECT_NE(std::string(e.what()).find("'/nonexistent-folder/report.html'"), std::string::npos) << e.what();
    }
}

TEST(ReplacingFile, TwoWritersOfOneTargetEachPublishExactlyTheirOwnText) {
    test::TempDir dir;
    const std::string target = dir.file("same.html");
    ReplacingFile first(target);
    first.write("first-1 ");
    ReplacingFile second(target);
    second.write("second-1 ");
    first.write("first-2");
    first.commit();
    EXPECT_EQ(read_file(target), "first-1 first-2");
    second.write("second-2");
    second.commit();
    EXPECT_EQ(read_file(target), "second-1 second-2");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"same.html"});
}

#ifndef _WIN32  // links, file modes, devices and name lengths as POSIX systems have them
TEST(ReplacingFile, LinksPlantedAtLikelyNamesAreNeverWrittenThrough) {
    test::TempDir dir;
    const std::string victim = dir.write("victim.txt", "precious");
    const std::string target = dir.file("shared.html");
    for (const char* name : {"shared.html.partial", "shared.html.tmp", ".shared.html", ".tolvane-.tmp"})
        fs::create_symlink(victim, dir.file(name));
    ReplacingFile file(target);
    file.write("report");
    file.commit();
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_EQ(read_file(target), "report");
    EXPECT_FALSE(fs::is_symlink(target));
}

TEST(ReplacingFile, TargetNamesUpToTheFileSystemLimitWork) {
    test::TempDir dir;
    for (const std::size_t length : {240u, 248u, 255u}) {
        const std::string target = dir.file(std::string(length - 5, 'r') + ".html");
        ReplacingFile file(target);
        file.write("long");
        file.commit();
        EXPECT_EQ(read_file(target), "long") << length;
    }
}

TEST(ReplacingFile, LinkAsTargetKeepsTheLinkAndReplacesTheFileItNames) {
    test::TempDir dir;
    fs::create_directory(dir.file("reports"));
    fs::create_directory(dir.file("links"));
    const std::string real = dir.write("reports/real.html", "old");
    fs::create_symlink("../reports/real.html", dir.file("links/first.html"));
    fs::create_symlink("first.html", dir.file("links/second.html"));  // a chain of two
    fs::create_symlink("../reports/new.html", dir.file("links/dangling.html"));

    ReplacingFile file(dir.file("links/second.html"));
    file.write("new");
    EXPECT_EQ(temporaries_in(dir.file("reports")).size(), 1u) << "made in the target's folder";
    EXPECT_TRUE(temporaries_in(dir.file("links")).empty());
    file.commit();
    EXPECT_TRUE(fs::is_symlink(dir.file("links/second.html")));
    EXPECT_TRUE(fs::is_symlink(dir.file("links/first.html")));
    EXPECT_EQ(read_file(real), "new");

    ReplacingFile created(dir.file("links/dangling.html"));
    created.write("created");
    created.commit();
    EXPECT_TRUE(fs::is_symlink(dir.file("links/dangling.html")));
    EXPECT_EQ(read_file(dir.file("reports/new.html")), "created");
    EXPECT_EQ(names_in(dir.file("reports")), (std::vector<std::string>{"new.html", "real.html"}));
}

TEST(ReplacingFile, ReplacementKeepsTheTargetsPermissions) {
    test::TempDir dir;
    const std::string target = dir.write("private.html", "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    ReplacingFile file(target);
    file.write("new");
    file.commit();
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ReplacingFile, OddTargetsAreWrittenInPlaceOrRefused) {
    test::TempDir dir;
    fs::create_symlink("/dev/null", dir.file("null.html"));
    ReplacingFile device(dir.file("null.html"));
    device.write("into the device");
    device.commit();
    EXPECT_TRUE(fs::is_symlink(dir.file("null.html")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    fs::create_directory(dir.file("folder.html"));
    EXPECT_THROW(ReplacingFile(dir.file("folder.html")), IoError);
}
#endif

TEST(ReplacingFile, FailedCommitLeavesNoTemporaryFile) {
    test::TempDir dir;
    const std::string target = dir.file("report.html");
    {
        ReplacingFile file(target);
        file.write("text");
        fs::create_directory(target);  // the rename can no longer succeed
        fs::create_directory(target + "/inside");
        EXPECT_THROW(file.commit(), IoError);
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"report.html"});
}

#ifndef _WIN32  // a writer killed by a signal
// A writer in a child process that stops after its first write and waits to be ended.
class StoppedWriter {
public:
    StoppedWriter(const std::string& target) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ReplacingFile file(target);
            file.write(std::string(100'000, 'x'));
            std::fflush(file.handle());
            (void)!::write(ready[1], "r", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
    }
    ~StoppedWriter() { end(SIGKILL); }

    // Sends `signal_number` and returns the signal that ended the child.
    int end(int signal_number) {
        if (pid_ <= 0) return 0;
        ::kill(pid_, signal_number);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

TEST(ReplacingFile, InterruptedWriterRemovesItsTemporaryFile) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        test::TempDir dir;
        const std::string target = dir.write("report.html", "old");
        StoppedWriter writer(target);
        EXPECT_EQ(temporaries_in(dir.path()).size(), 1u);
        EXPECT_EQ(writer.end(signal_number), signal_number) << "the signal still ends the process";
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"report.html"}) << signal_number;
        EXPECT_EQ(read_file(target), "old");
    }
}

TEST(ReplacingFile, NextWriterRemovesTheTemporaryOfAKilledOneButNotOfALiveOne) {
    test::TempDir dir;
    const std::string target = dir.write("report.html", "old");
    StoppedWriter killed(target);
    killed.end(SIGKILL);
    const std::vector<std::string> stale = temporaries_in(dir.path());
    ASSERT_EQ(stale.size(), 1u);
    const std::string unrelated = dir.write("notes.tmp", "keep");

    StoppedWriter live(target);
    const std::vector<std::string> with_live = temporaries_in(dir.path());
    EXPECT_EQ(with_live.size(), 1u) << "the live writer removed the stale file";
    EXPECT_NE(with_live, stale);

    ReplacingFile file(target);
    EXPECT_EQ(temporaries_in(dir.path()).size(), 2u) << "the live writer's file stays";
    file.write("new");
    file.commit();
    EXPECT_EQ(temporaries_in(dir.path()), with_live);
    EXPECT_EQ(read_file(unrelated), "keep");
    EXPECT_EQ(read_file(target), "new");
}
#endif

}  // namespace
}  // namespace tolvane
