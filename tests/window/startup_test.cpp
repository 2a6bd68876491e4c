// Start-up with and without a saved state, reading definitions, and the language switch.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>

#include "app/core/resources.hpp"
#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

// Drives the window through its widgets and its model, then checks labels, lists, recorded dialogs
// and the saved state text. A test that needs a saved state writes it before start(), because the
// state is read there, and a second start() in a test plays the next launch. Choosing a drop-down
// entry takes two steps, setCurrentIndex and then an emitted activated, since Qt sends activated
// for a user's choice and not for a change made by code. Expected texts are spelled out where the
// wording matters and taken from translate() where the language does.
std::string combo_text(QComboBox* combo) { return combo->currentText().toStdString(); }

// Without a state file the window falls back to simplified Chinese, channel 1 and empty paths.
// Showing these defaults must not write them: the last check fails if start-up itself creates a
// state file.
TEST_F(WindowTest, StartsInChineseWithEmptyFieldsWithoutAStateFile) {
    start();
    EXPECT_EQ(model().language_code(), "zh-CN");
    EXPECT_EQ(combo_text(widget<QComboBox>("language_combo")), "简体中文");
    EXPECT_EQ(combo_text(widget<QComboBox>("channel_combo")), "1");
    EXPECT_EQ(widget<QLineEdit>("log_entry")->text().toStdString(), "");
    EXPECT_EQ(widget<QLineEdit>("definition_entry")->text().toStdString(), "");
    EXPECT_EQ(model().analysis().report_directory(), "");
    EXPECT_EQ(label_text("index_badge"), "0 / 0 条");
    EXPECT_EQ(label_text("set_badge"), "0 已选");
    EXPECT_EQ(label_text("status_label"), "准备就绪 · 导入协议和 RUZede 后开始检索");
    EXPECT_EQ(label_text("progress_label"), "0%");
    EXPECT_EQ(window->windowTitle().toStdString(), "Tolvane CAN v" + app_version + " · 本地 CAN 信号分析");
    EXPECT_EQ(window->objectName().toStdString(), "RuzedeApp");
    EXPECT_FALSE(widget("open_button")->isEnabled());
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_FALSE(state_exists()) << "nothing was chosen, so nothing is saved";
}

TEST_F(WindowTest, RestoresTheSavedStateAndReadsTheSavedDefinitionFile) {
    // The copy keeps the name demo.dbc because the status line shows the bare file name, while the
    // state file holds the full path.
    const std::string dbc = temp.write("demo.dbc", read_text(example_path("demo.dbc")));
    // json_string brings its own quotes and escaping, so none are written around the path here. A
    // path with backslashes would otherwise give invalid JSON, and the window would start with its
    // defaults.
    write_state(R"({"log_path": "/logs/run.asc", "definition_path": )" + json_string(dbc) +
                R"(, "report_directory": "/reports", "channel": "3", "language": "en"})");
    start();
    EXPECT_EQ(model().language_code(), "en");
    EXPECT_EQ(combo_text(widget<QComboBox>("language_combo")), "English");
    EXPECT_EQ(combo_text(widget<QComboBox>("channel_combo")), "3");
    EXPECT_EQ(widget<QLineEdit>("log_entry")->text().toStdString(), "/logs/run.asc");
    EXPECT_EQ(model().analysis().report_directory(), "/reports");
    // Stops here on an empty index, since the count comparisons below would then hold for 0 and
    // prove no reading.
    ASSERT_FALSE(model().analysis().definitions().empty());
    const std::string count = std::to_string(model().analysis().definitions().size());
    EXPECT_EQ(label_text("status_label"), "Protocol indexed · demo.dbc · " + count + " signals");
    EXPECT_EQ(label_text("index_badge"), count + " / " + count);
    EXPECT_EQ(label_text("set_badge"), "0 selected");
    EXPECT_EQ(row_count("signal_list"), static_cast<int>(model().analysis().definitions().size()));
    EXPECT_EQ(window->windowTitle().toStdString(), "Tolvane CAN v" + app_version + " · Local CAN Signal Analysis");
    // The successful read saves the state, in the file's exact form.
    EXPECT_EQ(state_text(),
              "{\n  \"log_path\": \"/logs/run.asc\",\n  \"definition_path\": " + json_string(dbc) +
                  ",\n  \"report_directory\": \"/reports\",\n  \"channel\": \"3\",\n  \"language\": \"en\"\n}");
}

