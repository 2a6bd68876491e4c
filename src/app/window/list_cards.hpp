/*
 * Two sibling frames, each holding the window model by reference and a SignalListModel beside its
 * tree view. The window pushes content in through the show_ methods, and the cards reach back to
 * the model through that reference. They don't own the model, so both have to be destroyed before
 * it.
 */
#pragma once
// The signal index with its search, and the analysis set with the report's buttons.
#include <QFrame>

#include "app/window/card_parts.hpp"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

namespace tolvane::app {

class IndexCard : public QFrame {
    Q_OBJECT

public:
    IndexCard(MainWindowModel& model, QWidget* parent);

    void retranslate();
    void show_index(const SignalIndex& index, const std::vector<std::size_t>& visible, const std::string& count_text);
    // Changes the count alone, so MainWindow::show_counts can refresh it without handing the
    // records over again.
    void show_count(const std::string& count_text);
    void show_search(const std::string& query);
    // Lets the window put the first keyboard focus here after building its layout.
    QLineEdit* search_entry() const { return search_; }

private:
    void add_chosen();

    MainWindowModel& model_;
    CardTexts texts_;
    SignalListModel* rows_;
    QLabel* badge_;
    QLineEdit* search_;
    QTreeView* list_;
};

class AnalysisSetCard : public QFrame {
    Q_OBJECT

public:
    AnalysisSetCard(MainWindowModel& model, QWidget* parent);

    void retranslate();
    void show_set(const AnalysisSet& set, const std::string& count_text);
    void show_count(const std::string& count_text);
    void show_controls(const ControlState& controls);

private:
    void remove_chosen();
    void fill_sets_menu(QMenu* menu);

    MainWindowModel& model_;
    CardTexts texts_;
    SignalListModel* rows_;
    QLabel* badge_;
    QPushButton* sets_button_;
    QTreeView* list_;
    QPushButton* generate_button_;
    QPushButton* open_button_;
};

}  // namespace tolvane::app
