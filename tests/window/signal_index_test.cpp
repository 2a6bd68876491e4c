// Searching the signal index, and collecting signals in the analysis set.
#include <QTreeWidget>

#include "window_fixture.hpp"

namespace tolvane::app::test {
namespace {

// Two signals of one name in two messages, and two messages of one name.
constexpr const char* SEARCH_DBC = R"(VERSION ""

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

// A shown row: (row id, signal, message, identifier).
using Row = std::vector<std::string>;

std::vector<Row> rows_of(QTreeWidget* tree) {
    std::vector<Row> rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const auto* item = tree->topLevelItem(i);
        rows.push_back({item->data(0, Qt::UserRole).toString().toStdString(), item->text(0).toStdString(),
                        item->text(1).toStdString(), item->text(2).toStdString()});
    }
    return rows;
}

class SignalIndexTest : public WindowTest {
protected:
    void SetUp() override {
        start();
        app->_load_definition(temp.write("search.dbc", SEARCH_DBC));
        ASSERT_EQ(app->definitions.size(), 6u);
    }

    void select_rows(QTreeWidget* tree, std::initializer_list<int> rows) {
        tree->clearSelection();
        for (int row : rows) tree->topLevelItem(row)->setSelected(true);
    }

    std::vector<std::string> chosen_keys() const {
        std::vector<std::string> keys;
        for (const auto& [key, definition] : app->selected_signals.entries()) keys.push_back(key);
        return keys;
    }
};

TEST_F(SignalIndexTest, ListsEverySignalBySignalThenMessageNameKeepingFileOrderForTies) {
    EXPECT_EQ(rows_of(app->signal_tree), (std::vector<Row>{
                                             {"signal-0", "alpha", "Ext", "0x18FF0102"},
                                             {"signal-1", "Level", "Body", "0x12C"},
                                             {"signal-2", "Level", "Body", "0x12D"},
                                             {"signal-3", "Speed", "Brake", "0x200"},
                                             {"signal-4", "Speed", "Engine", "0x1A0"},
                                             {"signal-5", "Torque", "Engine", "0x1A0"},
                                         }));
    EXPECT_EQ(app->library_count_text.get(), "6 / 6 条");
}

struct SearchCase {
    std::string query;
    std::vector<std::string> row_ids;
};

class SearchTest : public SignalIndexTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, FindsTheRowsWhoseSearchTextHoldsTheQuery) {
    app->search_text.set(GetParam().query);
    std::vector<std::string> ids;
    for (const auto& row : rows_of(app->signal_tree)) ids.push_back(row[0]);
    EXPECT_EQ(ids, GetParam().row_ids);
    EXPECT_EQ(app->visible_signals.size(), ids.size());
    EXPECT_EQ(app->library_count_text.get(), std::to_string(ids.size()) + " / 6 条");
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SearchTest,
    testing::Values(SearchCase{"", {"signal-0", "signal-1", "signal-2", "signal-3", "signal-4", "signal-5"}},
                    SearchCase{"1A0", {"signal-4", "signal-5"}},  // the identifier in hexadecimal
                    SearchCase{"0x1a0", {"signal-4", "signal-5"}}, SearchCase{"416", {}},  // not the decimal identifier
                    SearchCase{"  SPEED \t", {"signal-3", "signal-4"}},                    // trimmed, any case
                    SearchCase{"speed engine", {"signal-4"}},  // spans the key and the message name
                    SearchCase{"body.level", {"signal-1", "signal-2"}},
                    SearchCase{"18ff0102", {"signal-0"}},  // extended identifier, 29 bits
                    SearchCase{"spe*d", {}}));             // no wildcards

TEST_F(SignalIndexTest, AddingKeepsTheFirstPlaceOfAKeyAndRemovingDropsIt) {
    app->search_text.set("speed");
    select_rows(app->signal_tree, {0, 1});
    app->_add_selected_signal();
    EXPECT_EQ(chosen_keys(), (std::vector<std::string>{"Brake.Speed", "Engine.Speed"}));
    EXPECT_EQ(app->selected_count_text.get(), "2 已选");

    app->search_text.set("");
    select_rows(app->signal_tree, {5, 4});
    app->_add_selected_signal();
    EXPECT_EQ(chosen_keys(), (std::vector<std::string>{"Brake.Speed", "Engine.Speed", "Engine.Torque"}));
    EXPECT_EQ(app->selected_count_text.get(), "3 已选");

    ASSERT_EQ(rows_of(app->selection_tree)[0], (Row{"Brake.Speed", "Speed", "Brake", "0x200"}));
    select_rows(app->selection_tree, {0, 2});
    app->_remove_selected_signal();
    EXPECT_EQ(chosen_keys(), (std::vector<std::string>{"Engine.Speed"}));
    EXPECT_EQ(app->selected_count_text.get(), "1 已选");
}

TEST_F(SignalIndexTest, ALeftDoubleClickAddsAndTheDeleteKeyRemoves) {
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    QTreeWidget* tree = app->signal_tree;
    const QPoint torque = tree->visualItemRect(tree->topLevelItem(5)).center();
    QTest::mouseDClick(tree->viewport(), Qt::RightButton, {}, torque);
    EXPECT_TRUE(app->selected_signals.empty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, torque);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, torque);
    EXPECT_EQ(chosen_keys(), (std::vector<std::string>{"Engine.Torque"}));

    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    app->selection_tree->setFocus();
    select_rows(app->selection_tree, {0});
    QTest::keyClick(root->windowHandle(), Qt::Key_Delete);
    EXPECT_TRUE(app->selected_signals.empty());
}

TEST_F(SignalIndexTest, ANewDefinitionFileEmptiesTheAnalysisSet) {
    select_rows(app->signal_tree, {0});
    app->_add_selected_signal();
    dialogs.open_answers.push_back(temp.write("other.dbc", SEARCH_DBC));
    app->_select_definition();
    EXPECT_TRUE(app->selected_signals.empty());
    EXPECT_EQ(status(), "协议已索引 · other.dbc · 6 条信号");
    EXPECT_NE(state_text().find("other.dbc"), std::string::npos);
}

}  // namespace
}  // namespace tolvane::app::test