// A saved path whose file is gone is still shown in its field, but it leads to no definitions and
// no dialog. The user sees the ordinary ready text and can correct the path.
TEST_F(WindowTest, AVanishedDefinitionFileLeavesTheListsUntouched) {
    write_state(R"({"definition_path": "/gone/demo.dbc", "language": "en"})");
    start();
    EXPECT_EQ(widget<QLineEdit>("definition_entry")->text().toStdString(), "/gone/demo.dbc");
    EXPECT_TRUE(model().analysis().definitions().empty());
    EXPECT_TRUE(dialogs.calls.empty());
    // The badges speak the window's language from the start.
    EXPECT_EQ(label_text("index_badge"), "0 / 0");
    EXPECT_EQ(label_text("set_badge"), "0 selected");
    EXPECT_EQ(status(), "Ready · import a protocol and CAN log to begin");
}

TEST_F(WindowTest, AnUnusableStateFileCountsAsNone) {
    // Four ways to be unusable: no JSON at all, an array instead of an object, a byte order mark
    // before the object, and an object with unusable values. In the last one the channel is the
    // number 3 rather than the text "3", and "EN" is not the code "en", so both fields take their
    // defaults.
    for (const std::string broken : {"not json", "[1, 2]", "\xEF\xBB\xBF{}", R"({"channel": 3, "language": "EN"})"}) {
        SCOPED_TRACE(broken);
        write_state(broken);
        start();
        EXPECT_EQ(model().language_code(), "zh-CN");
        EXPECT_EQ(combo_text(widget<QComboBox>("channel_combo")), "1");
    }
}

// Loads a good file first, so that there is an index to empty, an analysis set to keep and a saved
// state to compare. The failed read then has to treat the three differently.
TEST_F(WindowTest, AFailedDefinitionReadShowsTheReadersMessageAndEmptiesTheIndex) {
    start();
    const std::string dbc = temp.write("demo.dbc", read_text(example_path("demo.dbc")));
    model().analysis().drop_files({dbc});
    model().analysis().search("engine");
    choose_rows("signal_list", {0});
    widget("add_button")->click();
    ASSERT_EQ(model().analysis().analysis_set().size(), 1u);
    // Taken after the good read and the added signal, so any write made by the failed read shows
    // up as a difference.
    const std::string saved = state_text();

    // The message line is well formed and the signal line under it is not, so the reader fails
    // inside a message it has already begun.
    const std::string bad = temp.write("bad.dbc", "BO_ 100 Broken: 8 Node\n SG_ nonsense\n");
    // The answer has to be queued before the click, because the click opens the file dialog and
    // uses the answer at once.
    dialogs.open_answers.push_back(bad);
    widget("definition_button")->click();

    const auto errors = dialogs.calls_of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "协议解析失败");
    EXPECT_NE(errors[0].text.find(bad), std::string::npos) << errors[0].text;
    EXPECT_TRUE(model().analysis().definitions().empty());
    EXPECT_EQ(row_count("signal_list"), 0);
    EXPECT_EQ(label_text("index_badge"), "0 / 0 条");
    EXPECT_EQ(row_count("selection_list"), 1) << "the analysis set stays";
    // The field shows the file that was just chosen although the saved state still names the good
    // one, so the next start goes back to the good file.
    EXPECT_EQ(widget<QLineEdit>("definition_entry")->text().toStdString(), bad);
    EXPECT_EQ(state_text(), saved) << "a failed read saves nothing";
    EXPECT_NE(read_text(app_log_path).find("ERROR 协议解析失败"), std::string::npos) << "and it is logged";
}

TEST_F(WindowTest, ALanguageSwitchShowsTheWindowInItAndKeepsItsState) {
    start();
    const std::string dbc = temp.write("demo.dbc", read_text(example_path("demo.dbc")));
    model().analysis().drop_files({dbc});
    QTest::keyClicks(widget<QLineEdit>("search_entry"), "speed");
    choose_rows("signal_list", {0});
    widget("add_button")->click();

    // Entry 2 is Japanese. The emitted signal is what makes the choice count; setCurrentIndex
    // alone would move the drop-down without acting as the user.
    auto* languages = widget<QComboBox>("language_combo");
    languages->setCurrentIndex(2);
    emit languages->activated(2);

    EXPECT_EQ(model().language_code(), "ja");
    EXPECT_EQ(widget<QLineEdit>("search_entry")->text().toStdString(), "speed");
    // Compared with the model's visible rows, not with all definitions, because the typed search
    // is still in force after the switch.
    EXPECT_EQ(row_count("signal_list"), static_cast<int>(model().analysis().visible_rows().size()));
    EXPECT_EQ(row_count("selection_list"), 1);
    EXPECT_EQ(label_text("set_badge"), "1 件を選択");
    // With no job running, the switch leaves the ready text in the status line. The next test
    // covers the other case, where a running job's text is translated instead.
    EXPECT_EQ(label_text("status_label"), translate("ja", "ready"));
    EXPECT_EQ(widget("generate_button")->text().toStdString(), translate("ja", "generate_report"));
    EXPECT_EQ(widget<QComboBox>("language_combo")->currentText().toStdString(), "日本語");
    EXPECT_NE(state_text().find("\"language\": \"ja\""), std::string::npos);
}

