// Searching the signal index, and collecting signals in the analysis set.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

// Two signals of one name in two messages, and two messages of one name.
constexpr const char* kSearchDbc = R"(VERSION ""

BO_ 416 Engine: 8 Node
 SG_ Speed : 0|8@1+ (1,0) [0|255] "" Node
 SG_ Torque : 8|8@1+ (1,0) [0|255] "" Node

BO_ 512 Brake: 8 Node
 SG_ Speed : 0|8@1+ (1,0) [0|255] "" Node

BO_ 300 Body: 8 Node
 SG_ Level : 0|8@1+ (1,0) [0|255] "" Node

BO_ 301 Body: 8 Node
 SG_ Level : 8|8@1+ (1,0) [0|255] "" Node

BO_ 2566848770 Ext: 8 Node
 SG_ alpha : 0|8@1+ (1,0) [0|255] "" Node
)";

// A shown row: (signal, message, identifier).
using Row = std::vector<std::string>;

// Base of the index tests: a started window with the six signals of kSearchDbc, which SetUp()
// asserts so that row numbers in the tests can be relied on. rows_of() and shown_keys() read what
// the lists display, while chosen_keys() reads the analysis set from the model, so a test can
// compare the two sides. Row numbers refer to the list as currently filtered and sorted, not to
// the file's order.
class SignalIndexTest : public WindowTest {
protected:
    void SetUp() override {
        start();
        model().analysis().drop_files({temp.write("search.dbc", kSearchDbc)});
        ASSERT_EQ(model().analysis().definitions().size(), 6u);
    }

    std::vector<Row> rows_of(const char* list) const {
        std::vector<Row> rows;
        for (int i = 0; i < row_count(list); ++i)
            rows.push_back({cell(list, i, 0), cell(list, i, 1), cell(list, i, 2)});
        return rows;
    }

    // Keys in the order of the analysis set, each in the form "Message.Signal", such as
    // "Engine.Speed".
    std::vector<std::string> chosen_keys() const {
        std::vector<std::string> keys;
        for (const auto& definition : window->model().analysis().analysis_set().definitions())
            keys.push_back(definition.key());
        return keys;
    }
    // Builds the same "Message.Signal" form from the cells, message in column 1 and signal in
    // column 0.
    std::vector<std::string> shown_keys() const {
        std::vector<std::string> keys;
        for (int i = 0; i < row_count("signal_list"); ++i)
            keys.push_back(cell("signal_list", i, 1) + "." + cell("signal_list", i, 0));
        return keys;
    }
};

// Sorting ignores case, or "alpha" would come after "Torque". Brake's Speed precedes Engine's
// although Engine comes first in the file. The two Body.Level rows tie on both names and keep file
// order, 300 (0x12C) before 301 (0x12D). The identifier 2566848770 is 0x98FF0102; its top bit
// marks an extended frame, and the other bits show as 0x18FF0102.
TEST_F(SignalIndexTest, ListsEverySignalBySignalThenMessageNameKeepingFileOrderForTies) {
    EXPECT_EQ(rows_of("signal_list"), (std::vector<Row>{
                                          {"alpha", "Ext", "0x18FF0102"},
                                          {"Level", "Body", "0x12C"},
                                          {"Level", "Body", "0x12D"},
                                          {"Speed", "Brake", "0x200"},
                                          {"Speed", "Engine", "0x1A0"},
                                          {"Torque", "Engine", "0x1A0"},
                                      }));
    EXPECT_EQ(label_text("index_badge"), "6 / 6 条");
}

// A typed query and the keys expected in display order; two messages named Body make the same key
// appear twice.
struct SearchCase {
    std::string query;
    std::vector<std::string> keys;
};

class SearchTest : public SignalIndexTest, public testing::WithParamInterface<SearchCase> {};

// The query is typed into the entry, so the path from the key events to the list is covered as
// well. The list, the model's visible rows and the badge must agree on the count: "1A0" leaves two
// rows and "2 / 6 条".
TEST_P(SearchTest, FindsTheRowsWhoseSearchTextHoldsTheQuery) {
    QTest::keyClicks(widget<QLineEdit>("search_entry"), QString::fromStdString(GetParam().query));
    EXPECT_EQ(shown_keys(), GetParam().keys);
    EXPECT_EQ(model().analysis().visible_rows().size(), GetParam().keys.size());
    EXPECT_EQ(label_text("index_badge"), std::to_string(GetParam().keys.size()) + " / 6 条");
}

