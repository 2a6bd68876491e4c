// The download's files on the real file system of each platform (Windows under Wine):
// made new or not at all, published as this very file, removed unless published, and
// one lock per updates folder.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "temp_dir.hpp"
#include "update/platform/download_files.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using platform::DownloadFile;
using platform::DownloadLock;

// Each test has a `folder` of its own, so names such as "a.part" cannot clash between tests.
class DownloadFiles : public ::testing::Test {
protected:
    // Goes through utf8_path because fs::path on Windows reads a narrow string in the native code
    // page, not as UTF-8.
    fs::path at(const char* name) const { return test::utf8_path(folder.file(name)); }
    // The message of the IoError that `action` raises, or "no IoError".
    template <typename Action>
    static std::string io_error(Action action) {
        try {
            action();
        } catch (const IoError& error) {
            return error.what();
        }
        return "no IoError";
    }

    test::TempDir folder;
};

TEST_F(DownloadFiles, PublishesTheWrittenFileOverAnEarlierOne) {
    write_file(folder.file("Setup.exe"), "old installer");
    {
        // The inner block destroys the object before the checks, which shows that its clean-up
        // leaves a published file in place.
        DownloadFile file(at("Setup.exe.1.part"));
        file.write("new ");
        file.write("installer");
        file.publish(at("Setup.exe"), folder.file("Setup.exe"));
    }
    EXPECT_EQ(read_file(folder.file("Setup.exe")), "new installer");
    EXPECT_FALSE(fs::exists(at("Setup.exe.1.part")));
#ifndef _WIN32
    // A published installer must be executable by its owner on POSIX systems.
    EXPECT_NE(fs::status(at("Setup.exe")).permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
}

TEST_F(DownloadFiles, RemovesAnUnpublishedFileAndNeverOpensAnExistingOne) {
    {
        // Never published, so the destructor has to remove it.
        DownloadFile abandoned(at("a.part"));
        abandoned.write("half");
    }
    EXPECT_FALSE(fs::exists(at("a.part")));

    write_file(folder.file("b.part"), "someone else's");
    fs::create_directory(at("c.part"));
    for (const char* name : {"b.part", "c.part"}) {
        // The constructor must throw for a file and for a folder alike, quoting the path. What it
        // did not make it must not remove either, hence the checks after the loop.
        const std::string message = io_error([&] { DownloadFile taken(at(name)); });
        EXPECT_NE(message.find("'" + folder.file(name) + "'"), std::string::npos) << message;
    }
    EXPECT_EQ(read_file(folder.file("b.part")), "someone else's");
    EXPECT_TRUE(fs::is_directory(at("c.part")));
}

TEST_F(DownloadFiles, RemovingAFileThatIsBeingWrittenTakesItAway) {
    {
        DownloadFile file(at("d.part"));
        file.write("partial");
        // The file is removed by name while `file` still has it open, and the destructor then has
        // to cope with its absence. The check waits for the end of the block, since on Windows a
        // deleted name can linger until the last handle closes.
        platform::remove_download_file(at("d.part"));  // as a cancel from the window does
    }
    EXPECT_FALSE(fs::exists(at("d.part")));
    fs::create_directory(at("e.part"));
    platform::remove_download_file(at("e.part"));  // folders are never ours
    EXPECT_TRUE(fs::is_directory(at("e.part")));
}

TEST_F(DownloadFiles, OneLockPerFolderUntilItIsReleased) {
    auto first = DownloadLock::try_acquire(test::utf8_path(folder.path()));
    ASSERT_NE(first, nullptr);
    // A null result means that the lock is taken; other obstacles raise an IoError. Both attempts
    // come from one process, so a kind of lock that only excludes other processes, such as POSIX
    // record locks, would fail here.
    EXPECT_EQ(DownloadLock::try_acquire(test::utf8_path(folder.path())), nullptr);
    first.reset();
    EXPECT_NE(DownloadLock::try_acquire(test::utf8_path(folder.path())), nullptr);
}

TEST_F(DownloadFiles, TheLockFileExistsOnlyWhileADownloadHoldsIt) {
    const fs::path here = test::utf8_path(folder.path());
    // kFileName is copied into a std::string to get the terminated text that at() needs; the
    // temporary lives until the call is over.
    const fs::path lock_file = at(std::string(DownloadLock::kFileName).c_str());
    EXPECT_FALSE(DownloadLock::held_elsewhere(here));
    // symlink_status looks at the entry itself, so even a link to nothing would count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock_file))) << "looking makes nothing";
    {
        const auto held = DownloadLock::try_acquire(here);
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(fs::exists(fs::symlink_status(lock_file)));
        // "Elsewhere" includes this very process: the answer is true although the test itself
        // holds the lock. It is asked twice to show that the first look did not release it.
        EXPECT_TRUE(DownloadLock::held_elsewhere(here));
        EXPECT_TRUE(DownloadLock::held_elsewhere(here)) << "looking takes nothing";
    }
    EXPECT_FALSE(DownloadLock::held_elsewhere(here));
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock_file))) << "released, it goes";
    // A folder that does not exist counts as not locked and raises nothing.
    EXPECT_FALSE(DownloadLock::held_elsewhere(test::utf8_path(folder.file("missing"))));
}