TEST_F(WindowTest, ALanguageSwitchRebuildsNothingAndKeepsSelectionsScrollAndTheRunningJob) {
    start();
    // The small size makes the list longer than its view, and the window must really be exposed
    // before the scroll range can be relied on. Without a range the scroll check would compare 0
    // with 0.
    window->resize(1024, 640);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    model().analysis().drop_files({example_path("demo.dbc")});
    model().analysis().drop_files({example_path("demo.asc")});
    model().analysis().add_signals({0, 1, 2});
    choose_rows("signal_list", {3, 4});
    choose_rows("selection_list", {1});
    auto* list = widget<QTreeView>("signal_list");
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the index scrolls at the minimum size";
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    const int scrolled = list->verticalScrollBar()->value();
    dialogs.save_answers = {temp.file("report.html")};
    widget("generate_button")->click();  // the job runs until the event loop hands back its result
    // From here until job_finished() nothing may run the full event loop, or the report's result
    // could arrive and end the job before the switch has been checked.
    ASSERT_EQ(model().jobs().running(), JobKind::report);

    // QPointer turns null when its object is destroyed, so it reveals a rebuilt button even if the
    // new one has the same name.
    const QPointer<QWidget> generate = widget("generate_button");
    const QPointer<QWidget> shown_list = list;
    model().choose_language("English");
    // Carries out pending deleteLater calls and nothing else. Widgets dropped by a rebuild would
    // be gone after this, while the job's result stays in the queue.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(generate.isNull());
    EXPECT_EQ(widget("generate_button"), generate.data()) << "the same widgets, not rebuilt ones";
    EXPECT_EQ(widget<QTreeView>("signal_list"), shown_list.data());
    EXPECT_EQ(widget("generate_button")->text().toStdString(), translate("en", "generate_report"));
    EXPECT_FALSE(widget("generate_button")->isEnabled()) << "the job still runs";
    EXPECT_EQ(label_text("status_label"), translate("en", "generating", {{"channel", 1}}));
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    const auto selected = [&](const char* name) {
        std::vector<int> rows;
        for (const QModelIndex& index : widget<QTreeView>(name)->selectionModel()->selectedRows())
            rows.push_back(index.row());
        // selectedRows() promises no order, so the rows are sorted before they are compared.
        std::ranges::sort(rows);
        return rows;
    };
    EXPECT_EQ(selected("signal_list"), (std::vector<int>{3, 4}));
    EXPECT_EQ(selected("selection_list"), (std::vector<int>{1}));
    EXPECT_EQ(label_text("set_badge"), translate("en", "selected_count", {{"count", 3}}));
    EXPECT_EQ(widget<QTreeView>("signal_list")->model()->headerData(0, Qt::Horizontal).toString().toStdString(),
              translate("en", "signal"));
    ASSERT_TRUE(job_finished());
    // Position 0 means the status begins with this text; more may follow it.
    EXPECT_EQ(status().find(translate("en", "report_ready", {{"name", "report.html"}})), 0u) << status();
}

TEST_F(WindowTest, EveryChannelChoiceSavesTheStateButTypingAPathDoesNot) {
    start();
    auto* log_entry = widget<QLineEdit>("log_entry");
    log_entry->setFocus();
    QTest::keyClicks(log_entry, "typed.asc");
    EXPECT_EQ(model().analysis().log_path(), "typed.asc");
    EXPECT_FALSE(state_exists()) << "typing does not save";

    auto* channels = widget<QComboBox>("channel_combo");
    // Entries count from 0 and channels from 1, so entry 3 is CAN 4, saved as "4".
    channels->setCurrentIndex(3);
    emit channels->activated(3);
    EXPECT_EQ(model().analysis().channel(), ChannelChoice::can(4));
    EXPECT_NE(state_text().find("\"channel\": \"4\""), std::string::npos);
    EXPECT_NE(state_text().find("\"log_path\": \"typed.asc\""), std::string::npos) << "saved with the next save";

    // The file is removed first because it already holds channel 4: only its return can show that
    // choosing the same channel writes again.
    std::filesystem::remove(app_state_path);
    emit channels->activated(3);  // the same channel again is still a write
    EXPECT_TRUE(state_exists());
}

