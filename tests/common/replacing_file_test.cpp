#include "common/replacing_file.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// A directory iterator gives no fixed order, so the names are sorted before tests compare them
// with a list.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

[[maybe_unused]] std::vector<std::string> temporaries_in(const std::string& folder) {  // POSIX cases only
    std::vector<std::string> found;
    // Goes by the writer's own prefix, so that other files, such as notes.tmp in the last test,
    // are not counted.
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
    // Counted while `file` still exists: after commit the temporary is already gone, without
    // waiting for the destructor.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ReplacingFile, MissingFolderNamesTheTarget) {
    try {
        // The constructor itself fails, before any text is written, and the message has to name
        // the path the caller gave, not that of a temporary file.
        ReplacingFile file("/nonexistent-folder/report.html");
        FAIL();
    } catch (const FileNotFoundError& e) {
        EXPECT_NE(std::string(e.what()).find("'/nonexistent-folder/report.html'"), std::string::npos) << e.what();
    }
}

TEST(ReplacingFile, TwoWritersOfOneTargetEachPublishExactlyTheirOwnText) {
    test::TempDir dir;
    const std::string target = dir.file("same.html");
    // The two writers take turns on purpose: if they shared one temporary file, their texts would
    // mix. The target follows whichever commits last.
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
    // Names that a predictable scheme might choose for its temporary file. Each link leads to the
    // victim, so opening one of them for writing would destroy "precious".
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
    // 255 bytes is the usual limit for one name. Near it, a temporary name made by adding to the
    // target's name would be too long. The 5 taken off below is the length of ".html".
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
    // A relative link is resolved from the folder that holds it, here links/, not from the working
    // directory.
    fs::create_symlink("../reports/real.html", dir.file("links/first.html"));
    fs::create_symlink("first.html", dir.file("links/second.html"));  // a chain of two
    fs::create_symlink("../reports/new.html", dir.file("links/dangling.html"));

    ReplacingFile file(dir.file("links/second.html"));
    file.write("new");
    // A rename works only within one file system, and a link may lead to another one. The
    // temporary therefore has to be made next to the file at the end of the chain.
    EXPECT_EQ(temporaries_in(dir.file("reports")).size(), 1u) << "made in the target's folder";
    EXPECT_TRUE(temporaries_in(dir.file("links")).empty());
    file.commit();
    EXPECT_TRUE(fs::is_symlink(dir.file("links/second.html")));
    EXPECT_TRUE(fs::is_symlink(dir.file("links/first.html")));
    EXPECT_EQ(read_file(real), "new");

    // The link leads to a file that does not exist yet: commit creates that file and leaves the
    // link alone.
    ReplacingFile created(dir.file("links/dangling.html"));
    created.write("created");
    created.commit();
    EXPECT_TRUE(fs::is_symlink(dir.file("links/dangling.html")));
    EXPECT_EQ(read_file(dir.file("reports/new.html")), "created");
    EXPECT_EQ(names_in(dir.file("reports")), (std::vector<std::string>{"new.html", "real.html"}));
}

// The umask narrows new files only: a replaced file keeps its bits, wider ones included.
TEST(ReplacingFile, ReplacementKeepsTheTargetsPermissions) {
    test::TempDir dir;
    // Fixes the umask so the expected bits do not depend on the environment. With 022, a new file
    // asked for with 0666 gets 0644, so the 0666 and 0775 below survive only if the writer sets
    // the old bits itself.
    const mode_t previous = ::umask(022);
    for (const fs::perms perms : {fs::perms(0600), fs::perms(0666), fs::perms(0775), fs::perms(0444 | 0200)}) {
        const std::string target = dir.write("kept.html", "old");
        fs::permissions(target, perms);
        ReplacingFile file(target);
        file.write("new");
        file.commit();
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, perms);
    }
    // Nothing is written before the commit: an empty file is still published, with the permissions
    // of a new one.
    ReplacingFile created(dir.file("new.html"));
    created.commit();
    EXPECT_EQ(fs::status(dir.file("new.html")).permissions() & fs::perms::all, fs::perms(0644));
    ::umask(previous);
}

