// Start-up with and without a saved state, reading definitions, and the language switch.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app/core/resources.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

TEST_F(WindowTest, StartsInChineseWithEmptyFieldsWithoutAStateFile) {
    start();
    EXPECT_EQ(app->language, "zh-CN");
    EXPECT_EQ(app->language_name.get(), "简体中文");
    EXPECT_EQ(app->channel_number.get(), "1");
    EXPECT_EQ(app->log_path.get(), "");
    EXPECT_EQ(app->definition_path.get(), "");
    EXPECT_EQ(app->report_directory.get(), "");
    EXPECT_EQ(app->library_count_text.get(), "0 条信号");
    EXPECT_EQ(app->selected_count_text.get(), "0 已选");
    EXPECT_EQ(status(), "准备就绪 · 导入协议和 RUZede 后开始检索");
    EXPECT_EQ(app->progress_text.get(), "0%");
    EXPECT_EQ(root->windowTitle().toStdString(), "Tolvane CAN v" + APP_VERSION + " · 本地 CAN 信号分析");
    EXPECT_FALSE(app->open_button->isEnabled());
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_FALSE(state_exists()) << "nothing was chosen, so nothing is saved";
}

TEST_F(WindowTest, RestoresTheSavedStateAndReadsTheSavedDefinitionFile) {
    const std::string dbc = temp.write("demo.dbc", read_text(example_path("demo.dbc")));
    write_state(R"({"log_path": "/logs/run.asc", "definition_path": )" + json_string(dbc) +
                R"(, "report_directory": "/reports", "channel": "3", "language": "en"})");
    start();
    EXPECT_EQ(app->language, "en");
    EXPECT_EQ(app->language_name.get(), "English");
    EXPECT_EQ(app->channel_number.get(), "3");
    EXPECT_EQ(app->log_path.get(), "/logs/run.asc");
    EXPECT_EQ(app->report_directory.get(), "/reports");
    ASSERT_FALSE(app->definitions.empty());
    const std::string count = std::to_string(app->definitions.size());
    EXPECT_EQ(status(), "Protocol indexed · demo.dbc · " + count + " signals");
    EXPECT_EQ(app->library_count_text.get(), count + " / " + count);
    EXPECT_EQ(app->selected_count_text.get(), "0 selected");
    EXPECT_EQ(app->signal_tree->topLevelItemCount(), static_cast<int>(app->definitions.size()));
    EXPECT_EQ(root->windowTitle().toStdString(), "Tolvane CAN v" + APP_VERSION + " · Local CAN Signal Analysis");
    // The successful read saves the state, in the file's exact form.
    EXPECT_EQ(state_text(),
              "{\n  \"log_path\": \"/logs/run.asc\",\n  \"definition_path\": " + json_string(dbc) +
                  ",\n  \"report_directory\": \"/reports\",\n  \"channel\": \"3\",\n  \"language\": \"en\"\n}");
}

TEST_F(WindowTest, AVanishedDefinitionFileLeavesTheListsUntouched) {
    write_state(R"({"definition_path": "/gone/demo.dbc", "language": "en"})");
    start();
    EXPECT_EQ(app->definition_path.get(), "/gone/demo.dbc");
    EXPECT_TRUE(app->definitions.empty());
    EXPECT_TRUE(dialogs.calls.empty());
    // The initial badges stay Chinese until a list is first refreshed.
    EXPECT_EQ(app->library_count_text.get(), "0 条信号");
    EXPECT_EQ(app->selected_count_text.get(), "0 已选");
    EXPECT_EQ(status(), "Ready · import a protocol and CAN log to begin");
}

TEST_F(WindowTest, AnUnusableStateFileCountsAsNone) {
    for (const std::string broken : {"not json", "[1, 2]", "\xEF\xBB\xBF{}", R"({"channel": 3, "language": "EN"})"}) {
        SCOPED_TRACE(broken);
        write_state(broken);
        start();
        EXPECT_EQ(app->language, "zh-CN");
        EXPECT_EQ(app->channel_number.get(), "1");
        root.reset();
        app.reset();
    }
}