TEST_F(WindowTest, AllChannelsAreOfferedBesideCanOneToEightInTheWindowsLanguage) {
    start();
    auto* channels = widget<QComboBox>("channel_combo");
    ASSERT_EQ(channels->count(), 9);
    EXPECT_EQ(channels->itemText(8).toStdString(), translate("zh-CN", "all_channels"));
    channels->setCurrentIndex(8);
    emit channels->activated(8);
    EXPECT_EQ(model().analysis().channel(), ChannelChoice::all());
    // The label is translated but the saved word is the fixed "all", so a state saved in one
    // language still works in another. choose_language below takes the display name, not the code.
    EXPECT_NE(state_text().find("\"channel\": \"all\""), std::string::npos);
    model().choose_language("한국어");
    EXPECT_EQ(channels->currentIndex(), 8) << "the choice stays across a switch";
    EXPECT_EQ(channels->currentText().toStdString(), translate("ko", "all_channels"));

    start();  // the next start shows the saved choice
    EXPECT_EQ(widget<QComboBox>("channel_combo")->currentIndex(), 8);
}

// Each entry of the two channel drop-downs is the choice it names: the one a report reads,
// and the one the next definition file is for (a saved choice shown at start: see above).
TEST_F(WindowTest, EachChannelEntryIsTheChoiceItNames) {
    start();
    // The two drop-downs place the "all" entry at opposite ends. Entry 0 is CAN 1 in the report
    // list and all channels in the target list; entry 8 is all channels in the first and CAN 8 in
    // the second. Mixing up the two orders would shift the choices by one.
    std::vector<ChannelChoice> report_order, target_order{ChannelChoice::all()};
    for (int number = 1; number <= kCanChannelCount; ++number) {
        report_order.push_back(ChannelChoice::can(number));
        target_order.push_back(ChannelChoice::can(number));
    }
    report_order.push_back(ChannelChoice::all());

    auto* channels = widget<QComboBox>("channel_combo");
    ASSERT_EQ(channels->count(), static_cast<int>(report_order.size()));
    for (int i = 0; i < channels->count(); ++i) {
        const ChannelChoice expected = report_order[static_cast<std::size_t>(i)];
        channels->setCurrentIndex(i);
        emit channels->activated(i);
        EXPECT_EQ(model().analysis().channel(), expected) << i;
        // The choice for all channels has no number and its label is translated, so just the
        // numbered entries are compared with text().
        if (expected.number()) {
            EXPECT_EQ(channels->itemText(i).toStdString(), expected.text());
        }
    }

    auto* targets = widget<QComboBox>("definition_channel_combo");
    ASSERT_EQ(targets->count(), static_cast<int>(target_order.size()));
    for (int i = 0; i < targets->count(); ++i) {
        targets->setCurrentIndex(i);
        emit targets->activated(i);
        EXPECT_EQ(model().analysis().definition_target(), target_order[static_cast<std::size_t>(i)]) << i;
    }
}

TEST_F(WindowTest, TheTimeRangeIsTypedBesideTheChannelAndComesBackAtTheNextStart) {
    start();
    auto* from = widget<QLineEdit>("time_start_entry");
    auto* to = widget<QLineEdit>("time_end_entry");
    EXPECT_EQ(from->placeholderText().toStdString(), translate("zh-CN", "time_start"));
    QTest::keyClicks(from, "1.5");
    QTest::keyClicks(to, "20");
    // The range keeps the typed text, "1.5" and "20", which is why the fields can show exactly the
    // same characters after the next start.
    EXPECT_EQ(model().analysis().time_range(), (TimeRange{"1.5", "20"}));
    EXPECT_FALSE(state_exists()) << "typing does not save";
    model().choose_language("English");  // a save, as every choice is
    EXPECT_EQ(from->placeholderText().toStdString(), translate("en", "time_start"));
    EXPECT_EQ(from->text().toStdString(), "1.5") << "what was typed stays across a switch";

    // The fields are looked up again below, because from and to were fetched from the window of
    // the first start.
    start();
    EXPECT_EQ(widget<QLineEdit>("time_start_entry")->text().toStdString(), "1.5");
    EXPECT_EQ(widget<QLineEdit>("time_end_entry")->text().toStdString(), "20");
}

TEST_F(WindowTest, ChoosingTheCurrentLanguageAgainChangesNothing) {
    start();
    // The missing state file at the end shows that neither call counted as a choice, since a real
    // switch saves the state. The pointer shows that the button survived both.
    QPointer<QPushButton> generate = widget("generate_button");
    model().choose_language("简体中文");
    model().choose_language("Klingon");  // no such display name: the language stays
    QApplication::processEvents();
    EXPECT_FALSE(generate.isNull());
    EXPECT_EQ(model().language_code(), "zh-CN");
    EXPECT_FALSE(state_exists());
}

}  // namespace
}  // namespace tolvane::app::test