TEST_F(DownloadFiles, AStaleFolderAtTheLocksNameIsReplacedAndAFullOneRefused) {
    test::TempDir stale;
    const std::string lock_name = std::string(DownloadLock::kFileName);
    fs::create_directory(test::utf8_path(stale.file(lock_name)));
    {
        const auto lock = DownloadLock::try_acquire(test::utf8_path(stale.path()));
        ASSERT_NE(lock, nullptr) << "an empty folder holds nothing";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(test::utf8_path(stale.file(lock_name)))));
    }

    test::TempDir full;
    // With a file inside, the folder at the lock's name cannot be taken for a leftover: acquiring
    // raises an error naming it, and the content stays.
    fs::create_directory(test::utf8_path(full.file(lock_name)));
    write_file(full.file(lock_name + "/kept.txt"), "someone's");
    const std::string message = io_error([&] { DownloadLock::try_acquire(test::utf8_path(full.path())); });
    const std::string named = utf8_path_text(test::utf8_path(full.path()) / lock_name);
    EXPECT_NE(message.find("'" + named + "'"), std::string::npos) << message;
    EXPECT_EQ(read_file(full.file(lock_name + "/kept.txt")), "someone's");
}

TEST_F(DownloadFiles, ALinkToNothingAtTheLocksNameIsReplaced) {
    test::TempDir dangling;
    const fs::path lock_file = test::utf8_path(dangling.file(std::string(DownloadLock::kFileName)));
    std::error_code unsupported;
    // Windows may refuse links without a special right. The error_code overload reports that
    // instead of throwing, so the test can be skipped.
    fs::create_symlink(at("never-made"), lock_file, unsupported);
    if (unsupported) GTEST_SKIP() << "this system makes no links here: " << unsupported.message();
    {
        const auto lock = DownloadLock::try_acquire(test::utf8_path(dangling.path()));
        ASSERT_NE(lock, nullptr);
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(lock_file)));
    }
    // Creating the lock file through the link would have made this target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("never-made")))) << "nothing is made where it pointed";
}

#ifndef _WIN32  // links and FIFOs as POSIX systems have them
TEST_F(DownloadFiles, NeitherALinkNorAFifoIsFollowedOrWaitedFor) {
    const std::string victim = folder.write("victim.txt", "keep me");
    fs::create_symlink(victim, at("link.part"));
    fs::create_symlink(folder.file("nowhere"), at("dangling.part"));
    // Opening a FIFO normally blocks until the other end is opened, so a careless open would hang
    // the test, not fail it.
    ASSERT_EQ(mkfifo(folder.file("fifo.part").c_str(), 0600), 0);
    for (const char* name : {"link.part", "dangling.part", "fifo.part"})
        EXPECT_NE(io_error([&] { DownloadFile planted(at(name)); }), "no IoError") << name;
    EXPECT_EQ(read_file(victim), "keep me");
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("nowhere"))));

    // at the lock's name: a link to something and a FIFO are refused, naming the lock file
    const std::string lock_name = std::string(DownloadLock::kFileName);
    test::TempDir linked;
    // Unlike a link to nothing, which is replaced, a link to an existing file is refused.
    fs::create_symlink(victim, test::utf8_path(linked.file(lock_name)));
    test::TempDir piped;
    ASSERT_EQ(mkfifo(piped.file(lock_name).c_str(), 0600), 0);
    for (const test::TempDir* refused : {&linked, &piped}) {
        const std::string message = io_error([&] { DownloadLock::try_acquire(test::utf8_path(refused->path())); });
        EXPECT_NE(message.find("'" + refused->file(lock_name) + "'"), std::string::npos) << message;
        // Something stands at the lock's name, but no download holds it, so this must not report a
        // running one.
        EXPECT_FALSE(DownloadLock::held_elsewhere(test::utf8_path(refused->path())));
    }
    EXPECT_TRUE(fs::is_symlink(linked.file(lock_name)));
    EXPECT_EQ(read_file(victim), "keep me");
}

TEST_F(DownloadFiles, PublishingReplacesALinkAtTheDestinationNotWhatItNames) {
    const std::string victim = folder.write("victim.txt", "keep me");
    fs::create_symlink(victim, at("Setup.exe"));
    {
        DownloadFile file(at("Setup.exe.2.part"));
        file.write("installer");
        file.publish(at("Setup.exe"), folder.file("Setup.exe"));
    }
    // fs::status would follow a link and report a regular file as well; symlink_status proves that
    // the link itself was replaced.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at("Setup.exe"))));
    EXPECT_EQ(read_file(folder.file("Setup.exe")), "installer");
    EXPECT_EQ(read_file(victim), "keep me");
}
#endif

}  // namespace
}  // namespace tolvane
