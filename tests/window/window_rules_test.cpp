// The progress display, full screen, and the small rules the window is built on.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "app/core/status_texts.hpp"
#include "app/window/startup_steps.hpp"
#include "i18n/language.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

// Shortcuts need an active window, so the test waits for exposure and then activation before it
// sends a key. ASSERT ends the test there if either wait fails, since later key results would mean
// nothing.
TEST_F(WindowTest, F11TogglesFullScreenAndEscapeOnlyLeavesIt) {
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The state to return to is recorded rather than assumed, because the window maximises itself
    // once idle and may or may not have done so by now.
    const auto windowed = window->windowState();

    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(window->windowState(), windowed) << "Escape while windowed does nothing";

    QTest::keyClick(window->windowHandle(), Qt::Key_F11);
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(widget("fullscreen_button")->text().toStdString(), "退出全屏  Esc");
    QTest::keyClick(window->windowHandle(), Qt::Key_F11);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_EQ(window->windowState(), windowed);
    EXPECT_EQ(widget("fullscreen_button")->text().toStdString(), "全屏  F11");

    QTest::keyClick(window->windowHandle(), Qt::Key_F11);
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_EQ(widget("fullscreen_button")->text().toStdString(), "全屏  F11");

    // A language switch in full screen labels the button for the state the window is in.
    window->toggle_fullscreen();
    // The model takes the language's display name, while translate() takes its code, here "en".
    model().choose_language("English");
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(widget("fullscreen_button")->text().toStdString(), translate("en", "exit_fullscreen"));
}

// boundedTo takes the smaller width and the smaller height separately. With 1366 x 728 available,
// the expected size is 1280 x 728 and the minimum stays 1024 x 640.
TEST_F(WindowTest, TheWindowOpensAtItsSizeWithinTheScreenAndIsMaximisedOnceIdle) {
    start();
    const QSize room = window->screen()->availableGeometry().size();
    EXPECT_EQ(window->size(), QSize(1280, 780).boundedTo(room));
    EXPECT_EQ(window->minimumSize(), QSize(1024, 640).boundedTo(room));
    // Checked before the event loop is pumped; wait_until below then runs it for up to 2000 ms so
    // that the idle step can happen.
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(wait_until([&] { return bool(window->windowState() & Qt::WindowMaximized); }, 2000));
}

TEST_F(WindowTest, TheStatusAreaSaysWhyCheckUpdatesIsGreyedOut) {
    start();
    // isHidden() reads the widget's own state. isVisible() would also be false merely because the
    // window has not been shown.
    EXPECT_TRUE(widget<QLabel>("update_check_note")->isHidden());
    model().updates().check_for_updates(false);  // as the automatic check after start
    EXPECT_FALSE(widget("update_button")->isEnabled());
    EXPECT_FALSE(widget<QLabel>("update_check_note")->isHidden());
    EXPECT_EQ(label_text("update_check_note"), translate("zh-CN", "checking_updates"));
    model().choose_language("English");
    EXPECT_EQ(label_text("update_check_note"), translate("en", "checking_updates"));
    // The fixture's manifest address has no listener, so the check ends without an update; the
    // note and the button must recover all the same.
    ASSERT_TRUE(wait_until([&] { return !model().updates().check_running(); }));
    EXPECT_TRUE(widget<QLabel>("update_check_note")->isHidden());
    EXPECT_TRUE(widget("update_button")->isEnabled());
}

TEST_F(WindowTest, AtTheMinimumSizeEveryActionOfTheMainPathIsInViewInEveryLanguage) {
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();  // the window maximises itself once idle: undone here
    window->setWindowState(Qt::WindowNoState);
    window->resize(1024, 640);
    model().analysis().drop_files({example_path("demo.dbc")});
    model().analysis().drop_files({example_path("demo.asc")});
    model().analysis().add_signals({0, 1, 2});
    for (const auto& option : kLanguageOptions) {
        model().choose_language(std::string(option.display_name));
        // The longest status a report leaves: five names of signals left out and a count.
        const std::vector<std::string> left_out{"BrakeStatus.BrakePressure", "BrakeStatus.ABSActive",
                                                "EngineData.EngineSpeed",    "EngineData.CoolantTemperature",
                                                "BatteryMux.BatteryCurrent", "VehicleDynamics.Acceleration"};
        const std::string status = translate(option.code, "report_ready", {{"name", "drive_2024-05-17.html"}}) + " · " +
                                   left_out_text(option.language, 1, left_out);
        model().context().set_status(status);
        // Lets the new texts reach the layout before anything is measured.
        QApplication::processEvents();
        ASSERT_EQ(window->size(), QSize(1024, 640)) << option.code;
        // A scroll bar's maximum is the content's length beyond the viewport: 700 pixels of
        // content in a 640 pixel viewport gives 60, and 0 means all of it fits. The tree views are
        // not QScrollArea objects, so their rows may still scroll.
        for (auto* scroll : window->findChildren<QScrollArea*>()) {
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << option.code << ": nothing to scroll to";
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << option.code;
        }
        for (const char* name :
             {"definition_button", "definition_channel_combo", "log_entry", "channel_combo", "convert_button",
              "browse_button", "search_entry", "add_button", "signal_list", "selection_list", "remove_button",
              "open_button", "generate_button", "status_label", "progress_bar"}) {
            // The names belong to widgets of several classes, so the lookup uses their common base
            // instead of the default QPushButton.
            auto* shown = widget<QWidget>(name);
            // The position is mapped to window coordinates, as a widget's own geometry is relative
            // to its parent. A button 120 wide at x = 950 would reach past 1024 and fail, although
            // isVisible() would still be true.
            const QRect place(shown->mapTo(window.get(), QPoint(0, 0)), shown->size());
            EXPECT_TRUE(shown->isVisible()) << option.code << " " << name;
            EXPECT_TRUE(window->rect().contains(place)) << option.code << " " << name << " is cut off";
        }
        EXPECT_GE(widget<QLineEdit>("log_entry")->width(), 150) << option.code << ": room for a path";
        // The status line keeps to one line; what it cannot show is in its tooltip.
        EXPECT_EQ(widget<QLabel>("status_label")->toolTip().toStdString(), status) << option.code;
    }
}

TEST_F(WindowTest, StartUpStepsSetTheIconAndAClampedScale) {
    QWidget shown;
    configure_tk_scaling(&shown);
    // At 96 dpi this gives 96 / 72 = 1.33; 192 dpi gives 2.67, which is held to 2.0, and anything
    // below 72 dpi gives 1.0.
    const double expected = std::clamp(shown.logicalDpiY() / 72.0, 1.0, 2.0);
    EXPECT_DOUBLE_EQ(window_scale_factor(), expected);

    configure_window_icon(&shown);  // the icon of the tree's assets folder
    EXPECT_FALSE(shown.windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().isNull()) << "the default of later windows too";
    // The fixture's constructor sends the log to this path, so a warning logged by either step
    // would be found here.
    EXPECT_EQ(read_text(app_log_path).find("WARNING"), std::string::npos);
}

}  // namespace
}  // namespace tolvane::app::test
