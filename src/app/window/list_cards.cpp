/*
 * Builds the two list cards: the searchable signal index, and the analysis set with its saved sets
 * and report buttons. What the user does becomes a call to the model's analysis or report part,
 * run through the model's guard. The cards do not change their own rows or badges in response;
 * those change when show_index, show_set or show_count is called. Selections travel as row
 * positions that chosen_rows reads at the moment of the action, so they refer to the list as it is
 * then shown.
 */
#include "app/window/list_cards.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/window/event_hook.hpp"
#include "app/window/signal_list_model.hpp"

namespace tolvane::app {
namespace {

// The selected rows of a list, in list order; without a selection, the current row (where
// the keyboard put it, as after tabbing into the list).
std::vector<std::size_t> chosen_rows(QTreeView* list) {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(index.row()));
    // An empty list has no valid current index, so the result can be empty and callers pass it on
    // like that.
    if (rows.empty() && list->currentIndex().isValid())
        rows.push_back(static_cast<std::size_t>(list->currentIndex().row()));
    // The selection model does not promise list order: rows picked as 4, then 1, are handed on as
    // 1, 4.
    std::ranges::sort(rows);
    return rows;
}

bool is_key(QEvent* event, std::initializer_list<int> keys) {
    // A hook sees events of every type, so the type must be checked before the cast. Modifiers are
    // not looked at: Shift+Enter counts as Enter.
    if (event->type() != QEvent::KeyPress) return false;
    const int pressed = static_cast<QKeyEvent*>(event)->key();
    return std::ranges::find(keys, pressed) != keys.end();
}

// The headings follow the column order; "CAN ID" is the same in every language.
void set_list_headings(SignalListModel* rows, const ModelContext& context) {
    rows->set_headings({q(context.text("signal")), q(context.text("message")), "CAN ID"});
}

// The list in a card-coloured frame of its own, as the grid cell holds it.
QWidget* list_cell(QWidget* parent, QTreeView*& list, SignalListModel* rows, const std::vector<int>& widths,
                   const char* object_name) {
    // The list comes back through the reference parameter, so the card's member is set once this
    // returns.
    auto* container = frame_with_look(parent, "Card");
    auto* cell = bare_layout<QGridLayout>(container);
    list = make_signal_list(container, rows, widths, object_name);
    cell->addWidget(list, 0, 0);
    return container;
}

}  // namespace

IndexCard::IndexCard(MainWindowModel& model, QWidget* parent)
    : QFrame(parent), model_(model), rows_(new SignalListModel(this)), badge_(new QLabel) {
    QWidget* content = outline_card(this, "AccentRail");
    auto* grid = bare_layout<QGridLayout>(content);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    // Row 2 holds the list, which takes the spare height; heading and search row keep theirs.
    grid->setRowStretch(2, 1);
    badge_->setObjectName("index_badge");
    grid->addWidget(make_section_heading(content, "03 / SIGNAL INDEX", "signal_index", "signal_hint", badge_, texts_),
                    0, 0);

    auto* search_row = frame_with_look(content, "Card");
    auto* row = bare_layout<QHBoxLayout>(search_row);
    row->setSpacing(9);
    search_ = new QLineEdit(search_row);
    search_->setObjectName("search_entry");
    // A drop over the field is offered to its parents instead of being inserted as text.
    search_->setAcceptDrops(false);
    // textEdited fires for the user's edits and not for setText, so show_search starts no new
    // search. The handler needs the typed text, which guarded cannot pass on, so it calls
    // run_handler itself.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        model_.context().run_handler([&] { model_.analysis().search(typed.toStdString()); });
    });
    row->addWidget(search_, 1);
    auto* add = make_button(search_row, "Secondary", "add_button");
    texts_.bind(add, "add_analysis");
    connect(add, &QPushButton::clicked, this, &IndexCard::add_chosen);
    row->addWidget(add);
    grid->addWidget(search_row, 1, 0);

    // This sets list_, so it must come before the hooks and connections below that use it.
    grid->addWidget(list_cell(content, list_, rows_, {250, 190, 96}, "signal_list"), 2, 0);
    EventHook::install(list_, [this](QEvent* event) {  // Enter adds the chosen rows
        if (!is_key(event, {Qt::Key_Return, Qt::Key_Enter})) return false;
        add_chosen();
        return true;
    });
    // Down in the search goes on into the index, at its first row when none is current.
    EventHook::install(search_, [this](QEvent* event) {
        // With an empty index, Down stays with the search field; past this check, row 0 exists.
        if (!is_key(event, {Qt::Key_Down}) || list_->model()->rowCount() == 0) return false;
        list_->setFocus(Qt::TabFocusReason);
        // A row that is current already is kept. Otherwise row 0 becomes current and the only one
        // selected. Enter works in both cases, since chosen_rows falls back to the current row.
        if (!list_->currentIndex().isValid())
            list_->selectionModel()->setCurrentIndex(list_->model()->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    });
    connect(list_, &QTreeView::doubleClicked, this, &IndexCard::add_chosen);
}

void IndexCard::retranslate() {
    texts_.apply(model_.context());
    set_list_headings(rows_, model_.context());
}

void IndexCard::show_index(const SignalIndex& index, const std::vector<std::size_t>& visible,
                           const std::string& count_text) {
    rows_->show_index(index, visible);
    badge_->setText(q(count_text));
}

