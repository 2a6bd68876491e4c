// The real window on the offscreen platform: its widgets reach the model, keys and the
// wheel behave, and a language switch shows the new language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <deque>
#include <utility>
#include <vector>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/window/main_window.hpp"
#include "app/window/window_dialogs.hpp"
#include "i18n/app_text.hpp"
#include "temp_dir.hpp"

namespace tolvane::app::test {
namespace {

// Drives a real main window whose dialogs never open: questions are answered as cancelled or no,
// and messages are only recorded, so no test blocks on a modal box. The fixture prepares a scratch
// data folder and the log, then starts, shows and activates the window. The tests send input to
// widgets found by object name and read the result from the model, the widgets or the recorded
// messages.
class ScriptedDialogs : public WindowDialogs {
public:
    std::vector<std::pair<MessageKind, std::string>> messages;  // kind and title
    std::optional<std::string> open_file(QWidget*, const OpenRequest&) override { return std::nullopt; }
    std::vector<std::string> open_files(QWidget*, const OpenRequest&) override { return {}; }
    std::optional<std::string> save_file(QWidget*, const SaveRequest&) override { return std::nullopt; }
    bool ask_overwrite(QWidget*, const std::string&) override { return false; }
    bool ask_yes_no(QWidget*, const std::string&, const std::string&) override { return false; }
    std::optional<std::string> ask_text(QWidget*, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void show_message(QWidget*, MessageKind kind, const std::string& title, const std::string&) override {
        messages.emplace_back(kind, title);
    }
    void open_with_default_application(const std::string&, const std::stop_token&) override {}
};

class WiringTest : public testing::Test {
protected:
    WiringTest() {
        // Both variables are set before the data setup and the window start below, so that these
        // run with the scratch folder and a loopback update address.
        qputenv("TOLVANE_CAN_DATA_DIR", QByteArray::fromStdString(temp.file("data")));
        qputenv("TOLVANE_CAN_UPDATE_MANIFEST_URL", "https://127.0.0.1:9/latest.json");
        initialize_app_data();
        ensure_data_directories();
        configure_logging(app_log_path);
        window = std::make_unique<MainWindow>(dialogs);
        window->start();
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
    }

    template <class T>
    T* find(const char* name) {
        // Gives null unless both the type and the object name match, and the tests use the result
        // unchecked, so a renamed widget must be renamed here too.
        return window->findChild<T*>(name);
    }

    tolvane::test::TempDir temp;
    ScriptedDialogs dialogs;
    // Declared last and so destroyed first, while the dialogs it was given and the scratch folder
    // still exist.
    std::unique_ptr<MainWindow> window;
};

TEST_F(WiringTest, TheGenerateButtonRunsTheChecksOfTheModel) {
    QTest::mouseClick(find<QPushButton>("generate_button"), Qt::LeftButton);
    // No log has been chosen, so the click must end in exactly one warning, the one about the
    // missing log.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].first, MessageKind::warning);
    EXPECT_EQ(dialogs.messages[0].second, translate("zh-CN", "missing_log"));
}

TEST_F(WiringTest, AWheelOverADropDownWithoutFocusChangesNothing) {
    auto* languages = find<QComboBox>("language_combo");
    EXPECT_FALSE(languages->hasFocus());
    // An angle of -120 is one wheel notch down, which would move a plain drop-down from entry 0 to
    // entry 1.
    QWheelEvent wheel(QPointF(5, 5), languages->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered synchronously, so the checks below already see its effect.
    QApplication::sendEvent(languages, &wheel);
    EXPECT_EQ(window->model().language_code(), "zh-CN");
    EXPECT_EQ(languages->currentIndex(), 0);
}

TEST_F(WiringTest, ChoosingALanguageShowsTheWindowInIt) {
    auto* languages = find<QComboBox>("language_combo");
    languages->setCurrentIndex(1);
    // Qt emits this signal only for a user's choice, not for an index set by code, so the test
    // emits it by hand.
    emit languages->activated(1);
    EXPECT_EQ(window->model().language_code(), "en");
    // Searches within the title, which may hold more than the translated text.
    EXPECT_NE(window->windowTitle().toStdString().find(translate("en", "window_title")), std::string::npos);
    EXPECT_EQ(find<QPushButton>("generate_button")->text().toStdString(), translate("en", "generate_report"));
}

TEST_F(WiringTest, QtsOwnDialogTextsFollowTheWindowLanguage) {
    const QString english = "Save As";
    for (const auto& [name, code] :
         std::vector<std::pair<std::string, std::string>>{{"日本語", "ja"}, {"한국어", "ko"}, {"简体中文", "zh-CN"}}) {
        window->model().choose_language(name);
        // Qt returns the source text when no installed translator knows it, so a different text
        // shows that a translation is in place.
        EXPECT_NE(QCoreApplication::translate("QFileDialog", "Save As"), english) << code;
        EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Yes") << code;
    }
    // Returning to English after the other languages shows that their translations no longer
    // apply.
    window->model().choose_language("English");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), english);
}

}  // namespace
}  // namespace tolvane::app::test