TEST_F(WindowTest, AFailedDefinitionReadShowsTheReadersMessageAndEmptiesTheIndex) {
    start();
    const std::string dbc = temp.write("demo.dbc", read_text(example_path("demo.dbc")));
    app->_load_definition(dbc);
    app->search_text.set("engine");
    app->signal_tree->topLevelItem(0)->setSelected(true);
    app->_add_selected_signal();
    ASSERT_EQ(app->selected_signals.size(), 1u);
    const std::string saved = state_text();

    const std::string bad = temp.write("bad.dbc", "BO_ 100 Broken: 8 Node\n SG_ nonsense\n");
    dialogs.open_answers.push_back(bad);
    app->_select_definition();

    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "协议解析失败");
    EXPECT_NE(errors[0].text.find(bad), std::string::npos) << errors[0].text;
    EXPECT_TRUE(app->definitions.empty());
    EXPECT_EQ(app->signal_tree->topLevelItemCount(), 0);
    EXPECT_EQ(app->library_count_text.get(), "0 / 0 条");
    EXPECT_EQ(app->selected_signals.size(), 1u) << "the analysis set stays";
    EXPECT_EQ(app->definition_path.get(), bad);
    EXPECT_EQ(state_text(), saved) << "a failed read saves nothing";
}

TEST_F(WindowTest, ALanguageSwitchRebuildsTheWindowAndKeepsItsState) {
    start();
    const std::string dbc = temp.write("demo.dbc", read_text(example_path("demo.dbc")));
    app->_load_definition(dbc);
    app->search_text.set("speed");
    app->signal_tree->topLevelItem(0)->setSelected(true);
    app->_add_selected_signal();
    app->_set_progress(100, true);
    QPointer<QTreeWidget> old_tree = app->signal_tree;

    auto* languages = root->findChild<QComboBox*>("language_combo");
    ASSERT_NE(languages, nullptr);
    languages->setCurrentIndex(2);
    emit languages->activated(2);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(app->language, "ja");
    EXPECT_TRUE(old_tree.isNull()) << "every widget is new";
    EXPECT_EQ(app->search_text.get(), "speed");
    EXPECT_EQ(root->findChild<QLineEdit*>("search_entry")->text().toStdString(), "speed");
    EXPECT_EQ(app->selection_tree->topLevelItemCount(), 1);
    EXPECT_EQ(app->selected_count_text.get(), "1 件を選択");
    EXPECT_EQ(app->progress_text.get(), "100%");
    EXPECT_EQ(app->activity_progress->property("look").toString(), "Complete");
    EXPECT_EQ(app->activity_progress->value(), 100);
    EXPECT_EQ(app->analyze_button->text().toStdString(), translate("ja", "generate_report"));
    EXPECT_FALSE(app->open_button->isEnabled());
    EXPECT_NE(state_text().find("\"language\": \"ja\""), std::string::npos);
}

TEST_F(WindowTest, EveryChannelChoiceSavesTheStateButTypingAPathDoesNot) {
    start();
    auto* log_entry = root->findChild<QLineEdit*>("log_entry");
    ASSERT_NE(log_entry, nullptr);
    log_entry->setFocus();
    QTest::keyClicks(log_entry, "typed.asc");
    EXPECT_EQ(app->log_path.get(), "typed.asc");
    EXPECT_FALSE(state_exists()) << "typing does not save";

    auto* channels = root->findChild<QComboBox*>("channel_combo");
    ASSERT_NE(channels, nullptr);
    channels->setCurrentIndex(3);
    emit channels->activated(3);
    EXPECT_EQ(app->channel_number.get(), "4");
    EXPECT_NE(state_text().find("\"channel\": \"4\""), std::string::npos);
    EXPECT_NE(state_text().find("\"log_path\": \"typed.asc\""), std::string::npos) << "saved with the next save";

    std::filesystem::remove(STATE_PATH);
    emit channels->activated(3);  // the same channel again is still a write
    EXPECT_TRUE(state_exists());
}

TEST_F(WindowTest, ChoosingTheCurrentLanguageAgainChangesNothing) {
    start();
    QPointer<QPushButton> generate = app->analyze_button;
    app->language_name.set("简体中文");
    app->language_name.set("Klingon");  // no such display name: the language stays
    QApplication::processEvents();
    EXPECT_FALSE(generate.isNull());
    EXPECT_EQ(app->language, "zh-CN");
    EXPECT_FALSE(state_exists());
}

}  // namespace
}  // namespace tolvane::app::test