// The kernel follows a link in a sticky folder open to all only for the link's owner or the
// folder's owner; the writer, which follows the link itself, keeps to the same rule.
TEST(ReplacingFile, LinksInSharedFoldersAreFollowedOnlyAsTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    constexpr uid_t kOtherUser = 65534;
    test::TempDir dir;
    const std::string victim = dir.write("victim.txt", "precious");
    const std::string shared = dir.file("shared");
    fs::create_directory(shared);
    // The first case is the refused one, and each of the others changes a single fact of it: the
    // link's owner, the folder's owner, the sticky bit, or write access for others. Each change
    // alone is enough for the link to be followed.
    const struct {
        const char* name;
        fs::perms folder;
        uid_t folder_owner;
        uid_t link_owner;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky folder open to all", fs::perms(01777), 0, kOtherUser, false},
        {"the caller's link there", fs::perms(01777), 0, 0, true},
        {"the folder owner's link there", fs::perms(01777), kOtherUser, kOtherUser, true},
        {"another user's link in a folder without the sticky bit", fs::perms(0777), 0, kOtherUser, true},
        {"another user's link in a sticky folder closed to others", fs::perms(01775), 0, kOtherUser, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = shared + "/report.html";
        fs::remove(link);
        ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, 0), 0);
        fs::permissions(shared, c.folder);
        fs::create_symlink(victim, link);
        // lchown changes the link itself; chown would follow it and give away the victim instead.
        ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
        try {
            ReplacingFile file(link);
            file.write("report");
            file.commit();
            EXPECT_TRUE(c.followed);
            EXPECT_EQ(read_file(victim), "report");
        } catch (const IoError& error) {
            EXPECT_FALSE(c.followed);
            // The message names the link the caller passed, not the file behind it.
            EXPECT_EQ(std::string(error.what()), "[Errno 13] Permission denied: '" + link + "'");
            EXPECT_EQ(read_file(victim), "precious");
        }
        // Rounds that follow the link overwrite the victim, so its text is put back for the next
        // one.
        dir.write("victim.txt", "precious");
    }
}

TEST(ReplacingFile, OddTargetsAreWrittenInPlaceOrRefused) {
    test::TempDir dir;
    // A rename onto the resolved path would put an ordinary file in place of the device, so the
    // text has to go into the device directly.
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
    // With `second_user_temporary`, the writer runs as a second user whose system
    // temporary folder that is.
    explicit StoppedWriter(const std::string& target, const std::string& second_user_temporary = "") {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            if (!second_user_temporary.empty()) {
                ::setenv("TMPDIR", second_user_temporary.c_str(), 1);
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(6);
            }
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
#ifdef __SANITIZE_THREAD__
    // The thread sanitizer keeps its own handler for every signal and defers the one the
    // cleanup raises again with the default action; the writer then waits for good.
    GTEST_SKIP() << "a signal raised again from its handler does not end a process under the thread sanitizer";
#endif
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        test::TempDir dir;
        const std::string target = dir.write("report.html", "old");
        StoppedWriter writer(target);
        EXPECT_EQ(temporaries_in(dir.path()).size(), 1u);
        EXPECT_EQ(writer.end(signal_number), signal_number) << "the signal still ends the process";
        // `end` has waited for the child, so its cleanup is over when the folder is listed.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"report.html"}) << signal_number;
        EXPECT_EQ(read_file(target), "old");
    }
}

// The child's status: 0 when `body` raised IoError with `expected` in its message.
int expect_io_error_in_child(const std::function<void()>& body, const std::string& expected) {
    try {
        body();
    } catch (const IoError& error) {
        // The other statuses tell the failures apart: 3 is an IoError with another message, 4
        // another exception, 5 no exception at all. The test with a second user adds 6 and 7.
        return std::string(error.what()).find(expected) != std::string::npos ? 0 : 3;
    } catch (...) {
        return 4;
    }
    return 5;
}