// The badge is not bound in texts_, so retranslate leaves it alone; this sets its text in a new
// language without touching the rows.
void IndexCard::show_count(const std::string& count_text) { badge_->setText(q(count_text)); }

void IndexCard::show_search(const std::string& query) {
    // Setting equal text again would still move the cursor to the end and clear the undo history,
    // which would disturb a user who is typing.
    if (search_->text() != q(query)) search_->setText(q(query));
}

// Shared by the button, Enter and double click. The rows are positions in the filtered list as
// shown, not positions in the whole index.
void IndexCard::add_chosen() {
    model_.context().run_handler([this] { model_.analysis().add_signals(chosen_rows(list_)); });
}

AnalysisSetCard::AnalysisSetCard(MainWindowModel& model, QWidget* parent)
    : QFrame(parent), model_(model), rows_(new SignalListModel(this)), badge_(new QLabel) {
    QWidget* content = outline_card(this, "SuccessRail");
    auto* grid = bare_layout<QGridLayout>(content);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    badge_->setObjectName("set_badge");
    // Saved signal sets, under the badge: saving asks for a name; each saved set adds its signals.
    sets_button_ = make_button(content, "Quiet", "signal_sets_button");
    texts_.bind(sets_button_, "signal_sets");
    auto* sets = new QMenu(sets_button_);
    sets->setObjectName("signal_sets_menu");
    // Filled anew at each opening, so the menu shows the sets that exist then, in the current
    // language, and needs no binding in texts_.
    connect(sets, &QMenu::aboutToShow, this, [this, sets] { fill_sets_menu(sets); });
    sets_button_->setMenu(sets);
    grid->addWidget(make_section_heading(content, "04 / ANALYSIS SET", "analysis_set", "analysis_hint", badge_, texts_,
                                         sets_button_),
                    0, 0);

    grid->addWidget(list_cell(content, list_, rows_, {165, 135, 82}, "selection_list"), 1, 0);
    // WidgetShortcut limits Delete to the time the list itself has the focus, so the key still
    // edits text in other fields.
    auto* remove_key = new QShortcut(QKeySequence(Qt::Key_Delete), list_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove_key, &QShortcut::activated, this, &AnalysisSetCard::remove_chosen);

    // One row, so that the report's buttons stay in view at the window's minimum size.
    auto* footer = frame_with_look(content, "Card");
    auto* row = bare_layout<QHBoxLayout>(footer);
    row->setSpacing(8);
    auto* remove = make_button(footer, "Quiet", "remove_button");
    texts_.bind(remove, "remove_selected");
    connect(remove, &QPushButton::clicked, this, &AnalysisSetCard::remove_chosen);
    row->addWidget(remove);
    row->addStretch(1);
    open_button_ = make_button(footer, "Quiet", "open_button");
    texts_.bind(open_button_, "open_report");
    // Disabled until show_controls says otherwise.
    open_button_->setEnabled(false);
    connect(open_button_, &QPushButton::clicked, this, guarded(model_, [this] { model_.report().open_report(); }));
    row->addWidget(open_button_);
    generate_button_ = make_button(footer, "Primary", "generate_button");
    texts_.bind(generate_button_, "generate_report");
    connect(generate_button_, &QPushButton::clicked, this,
            guarded(model_, [this] { model_.report().generate_report(); }));
    row->addWidget(generate_button_);
    grid->addWidget(footer, 2, 0);
}

void AnalysisSetCard::retranslate() {
    texts_.apply(model_.context());
    set_list_headings(rows_, model_.context());
}

void AnalysisSetCard::show_set(const AnalysisSet& set, const std::string& count_text) {
    rows_->show_definitions(set.definitions());
    badge_->setText(q(count_text));
}

void AnalysisSetCard::show_count(const std::string& count_text) { badge_->setText(q(count_text)); }

void AnalysisSetCard::show_controls(const ControlState& controls) {
    generate_button_->setEnabled(controls.generate);
    open_button_->setEnabled(controls.open_report);
}

void AnalysisSetCard::fill_sets_menu(QMenu* menu) {
    // Clearing deletes the actions the menu owns and their connections with them, so repeated
    // openings do not pile up handlers.
    menu->clear();
    QAction* save = menu->addAction(q(model_.context().text("save_signal_set")));
    connect(save, &QAction::triggered, this, guarded(model_, [this] { model_.analysis().save_signal_set(); }));
    const auto names = model_.analysis().signal_set_names();
    // Without saved sets the menu is the save item alone, with no separator under it.
    if (!names.empty()) menu->addSeparator();
    for (const auto& name : names) {
        QAction* load = menu->addAction(q(name).replace('&', "&&"));  // a name's "&" is no shortcut
        // The name is captured by value because the handler runs after this list of names is gone.
        // It is the name as saved: "R&D" loads as "R&D", though the action's text holds "R&&D".
        connect(load, &QAction::triggered, this,
                guarded(model_, [this, name] { model_.analysis().load_signal_set(name); }));
    }
}

// Shared by the button and the Delete key. All rows go to the model in one call, so every position
// refers to the list before anything is removed.
void AnalysisSetCard::remove_chosen() {
    model_.context().run_handler([this] { model_.analysis().remove_signals(chosen_rows(list_)); });
}

}  // namespace tolvane::app
