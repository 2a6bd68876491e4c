#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/file_io.hpp"
#include "update/update_client.hpp"
#include "update_test_support.hpp"

namespace tolvane {
namespace {

using test::update_error_message;
namespace fs = std::filesystem;

// The record the stand-in installer writes, waited for (it runs on its own).
std::string wait_for_record(const std::string& path) {
    for (int i = 0; i < 400 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(path) ? read_file(path) : "no record";
}

class LaunchInstaller : public ::testing::Test {
protected:
    void SetUp() override { setenv("TOLVANE_STAND_IN_RECORD", record.c_str(), 1); }
    void TearDown() override { unsetenv("TOLVANE_STAND_IN_RECORD"); }

    test::TempDir folder;
    std::string record = folder.file("record.txt");
};

TEST_F(LaunchInstaller, StartsTheInstallerWithItsSwitchInItsOwnFolder) {
    // A folder name with a space and a quote, which a shell would split or choke on.
    const fs::path updates = fs::path(folder.path()) / "my \"updates\" $HOME";
    fs::create_directories(updates);
    const fs::path installer = updates / "Tolvane_CAN_Setup_1.4.0.exe";
    fs::copy_file(TOLVANE_STAND_IN_INSTALLER, installer);
    launch_installer(installer.string());
    EXPECT_EQ(wait_for_record(record), "arguments:1\n/CLOSEAPPLICATIONS\nfolder:" + updates.string() + "\n");
}

// The window keeps app.log open while it starts the installer; neither that nor any
// other file of the program's reaches the installer.
TEST_F(LaunchInstaller, HandsTheInstallerNoOpenFileOfOurs) {
    const std::string open_files = folder.file("open-files.txt");
    setenv("TOLVANE_STAND_IN_OPEN_FILES", open_files.c_str(), 1);
    const std::string log = folder.write("app.log", "");
    FileHandle appended = open_file(log, "ab");  // as the application log is opened
    const std::string raw = folder.write("raw.bin", "");
    const int plain_descriptor = ::open(raw.c_str(), O_RDONLY);  // opened without close-on-exec
    ASSERT_GE(plain_descriptor, 0);
    const std::string installer = folder.file("Tolvane_CAN_Setup_1.4.0.exe");
    fs::copy_file(TOLVANE_STAND_IN_INSTALLER, installer);
    launch_installer(installer);
    wait_for_record(record);
    ::close(plain_descriptor);
    unsetenv("TOLVANE_STAND_IN_OPEN_FILES");
    EXPECT_EQ(fs::exists(open_files) ? read_file(open_files) : "no list", "");
}

TEST_F(LaunchInstaller, RefusesAMissingInstaller) {
    fs::create_directories(folder.file("a folder.exe"));
    for (const std::string& path :
         {folder.file("Tolvane_CAN_Setup_9.9.9.exe"), folder.file("a folder.exe"), std::string()})
        EXPECT_EQ(update_error_message([&] { launch_installer(path); }), "安装包不存在") << path;
}

TEST_F(LaunchInstaller, ReportsAnInstallerThatCannotStart) {
    // Not executable, and executable but no program: neither is handed to a shell.
    const std::string plain = folder.write("plain.exe", "echo started > '" + record + "'\n");
    const std::string script = folder.write("script.exe", "echo started > '" + record + "'\n");
    chmod(script.c_str(), 0755);
    for (const std::string& path : {plain, script}) {
        try {
            launch_installer(path);
            FAIL() << "started " << path;
        } catch (const UpdateError& error) {
            test::expect_catalogue_says_message(error);
            EXPECT_STREQ(error.what(), "无法启动安装程序");
            EXPECT_THROW(std::rethrow_if_nested(error), IoError);
        }
    }
    EXPECT_FALSE(fs::exists(record));
}

}  // namespace
}  // namespace tolvane