int wait_for(pid_t child) {
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal gives -1, which no exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The text is flushed, and the flush checked, before the rename: a full disk (here a file
// size limit of 4 bytes, as a quota gives) fails the commit and keeps the old file.
TEST(ReplacingFile, FailingLastFlushKeepsTheOldFile) {
    test::TempDir dir;
    const std::string target = dir.write("report.html", "the old report");
    // The size limit applies to a whole process and a lowered hard limit cannot simply be raised
    // again, so it is set in a child. The child leaves by _exit, which skips exit handlers and the
    // output buffers copied from the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        // By default this signal ends the process at the limit. Ignored, it lets the write fail
        // with an error that the writer can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4, 4};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(expect_io_error_in_child(
            [&] {
                ReplacingFile file(target);
                file.write(std::string(100, 'n'));  // buffered: only the last flush meets the limit
                file.commit();
            },
            "File too large"));
    }
    EXPECT_EQ(wait_for(child), 0);
    EXPECT_EQ(read_file(target), "the old report");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"report.html"});
}

// A read-only file of another user that appears at the target while the text is written is
// not replaced, though the folder would allow the rename.
TEST(ReplacingFile, ReadOnlyFileOfAnotherUserAppearingMeanwhileIsKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to write as a second user";
    test::TempDir dir;
    // With the folder open to all and no sticky bit, the second user may create and rename files
    // in it. The refusal can then come only from the writer's own look at the target.
    fs::permissions(dir.path(), fs::perms::all);
    const std::string target = dir.file("report.html");
    // The pipes fix the order: the child opens its writer and reports on `written`, the parent
    // puts its file at the target and answers on `appeared`, and only then does the child commit.
    int written[2], appeared[2];
    ASSERT_EQ(::pipe(written), 0);
    ASSERT_EQ(::pipe(appeared), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first: once the user is no longer root, the process may not
        // change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(6);
        ::_exit(expect_io_error_in_child(
            [&] {
                ReplacingFile file(target);
                file.write("the second user's report");
                char byte = 'w';
                if (::write(written[1], &byte, 1) != 1 || ::read(appeared[0], &byte, 1) != 1) ::_exit(7);
                file.commit();
            },
            "Permission denied"));
    }
    char byte = 0;
    ASSERT_EQ(::read(written[0], &byte, 1), 1);
    dir.write("report.html", "root's own");
    fs::permissions(target, fs::perms(0444));
    ASSERT_EQ(::write(appeared[1], &byte, 1), 1);
    EXPECT_EQ(wait_for(child), 0);
    EXPECT_EQ(read_file(target), "root's own");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"report.html"});
    for (const int end : {written[0], written[1], appeared[0], appeared[1]}) ::close(end);
}

constexpr uid_t kSecondUser = 65534;

// Runs `body` in a child process as kSecondUser, with TMPDIR at `temporary_folder`, and
// gives the child's exit status (`body`'s result).
int as_second_user(const std::string& temporary_folder, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("TMPDIR", temporary_folder.c_str(), 1);
        if (::setgid(kSecondUser) != 0 || ::setuid(kSecondUser) != 0) ::_exit(6);
        int status = 9;
        try {
            status = body();
        } catch (...) {
            status = 8;
        }
        ::_exit(status);
    }
    return wait_for(child);
}

// A folder of root's that the second user may not add to, holding that user's writable
// report, and a system temporary folder of the second user's own.
struct ClosedFolder {
    test::TempDir dir;
    test::TempDir system_temporary;
    std::string target;
    ClosedFolder() : target(dir.write("report.html", "the old report")) {
        EXPECT_EQ(::chown(target.c_str(), kSecondUser, kSecondUser), 0);
        EXPECT_EQ(::chown(system_temporary.path().c_str(), kSecondUser, kSecondUser), 0);
    }
};

