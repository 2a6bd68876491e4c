// The start-up sequence of the desktop entry, with its two failure dialogs.
#include "app/window/desktop_entry.hpp"

#include <QTimer>

#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

class DesktopEntryTest : public testing::Test {
protected:
    int run(const std::string& data_directory) {
        qputenv("TOLVANE_CAN_DATA_DIR", QByteArray::fromStdString(data_directory));
        int argc = 1;
        char name[] = "tolvane-can";
        char* argv[] = {name, nullptr};
        return run_desktop(argc, argv, dialogs);
    }

    TempDir temp;
    ScriptedDialogs dialogs;
};

TEST_F(DesktopEntryTest, RunsTheWindowUntilItIsClosed) {
    QTimer::singleShot(300, [] {
        for (auto* window : QApplication::topLevelWidgets())
            if (window->isVisible()) window->close();
    });
    EXPECT_EQ(run(temp.file("data")), 0);
    EXPECT_TRUE(std::filesystem::is_directory(temp.file("data/logs")));
    EXPECT_TRUE(std::filesystem::exists(temp.file("data/logs/app.log")));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(DesktopEntryTest, ADataFolderThatCannotBeMadeEndsWithTheFirstDialog) {
    const std::string blocker = temp.write("blocker", "a file where a folder is needed");
    EXPECT_EQ(run(blocker + "/data"), 1);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "error");
    EXPECT_EQ(dialogs.calls[0].title, "Tolvane CAN 启动失败");
    EXPECT_TRUE(dialogs.calls[0].text.starts_with("无法创建应用数据目录：\n")) << dialogs.calls[0].text;
    EXPECT_GT(dialogs.calls[0].text.size(), std::string("无法创建应用数据目录：\n").size()) << "with the system's text";
}

TEST_F(DesktopEntryTest, AFailureAfterTheDataFolderEndsWithTheSecondDialog) {
#ifdef _WIN32
    // Under Wine the folder standing in for the log stays in use after the failed start, so the
    // scratch folder cannot be removed ("Sharing violation"); not yet traced to its holder.
    GTEST_SKIP() << "the failed start leaves the log folder in use under Wine";
#endif
    std::filesystem::create_directories(temp.file("data/logs/app.log"));  // a log that cannot be opened
    EXPECT_EQ(run(temp.file("data")), 1);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "error");
    EXPECT_EQ(dialogs.calls[0].title, "Tolvane CAN 启动失败");
    EXPECT_EQ(dialogs.calls[0].text, "请查看错误日志：" + temp.file("data/logs/app.log"));
}

}  // namespace
}  // namespace tolvane::app::test