// The query is sought as one piece, not word by word. For Engine's Speed the key and the message
// name read "Engine.Speed Engine", which holds "speed engine"; "Brake.Speed Brake" does not.
INSTANTIATE_TEST_SUITE_P(
    Queries, SearchTest,
    testing::Values(
        SearchCase{"", {"Ext.alpha", "Body.Level", "Body.Level", "Brake.Speed", "Engine.Speed", "Engine.Torque"}},
        SearchCase{"1A0", {"Engine.Speed", "Engine.Torque"}},                           // the identifier in hexadecimal
        SearchCase{"0x1a0", {"Engine.Speed", "Engine.Torque"}}, SearchCase{"416", {}},  // not the decimal identifier
        SearchCase{"  SPEED \t", {"Brake.Speed", "Engine.Speed"}},                      // trimmed, any case
        SearchCase{"speed engine", {"Engine.Speed"}},  // spans the key and the message name
        SearchCase{"body.level", {"Body.Level", "Body.Level"}},
        SearchCase{"18ff0102", {"Ext.alpha"}},  // extended identifier, 29 bits
        SearchCase{"spe*d", {}}));              // no wildcards

TEST_F(SignalIndexTest, AddingKeepsTheFirstPlaceOfAKeyAndRemovingDropsIt) {
    model().analysis().search("speed");
    choose_rows("signal_list", {0, 1});
    widget("add_button")->click();
    EXPECT_EQ(chosen_keys(), (std::vector<std::string>{"Brake.Speed", "Engine.Speed"}));
    EXPECT_EQ(label_text("set_badge"), "2 已选");

    model().analysis().search("");
    // In the full list rows 5 and 4 are Engine.Torque and Engine.Speed. Engine.Speed is already
    // collected and keeps its second place; Torque goes to the end, so the set grows from two to
    // three.
    choose_rows("signal_list", {5, 4});
    widget("add_button")->click();
    EXPECT_EQ(chosen_keys(), (std::vector<std::string>{"Brake.Speed", "Engine.Speed", "Engine.Torque"}));
    EXPECT_EQ(label_text("set_badge"), "3 已选");

    ASSERT_EQ(rows_of("selection_list")[0], (Row{"Speed", "Brake", "0x200"}));
    // Both rows count from the list before the removal: 0 is Brake.Speed and 2 is Engine.Torque,
    // which leaves Engine.Speed.
    choose_rows("selection_list", {0, 2});
    widget("remove_button")->click();
    EXPECT_EQ(chosen_keys(), (std::vector<std::string>{"Engine.Speed"}));
    EXPECT_EQ(label_text("set_badge"), "1 已选");
}

TEST_F(SignalIndexTest, ALeftDoubleClickOrEnterAddsAndTheDeleteKeyRemoves) {
    window->show();
    window->activateWindow();
    // Focus and key delivery need an active window, so the test waits for it before sending input.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* list = widget<QTreeView>("signal_list");
    // Row 5 is Engine.Torque. The point is in viewport coordinates, which is why the mouse events
    // go to the viewport and not to the view.
    const QPoint torque = list->visualRect(list->model()->index(5, 0)).center();
    QTest::mouseDClick(list->viewport(), Qt::RightButton, {}, torque);
    EXPECT_TRUE(chosen_keys().empty());
    // The plain click presses the row first, as a real double click does; the signal must still be
    // added just once.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, torque);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, torque);
    EXPECT_EQ(chosen_keys(), (std::vector<std::string>{"Engine.Torque"}));

    list->setFocus();
    choose_rows("signal_list", {0});
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(chosen_keys(), (std::vector<std::string>{"Engine.Torque", "Ext.alpha"}));

    auto* chosen = widget<QTreeView>("selection_list");
    chosen->setFocus();
    choose_rows("selection_list", {0, 1});
    // Sent to the window, not to a list: the key goes where the focus is, hence the setFocus()
    // above.
    QTest::keyClick(window->windowHandle(), Qt::Key_Delete);
    EXPECT_TRUE(chosen_keys().empty());
}

// The second file has the same content and so the same keys, yet the set is emptied: signals are
// not carried over by name.
TEST_F(SignalIndexTest, ANewDefinitionFileEmptiesTheAnalysisSet) {
    choose_rows("signal_list", {0});
    widget("add_button")->click();
    dialogs.open_answers.push_back(temp.write("other.dbc", kSearchDbc));
    widget("definition_button")->click();
    EXPECT_TRUE(chosen_keys().empty());
    EXPECT_EQ(status(), "协议已索引 · other.dbc · 6 条信号");
    EXPECT_NE(state_text().find("other.dbc"), std::string::npos);
}

