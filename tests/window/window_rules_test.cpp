// The progress display, full screen, and the small rules the window is built on.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/window/observable_text.hpp"
#include "app/window/report_path.hpp"
#include "app/window/report_worker.hpp"
#include "app/window/startup_steps.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

struct ProgressCase {
    int value;
    bool completed;
    int shown;
    bool green;
};

class ProgressTest : public WindowTest, public testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTest, ClampsAndTurnsGreenOnlyWhenCompleteAtOneHundred) {
    start();
    app->_set_progress(GetParam().value, GetParam().completed);
    EXPECT_EQ(app->progress_value, GetParam().shown);
    EXPECT_EQ(app->progress_completed, GetParam().green);
    EXPECT_EQ(app->progress_text.get(), std::to_string(GetParam().shown) + "%");
    EXPECT_EQ(app->activity_progress->value(), GetParam().shown);
    EXPECT_EQ(app->activity_progress->property("look").toString(), GetParam().green ? "Complete" : "Processing");
    EXPECT_EQ(app->progress_label->property("look").toString(),
              GetParam().green ? "CompleteProgress" : "ProcessingProgress");
    EXPECT_EQ(app->progress_label->text().toStdString(), app->progress_text.get());

    // A new job starts red at 5 whatever came before.
    app->_set_processing_state(true);
    EXPECT_EQ(app->progress_value, 5);
    EXPECT_FALSE(app->progress_completed);
    app->_set_processing_state(false);
    EXPECT_EQ(app->progress_value, 5) << "leaving the state leaves the display to the caller";
}

INSTANTIATE_TEST_SUITE_P(Values, ProgressTest,
                         testing::Values(ProgressCase{150, false, 100, false}, ProgressCase{100, true, 100, true},
                                         ProgressCase{99, true, 99, false}, ProgressCase{-3, false, 0, false},
                                         ProgressCase{250, true, 100, true}, ProgressCase{47, false, 47, false}));

TEST_F(WindowTest, F11TogglesFullScreenAndEscapeOnlyLeavesIt) {
    start();
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    const auto windowed = root->windowState();

    QTest::keyClick(root->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(root->windowState(), windowed) << "Escape while windowed does nothing";

    QTest::keyClick(root->windowHandle(), Qt::Key_F11);
    EXPECT_TRUE(root->isFullScreen());
    EXPECT_EQ(app->fullscreen_button->text().toStdString(), "退出全屏  Esc");
    QTest::keyClick(root->windowHandle(), Qt::Key_F11);
    EXPECT_FALSE(root->isFullScreen());
    EXPECT_EQ(root->windowState(), windowed);
    EXPECT_EQ(app->fullscreen_button->text().toStdString(), "全屏  F11");

    QTest::keyClick(root->windowHandle(), Qt::Key_F11);
    QTest::keyClick(root->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(root->isFullScreen());
    EXPECT_EQ(app->fullscreen_button->text().toStdString(), "全屏  F11");

    // A rebuild in full screen labels the button for the windowed state, as it was built.
    app->_toggle_fullscreen();
    app->language_name.set("English");
    EXPECT_TRUE(root->isFullScreen());
    EXPECT_EQ(app->fullscreen_button->text().toStdString(), "Full screen  F11");
}

TEST_F(WindowTest, TheWindowOpensAtItsSizeAndIsMaximisedOnceIdle) {
    start();
    EXPECT_EQ(root->size(), QSize(1280, 780));
    EXPECT_EQ(root->minimumSize(), QSize(1024, 640));
    EXPECT_FALSE(root->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(wait_until([&] { return bool(root->windowState() & Qt::WindowMaximized); }, 2000));
}

TEST_F(WindowTest, StartUpStepsSetTheIconAndAClampedScale) {
    QWidget window;
    configure_tk_scaling(&window);
    const double expected = std::clamp(window.logicalDpiY() / 72.0, 1.0, 2.0);
    EXPECT_DOUBLE_EQ(window_scale_factor(), expected);

    configure_window_icon(&window);  // the icon of the tree's assets folder
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().isNull()) << "the default of later windows too";
    EXPECT_EQ(read_text(LOG_PATH).find("WARNING"), std::string::npos);
}

TEST(ObservableText, CallsItsWatchersOnEveryWriteEvenOfTheSameValue) {
    ObservableText text("a");
    std::vector<std::string> seen;
    const auto id = text.watch([&](const std::string& value) { seen.push_back(value); });
    text.set("a");
    text.set("b");
    text.unwatch(id);
    text.set("c");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(text.get(), "c");
}

TEST(NormalizeReportPath, GivesEveryNameAnHtmlExtension) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"run.txt", "run.html"},
        {"run", "run.html"},
        {"run.HTM", "run.HTM"},
        {"my.run", "my.html"},
        {"r.Html", "r.Html"},
        {"/a.b/run", "/a.b/run.html"},
        {".hidden", ".hidden.html"},
        {"trailing.", "trailing..html"},
        {"C:\\out\\x.log", "C:\\out\\x.html"},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(normalize_report_path(typed), expected) << typed;
}

TEST(DecodeProgress, MapsFractionsOntoTwelveToEightyTwoAndSendsOnlyRises) {
    DecodeProgress progress;
    const std::vector<std::pair<double, std::optional<int>>> steps{
        {0.014, std::nullopt}, {0.015, 13}, {0.015, std::nullopt}, {0.5, 47},
        {0.4, std::nullopt},   {1.0, 82},   {1.5, std::nullopt},   {-1.0, std::nullopt},
    };
    for (const auto& [fraction, sent] : steps) EXPECT_EQ(progress.advance(fraction), sent) << fraction;

    DecodeProgress beyond;
    EXPECT_EQ(beyond.advance(7.0), 82) << "clamped to the whole";
}

TEST(EventQueue, HandsEventsOutInTheirOrder) {
    EventQueue queue;
    queue.put("progress", 8);
    queue.put("complete", std::string("r.html"));
    EXPECT_EQ(queue.try_take()->name, "progress");
    EXPECT_EQ(std::any_cast<std::string>(queue.try_take()->payload), "r.html");
    EXPECT_FALSE(queue.try_take());
}

}  // namespace
}  // namespace tolvane::app::test