// Where the folder takes no new file the text is made in the system's temporary folder
// and copied over the target only on commit: abandoning, a full disk or a signal before
// that keep the old bytes and leave nothing behind.
TEST(ReplacingFile, TargetInAClosedFolderChangesOnlyOnCommit) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to write as a second user";
    ClosedFolder closed;
    const std::string& target = closed.target;
    EXPECT_EQ(as_second_user(closed.system_temporary.path(),
                             [&] {
                                 {
                                     ReplacingFile file(target);
                                     file.write(std::string(100'000, 'h'));
                                     std::fflush(file.handle());
                                     if (read_file(target) != "the old report") return 1;
                                 }
                                 return read_file(target) == "the old report" ? 0 : 2;
                             }),
              0);
    EXPECT_TRUE(names_in(closed.system_temporary.path()).empty());

    EXPECT_EQ(as_second_user(closed.system_temporary.path(),
                             [&] {
                                 std::signal(SIGXFSZ, SIG_IGN);
                                 const rlimit limit{4096, 4096};
                                 ::setrlimit(RLIMIT_FSIZE, &limit);
                                 return expect_io_error_in_child(
                                     [&] {
                                         ReplacingFile file(target);
                                         file.write(std::string(10'000, 'n'));
                                         file.commit();
                                     },
                                     "File too large");
                             }),
              0);
    EXPECT_EQ(read_file(target), "the old report") << "a full disk";
    EXPECT_TRUE(names_in(closed.system_temporary.path()).empty());

    EXPECT_EQ(as_second_user(closed.system_temporary.path(),
                             [&] {
                                 ReplacingFile file(target);
                                 file.write("new");
                                 file.commit();
                                 return 0;
                             }),
              0);
    EXPECT_EQ(read_file(target), "new") << "cut to the new length";
    EXPECT_EQ(names_in(closed.dir.path()), std::vector<std::string>{"report.html"});
    EXPECT_TRUE(names_in(closed.system_temporary.path()).empty());
}

// With no temporary file possible anywhere, the target is written in place, under its lock.
TEST(ReplacingFile, WithoutAnyTemporaryFolderTheTargetIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to write as a second user";
    ClosedFolder closed;
    test::TempDir closed_temporary;  // root's, 0755: closed to the second user too
    EXPECT_EQ(as_second_user(closed_temporary.path(),
                             [&] {
                                 ReplacingFile file(closed.target);
                                 file.write("new");
                                 file.commit();
                                 return 0;
                             }),
              0);
    EXPECT_EQ(read_file(closed.target), "new");
    EXPECT_TRUE(names_in(closed_temporary.path()).empty());
}

// Two writers in place never mix: each text is whole in its temporary file until its commit.
TEST(ReplacingFile, TwoWritersOfATargetInAClosedFolderEachPublishTheirOwnText) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to write as a second user";
    ClosedFolder closed;
    const std::string& target = closed.target;
    const std::string first_text(300'000, 'a');
    const std::string second_text(200'000, 'b');
    EXPECT_EQ(as_second_user(closed.system_temporary.path(),
                             [&] {
                                 ReplacingFile first(target);
                                 first.write(first_text);
                                 ReplacingFile second(target);
                                 second.write(second_text);
                                 if (read_file(target) != "the old report") return 1;
                                 first.commit();
                                 if (read_file(target) != first_text) return 2;
                                 second.commit();
                                 return read_file(target) == second_text ? 0 : 3;
                             }),
              0);
}

// The text is copied in under an exclusive lock on the target: a writer that holds it
// (another run copying in place) is waited for, never written over halfway.
TEST(ReplacingFile, CopyIntoATargetWaitsForItsLock) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to write as a second user";
    ClosedFolder closed;
    const std::string& target = closed.target;
    int locked[2];
    ASSERT_EQ(::pipe(locked), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        FileHandle file(platform::open_locked_for_writing(target));
        if (!file) ::_exit(1);
        (void)!::write(locked[1], "l", 1);
        ::usleep(300'000);  // the other writer meanwhile reaches the lock
        const std::string text = "the holder's text, written while it held the lock";
        std::fwrite(text.data(), 1, text.size(), file.get());
        ::_exit(platform::set_file_length(file.get(), text.size()) == 0 ? 0 : 2);
    }
    char byte = 0;
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    EXPECT_EQ(as_second_user(closed.system_temporary.path(),
                             [&] {
                                 ReplacingFile file(target);
                                 file.write("the last writer's text");
                                 file.commit();
                                 return 0;
                             }),
              0);
    EXPECT_EQ(wait_for(holder), 0);
    EXPECT_EQ(read_file(target), "the last writer's text");
    ::close(locked[0]);
    ::close(locked[1]);
}

TEST(ReplacingFile, InterruptedWriterInAClosedFolderKeepsTheOldBytes) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "a signal raised again from its handler does not end a process under the thread sanitizer";
#endif
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to write as a second user";
    for (const int signal_number : {SIGINT, SIGTERM}) {
        ClosedFolder closed;
        StoppedWriter writer(closed.target, closed.system_temporary.path());
        EXPECT_EQ(temporaries_in(closed.system_temporary.path()).size(), 1u);
        EXPECT_EQ(writer.end(signal_number), signal_number);
        EXPECT_EQ(read_file(closed.target), "the old report") << signal_number;
        EXPECT_TRUE(names_in(closed.system_temporary.path()).empty()) << signal_number;
    }
}

// In a sticky folder open to all, the kernel lets nobody create over what belongs to a third
// user (fs.protected_regular, fs.protected_fifos); the writer keeps that rule whatever the
// system's settings, so a planted file or FIFO never receives the text.
TEST(ReplacingFile, FilesOfAThirdUserInASharedFolderAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    test::TempDir dir;
    const std::string shared = dir.file("shared");
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    ASSERT_EQ(::chown(shared.c_str(), kSecondUser - 1, kSecondUser - 1), 0);  // neither root's nor the file's
    const std::string file = dir.write("shared/planted.html", "planted");
    fs::permissions(file, fs::perms(0666));
    const std::string fifo = shared + "/fifo.html";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // so that a writer would not wait
    ASSERT_GE(reader, 0);
    for (const std::string& path : {file, fifo}) {
        ASSERT_EQ(::chown(path.c_str(), kSecondUser, kSecondUser), 0);
        try {
            ReplacingFile output(path);
            output.write("the report");
            output.commit();
            ADD_FAILURE() << path << " was written";
        } catch (const IoError& error) {
            EXPECT_EQ(std::string(error.what()), "[Errno 13] Permission denied: '" + path + "'");
        }
    }
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the FIFO received the text";
    ::close(reader);
    EXPECT_EQ(read_file(file), "planted");

    // The folder owner's file there is updated, as the kernel would allow.
    ASSERT_EQ(::chown(file.c_str(), kSecondUser - 1, kSecondUser - 1), 0);
    ReplacingFile output(file);
    output.write("the report");
    output.commit();
    EXPECT_EQ(read_file(file), "the report");
}

TEST(ReplacingFile, NextWriterRemovesTheTemporaryOfAKilledOneButNotOfALiveOne) {
    test::TempDir dir;
    const std::string target = dir.write("report.html", "old");
    StoppedWriter killed(target);
    // SIGKILL cannot be caught, so no cleanup runs and the temporary file stays behind.
    killed.end(SIGKILL);
    const std::vector<std::string> stale = temporaries_in(dir.path());
    ASSERT_EQ(stale.size(), 1u);
    const std::string unrelated = dir.write("notes.tmp", "keep");

    StoppedWriter live(target);
    const std::vector<std::string> with_live = temporaries_in(dir.path());
    EXPECT_EQ(with_live.size(), 1u) << "the live writer removed the stale file";
    // One file before and one after would also fit a stale file that was never removed; the
    // different name shows that this one belongs to the live writer.
    EXPECT_NE(with_live, stale);

    ReplacingFile file(target);
    EXPECT_EQ(temporaries_in(dir.path()).size(), 2u) << "the live writer's file stays";
    file.write("new");
    file.commit();
    // After the commit only the live writer's file is left, under the same name as before.
    EXPECT_EQ(temporaries_in(dir.path()), with_live);
    EXPECT_EQ(read_file(unrelated), "keep");
    EXPECT_EQ(read_file(target), "new");
}
#endif

}  // namespace
}  // namespace tolvane
