// The start-up sequence of the desktop entry, with its two failure dialogs.
#include "app/window/desktop_entry.hpp"
#include "app/core/saved_state.hpp"
#include "app/window/startup_steps.hpp"
#include "app/window/style_sheet.hpp"

#include <QTimer>

#include "common/platform/display_language.hpp"
#include "i18n/failure_messages.hpp"
#include "i18n/language.hpp"
#include "scoped_environment.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

// The language a first start speaks: the system's. POSIX systems name it in the environment, which
// the tests set; Windows (Wine) says its own display language, which a test cannot change.
class DesktopEntryTest : public testing::Test {
protected:
    DesktopEntryTest() { env.set("LC_ALL", "zh_CN.UTF-8"); }

    static std::string first_start_language() { return language_of_locale(platform::display_language()); }
    static std::string startup_failed() {
        return render_keyed_text(first_start_language(), {"startup_failed", {{"app", "Tolvane CAN"}}});
    }

    int run(const std::string& data_directory, const std::vector<std::string>& files = {}) {
        qputenv("TOLVANE_CAN_DATA_DIR", QByteArray::fromStdString(data_directory));
        const std::string definitions = example_path("demo.dbc");  // an argument, yet no file to open
        char name[] = "tolvane-can";
        std::vector<char> argument(definitions.begin(), definitions.end() + 1);
        char* argv[] = {name, argument.data(), nullptr};
        int argc = 2;
        return run_desktop(argc, argv, dialogs, files);
    }

    static void close_the_window_soon() {
        QTimer::singleShot(300, [] {
            for (auto* window : QApplication::topLevelWidgets())
                if (window->isVisible()) window->close();
        });
    }

    tolvane::test::ScopedEnvironment env;
    TempDir temp;
    ScriptedDialogs dialogs;
};

TEST_F(DesktopEntryTest, RunsTheWindowUntilItIsClosed) {
    close_the_window_soon();
    EXPECT_EQ(run(temp.file("data")), 0);
    EXPECT_TRUE(std::filesystem::is_directory(temp.file("data/logs")));
    EXPECT_TRUE(std::filesystem::exists(temp.file("data/logs/app.log")));
    EXPECT_TRUE(dialogs.calls.empty());
}

// The window opens the files its caller gives, which took them from the command line; the
// arguments Qt is given are none of them (a test program's, a probe's own).
TEST_F(DesktopEntryTest, TheWindowOpensTheFilesItIsGivenAndNoOtherArgument) {
    close_the_window_soon();
    EXPECT_EQ(run(temp.file("data"), {example_path("demo.asc")}), 0);
    const SavedState saved = load_state();
    ASSERT_TRUE(saved.log_path);
    EXPECT_TRUE(same_path(*saved.log_path, example_path("demo.asc"))) << *saved.log_path;
    EXPECT_EQ(saved.definition_path.value_or(""), "") << "the argument was not opened";
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(DesktopEntryTest, ADataFolderThatCannotBeMadeEndsWithTheFirstDialog) {
    const std::string blocker = temp.write("blocker", "a file where a folder is needed");
    qApp->setStyleSheet({});  // as before any window
    EXPECT_EQ(run(blocker + "/data"), 1);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "error");
    EXPECT_EQ(dialogs.calls[0].title, startup_failed());
    const std::string frame = render_keyed_text(first_start_language(), {"data_directory_failed", {{"error", ""}}});
    EXPECT_TRUE(dialogs.calls[0].text.starts_with(frame)) << dialogs.calls[0].text;
    EXPECT_GT(dialogs.calls[0].text.size(), frame.size()) << "with the system's text";
    EXPECT_EQ(qApp->styleSheet(), build_style_sheet(window_scale_factor())) << "the box wears the window's dark look";
}

TEST_F(DesktopEntryTest, ALogThatCannotBeOpenedNamesItsCauseInTheDialogAndOnStandardError) {
    std::filesystem::create_directories(temp.file("data/logs/app.log"));  // a log that cannot be opened
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(temp.file("data")), 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "error");
    EXPECT_EQ(dialogs.calls[0].title, startup_failed());
    const std::string cause = dialogs.calls[0].text;
    // The log's path as the program forms it below the data folder (Windows joins with "\\").
    const std::string log = (std::filesystem::path(temp.file("data")) / "logs" / "app.log").string();
    EXPECT_NE(cause.find(log), std::string::npos) << cause;
    EXPECT_EQ(cause.find("请查看错误日志"), std::string::npos) << "not a pointer to a log that does not exist";
    EXPECT_NE(errors.find(cause), std::string::npos) << errors;
}

#ifndef _WIN32
// Windows reads the whole command line instead, which a test cannot set.
TEST(FileArgumentsTest, TheFilesAreTheArgumentsThatAreNoOptionsMadeAbsolute) {
    char name[] = "tolvane-can", option[] = "--gtest_filter=x", log[] = "logs/drive.asc", empty[] = "";
    char* argv[] = {name, option, log, empty, nullptr};
    EXPECT_EQ(file_arguments(4, argv), std::vector<std::string>{(std::filesystem::current_path() / log).string()});
}

// Without a saved language a failed first start speaks the system's language when the window
// has it, and Chinese otherwise.
TEST_F(DesktopEntryTest, AFirstStartSpeaksTheSystemsLanguageWhenItIsOneOfTheFour) {
    const std::string blocker = temp.write("blocker", "a file where a folder is needed");
    for (const auto& [locale, title] : {std::pair{"ja_JP.UTF-8", "Tolvane CAN を起動できませんでした"},
                                        {"ko_KR.UTF-8", "Tolvane CAN을(를) 시작할 수 없습니다"},
                                        {"de_DE.UTF-8", "Tolvane CAN 启动失败"}}) {
        env.set("LC_ALL", locale);
        dialogs.calls.clear();
        EXPECT_EQ(run(blocker + "/data"), 1);
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].title, title) << locale;
    }
}
#endif

}  // namespace
}  // namespace tolvane::app::test
