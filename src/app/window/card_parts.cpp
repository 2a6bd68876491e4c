/*
 * Builds the pieces the cards share: styled frames, labels and buttons, outlined cards, section
 * headings and three-column signal lists. Rules for one widget, such as Enter on a button or
 * refitting the list's columns, are attached through EventHook instead of a subclass. Texts that
 * depend on the language are not set while building: make_section_heading only binds its labels to
 * the card's CardTexts. They stay empty until CardTexts::apply runs, so a card needs one apply
 * before it is shown and another on a language switch.
 */
#include "app/window/card_parts.hpp"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/window/event_hook.hpp"
#include "app/window/signal_list_model.hpp"
#include "app/window/style_sheet.hpp"

namespace tolvane::app {

namespace {

// A list that asks for no more height than its minimum: the window's wrapped labels make
// its scroll area size the cards by their preferred heights, and a list that asked for
// more would push the buttons below it out of view at the window's minimum size. The
// lists take the room that is left through their stretch instead.
class ShrinkingTreeView : public QTreeView {
public:
    using QTreeView::QTreeView;
    // The minimum is read at each call, so the 44 that make_signal_list sets later is the
    // preferred height too.
    QSize sizeHint() const override { return {QTreeView::sizeHint().width(), minimumHeight()}; }
};

}  // namespace

QWidget* frame_with_look(QWidget* parent, const char* look) {
    auto* frame = new QWidget(parent);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    set_look(frame, look);
    return frame;
}

QLabel* make_label(QWidget* parent, const QString& text, const char* look) {
    auto* made = new QLabel(text, parent);
    set_look(made, look);
    return made;
}

QPushButton* make_button(QWidget* parent, const char* look, const char* object_name) {
    auto* made = new QPushButton(parent);
    made->setObjectName(object_name);
    set_look(made, look);
    made->setCursor(Qt::PointingHandCursor);
    // Enter is consumed even while the button is disabled, so it does not travel on to a parent.
    // Other keys, Space among them, keep QPushButton's own handling.
    EventHook::install(made, [made](QEvent* event) {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        if (made->isEnabled()) made->click();
        return true;
    });
    return made;
}

// The caller lays out its widgets on the returned content, since the card itself already carries
// the row layout made here. The margin of 1 keeps rail and content off the card's outline.
QWidget* outline_card(QFrame* card, const char* rail_look) {
    set_look(card, "CardOutline");
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    auto* rail = new QFrame(card);
    set_look(rail, rail_look);
    rail->setFixedWidth(4);
    row->addWidget(rail);
    auto* content = frame_with_look(card, "Card");
    // These margins belong to the widget, not to a layout, so they remain when the caller puts a
    // bare_layout with zero margins on it.
    content->setContentsMargins(16, 12, 16, 12);
    row->addWidget(content, 1);
    return content;
}

QWidget* make_section_heading(QWidget* parent, const char* eyebrow, std::string_view title_key,
                              std::string_view hint_key, QLabel* badge, CardTexts& texts, QWidget* below_badge) {
    auto* heading = frame_with_look(parent, "Card");
    auto* grid = bare_layout<QGridLayout>(heading);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(0);
    stack->addWidget(make_label(heading, eyebrow, "Step"));
    stack->addSpacing(2);
    auto* title = make_label(heading, {}, "SectionTitle");
    texts.bind(title, title_key);
    stack->addWidget(title);
    stack->addSpacing(1);
    auto* hint = make_label(heading, {}, "CardHint");
    hint->setWordWrap(true);
    texts.bind(hint, hint_key);
    stack->addWidget(hint);
    grid->addLayout(stack, 0, 0);
    // The caller may create the badge without a parent; from here the heading owns it, and the
    // caller's pointer is good as long as the heading lives.
    badge->setParent(heading);
    set_look(badge, "Count");
    auto* badge_column = new QVBoxLayout;
    badge_column->setContentsMargins(0, 4, 0, 0);
    badge_column->addWidget(badge, 0, Qt::AlignRight | Qt::AlignTop);
    if (below_badge) badge_column->addWidget(below_badge, 0, Qt::AlignRight);
    badge_column->addStretch(1);
    // Adding the column to the heading's grid also makes the heading the parent of below_badge,
    // wherever the caller created it.
    grid->addLayout(badge_column, 0, 1);
    return heading;
}

// The widths need at least three entries, one per column; the resize handler keeps its own copy,
// so a temporary will do.
QTreeView* make_signal_list(QWidget* parent, SignalListModel* rows, const std::vector<int>& widths,
                            const char* object_name) {
    auto* view = new ShrinkingTreeView(parent);
    view->setObjectName(object_name);
    view->setModel(rows);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    // Whole-row selection matters to callers: selectedRows() reports only rows selected in every
    // column.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // An always visible bar keeps the viewport's width the same whether the list is short or long,
    // so the columns do not jump as rows come and go.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* header = view->header();
    header->setMinimumSectionSize(60);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    view->setMinimumHeight(44);  // the lists give way first when the window is small
    for (int column = 0; column < 3; ++column) view->setColumnWidth(column, widths[column]);
    // Watches the viewport, whose width leaves out the scroll bar, and returns false so that the
    // resize is still handled as usual.
    EventHook::install(view->viewport(), [view, widths](QEvent* event) {
        if (event->type() != QEvent::Resize) return false;
        const int width = view->viewport()->width(), natural = widths[0] + widths[1] + widths[2];
        if (width >= natural) {  // the name columns share the extra width; the identifier keeps its own
            // With widths 250, 190, 96 (536 in all) and a viewport of 601, extra is 65: the
            // columns become 282, 223 and 96. The second takes the odd pixel, so the sum is
            // exactly 601.
            const int extra = width - natural;
            view->setColumnWidth(0, widths[0] + extra / 2);
            view->setColumnWidth(1, widths[1] + extra - extra / 2);
            view->setColumnWidth(2, widths[2]);
        } else {  // narrower than its columns: each gives up its share
            // With the same widths and a viewport of 400, integer division gives 186, 141 and 71.
            // The divisor cannot be zero here, as it is greater than a width.
            for (int column = 0; column < 3; ++column)
                view->setColumnWidth(column, std::max(60, widths[column] * width / natural));
        }
        return false;
    });
    return view;
}

void ignore_wheel_without_focus(QWidget* combo) {
    combo->setFocusPolicy(Qt::StrongFocus);  // a wheel changes it only once it has the focus
    EventHook::install(combo, [combo](QEvent* event) {
        if (event->type() != QEvent::Wheel || combo->hasFocus()) return false;
        // Ignored but reported as handled: the drop-down never sees the wheel, while Qt offers the
        // event to the parent, so the surrounding area can scroll.
        event->ignore();
        return true;
    });
}

QString with_last_letters_together(const QString& text) {
    // Digits count as letters here. Surrogates do not, so the joiner never lands inside a pair.
    const auto is_letter = [](QChar c) { return !c.isSpace() && !c.isPunct() && !c.isSymbol() && !c.isSurrogate(); };
    qsizetype last = text.size() - 1;
    while (last > 0 && !is_letter(text[last])) --last;
    // For "します。" the loop steps back from index 3 to 2, and the joiner goes in between "ま" and
    // "す". Empty text starts at -1 and comes back unchanged, as does text whose last letter stands
    // alone.
    if (last < 1 || !is_letter(text[last - 1])) return text;
    QString joined = text;
    joined.insert(last, QChar(0x2060));
    return joined;
}

// The bound widgets are not owned and must still exist here, and the keys are views, so they must
// come from storage that lasts, such as literals.
void CardTexts::apply(const ModelContext& context) const {
    for (const auto& [label, key] : labels_) {
        const QString text = q(context.text(key));
        label->setText(label->wordWrap() ? with_last_letters_together(text) : text);
    }
    for (const auto& [button, key] : buttons_) button->setText(q(context.text(key)));
    for (const auto& [entry, key] : entries_) entry->setPlaceholderText(q(context.text(key)));
}

}  // namespace tolvane::app