TEST_F(SignalIndexTest, AFileImportedForOneChannelJoinsTheFileForEveryChannel) {
    auto* targets = widget<QComboBox>("definition_channel_combo");
    EXPECT_EQ(targets->currentText().toStdString(), "全部通道");
    targets->setFocus();
    // Two steps down from the entry for every channel reach CAN 2. The combo decides which channel
    // the next import belongs to, and the entry beside it shows that channel's file.
    QTest::keyClick(targets, Qt::Key_Down);
    QTest::keyClick(targets, Qt::Key_Down);
    ASSERT_EQ(targets->currentText().toStdString(), "CAN 2");
    EXPECT_EQ(widget<QLineEdit>("definition_entry")->text().toStdString(), "") << "CAN 2 has no file yet";
    // Identifier 416 is also Engine's in search.dbc, so both files describe 0x1A0 and still have
    // to stand side by side: 6 + 1 = 7 definitions.
    const std::string chassis =
        temp.write("chassis.dbc", "BO_ 416 Chassis: 8 X\n SG_ Roll : 0|8@1+ (1,0) [0|0] \"\" X\n");
    dialogs.open_answers.push_back(chassis);
    widget("definition_button")->click();

    EXPECT_EQ(model().analysis().definitions().size(), 7u) << "the file for every channel stays";
    EXPECT_EQ(widget<QLineEdit>("definition_entry")->text().toStdString(), chassis);
    // The channel prefix is part of the searched text, so "can 2" finds the imported signal and
    // none of the shared ones.
    QTest::keyClicks(widget<QLineEdit>("search_entry"), "can 2");
    EXPECT_EQ(rows_of("signal_list"), (std::vector<Row>{{"CAN 2: Roll", "Chassis", "0x1A0"}}));
    EXPECT_NE(state_text().find("\"definition_paths\": {\n    \"2\": "), std::string::npos) << state_text();
    EXPECT_NE(state_text().find("search.dbc"), std::string::npos);
}

TEST_F(SignalIndexTest, TheKeyboardAloneSearchesAndCollects) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* search = widget<QLineEdit>("search_entry");
    auto* list = widget<QTreeView>("signal_list");
    search->setFocus();
    QTest::keyClicks(search, "speed");
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_TRUE(list->hasFocus()) << "Down goes on from the search into the index";
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Return);
    // The expected key is looked up through visible_rows(), which maps a row of the filtered list
    // to its definition in the index.
    EXPECT_EQ(chosen_keys(),
              std::vector<std::string>{
                  model().analysis().signal_index().definition(model().analysis().visible_rows()[0]).key()});

    // Tabbing into a list leaves a current row without a selection: Enter adds that row.
    list->clearSelection();
    // NoUpdate moves the current row without selecting it, which is the state to test.
    list->selectionModel()->setCurrentIndex(list->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(list->selectionModel()->selectedRows().empty());
    // Key_Enter is the keypad's key, Key_Return the main one; both have to add.
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(chosen_keys().size(), 2u);
}

TEST_F(SignalIndexTest, ASignalSetIsSavedByNameAndAddedAgainFromItsMenu) {
    model().analysis().add_signals({0, 1});
    const std::vector<std::string> chosen = chosen_keys();
    auto* sets = widget("signal_sets_button")->menu();
    ASSERT_NE(sets, nullptr);
    // The menu is filled when it is about to show, so the signal is emitted by hand instead of
    // opening a popup. It is emitted again below to pick up the saved set.
    emit sets->aboutToShow();
    ASSERT_EQ(sets->actions().size(), 1) << "only the save entry while no set is saved";
    // The name has to be queued before the trigger, which asks for it.
    dialogs.text_answers.push_back("speed & level");
    sets->actions()[0]->trigger();
    EXPECT_EQ(status(), translate("zh-CN", "signal_set_saved", {{"name", "speed & level"}, {"count", 2}}));

    model().analysis().remove_signals({0, 1});
    ASSERT_TRUE(chosen_keys().empty());
    emit sets->aboutToShow();
    ASSERT_EQ(sets->actions().size(), 3);  // save, a separator, the saved set
    // Qt menus read a single & as a mnemonic mark, so it is doubled in the action's text while the
    // saved name keeps one.
    EXPECT_EQ(sets->actions()[2]->text().toStdString(), "speed && level") << "the name's & is no shortcut key";
    sets->actions()[2]->trigger();
    EXPECT_EQ(chosen_keys(), chosen);
    EXPECT_EQ(row_count("selection_list"), 2);
}

}  // namespace
}  // namespace tolvane::app::test
