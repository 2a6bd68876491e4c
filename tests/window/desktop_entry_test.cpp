// The start-up sequence of the desktop entry, with its two failure dialogs.
#include "app/window/desktop_entry.hpp"
#include "app/window/startup_steps.hpp"
#include "app/window/style_sheet.hpp"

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
    qApp->setStyleSheet({});  // as before any window
    EXPECT_EQ(run(blocker + "/data"), 1);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "error");
    EXPECT_EQ(dialogs.calls[0].title, "Tolvane CAN 启动失败");
    EXPECT_TRUE(dialogs.calls[0].text.starts_with("无法创建应用数据目录：\n")) << dialogs.calls[0].text;
    EXPECT_GT(dialogs.calls[0].text.size(), std::string("无法创建应用数据目录：\n").size()) << "with the system's text";
    EXPECT_EQ(qApp->styleSheet(), build_style_sheet(window_scale_factor())) << "the box wears the window's dark look";
}

TEST_F(DesktopEntryTest, ALogThatCannotBeOpenedNamesItsCauseInTheDialogAndOnStandardError) {
    std::filesystem::create_directories(temp.file("data/logs/app.log"));  // a log that cannot be opened
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(temp.file("data")), 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "error");
    EXPECT_EQ(dialogs.calls[0].title, "Tolvane CAN 启动失败");
    const std::string cause = dialogs.calls[0].text;
    // The log's path as the program forms it below the data folder (Windows joins with "\\").
    const std::string log = (std::filesystem::path(temp.file("data")) / "logs" / "app.log").string();
    EXPECT_NE(cause.find(log), std::string::npos) << cause;
    EXPECT_EQ(cause.find("请查看错误日志"), std::string::npos) << "not a pointer to a log that does not exist";
    EXPECT_NE(errors.find(cause), std::string::npos) << errors;
}

}  // namespace
}  // namespace tolvane::app::test
