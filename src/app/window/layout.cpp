// The window's widgets: header, the two source cards, the signal index beside the
// analysis set, and the status bar. Rebuilt whole on every language switch.
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "app/core/app_data.hpp"
#include "app/core/resources.hpp"
#include "app/core/saved_state.hpp"
#include "app/window/startup_steps.hpp"
#include "app/window/event_hook.hpp"
#include "app/window/guarded.hpp"
#include "app/window/palette.hpp"
#include "app/window/ruzede_app.hpp"
#include "app/window/style_sheet.hpp"
#include "common/ascii.hpp"
#include "i18n/language.hpp"

namespace tolvane::app {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string upper(std::string_view text) { return ascii_upper(text); }

// A layout on `widget` without margins of its own; the gaps are set where they are used.
template <class Layout>
Layout* bare_layout(QWidget* widget) {
    // Constructing the layout with the widget as parent installs it there at once, and the widget
    // then owns it. A widget takes one layout only, so call this once per widget.
    auto* layout = new Layout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QWidget* frame_with_look(QWidget* parent, const char* look) {
    auto* frame = new QWidget(parent);
    // Makes the plain widget paint the background that the style sheet gives it.
    frame->setAttribute(Qt::WA_StyledBackground, true);
    // The look is set before the frame is first shown, so its first polish already picks the right
    // style rules.
    set_look(frame, look);
    return frame;
}

}  // namespace

// Texts are looked up once, at creation. A button therefore keeps the language it was built in,
// which is why a language switch rebuilds the widgets instead of relabelling them.
QPushButton* RuzedeApp::_button(QWidget* parent, std::string_view key, const char* look) {
    auto* button = new QPushButton(q(_t(key)), parent);
    set_look(button, look);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Unlike _button, this takes finished text and not a key: callers pass translated text through _t,
// fixed text as it stands, or an empty string when a binding supplies the content.
QLabel* RuzedeApp::_label(QWidget* parent, const std::string& text, const char* look) {
    auto* label = new QLabel(q(text), parent);
    set_look(label, look);
    return label;
}

// Replaces everything under shell_ and is called again for each rebuild. Members such as
// update_button and signal_tree are pointed at the new widgets by the builders, so a widget
// pointer taken before this call must not be used afterwards.
void RuzedeApp::_build_layout() {
    // This has to come first: the builders below attach the new widgets through the same
    // bindings_, so a release after them would reach the new bindings too.
    bindings_.release();
    // On the first build root has no layout, the cast gives null and the grid is created. Later
    // builds find that grid again and reuse it, since root can't take a second one.
    auto* grid = qobject_cast<QGridLayout*>(root->layout());
    if (!grid) {
        grid = bare_layout<QGridLayout>(root);
        grid->setRowStretch(0, 1);
        grid->setColumnStretch(0, 1);
    }
    if (shell_) {
        // The old widgets may be running the handler that got us here: hide them now, delete them later.
        shell_->hide();
        // Removing the old shell from the grid frees cell 0,0 for the new one but does not delete
        // it. It stays a child of root until deleteLater takes effect back in the event loop.
        grid->removeWidget(shell_);
        shell_->deleteLater();
    }

    shell_ = frame_with_look(root, "Header");
    shell_->setObjectName("shell");
    auto* shell = new QGridLayout(shell_);
    shell->setContentsMargins(22, 18, 22, 16);
    shell->setHorizontalSpacing(0);
    shell->setVerticalSpacing(12);
    // Row 2, the workspace, takes all spare height. The header (0), the source cards (1) and the
    // status bar (3) keep the height they ask for.
    shell->setColumnStretch(0, 1);
    shell->setRowStretch(2, 1);
    grid->addWidget(shell_, 0, 0);

    // Each builder puts its frame into a fixed row of the shell, so the picture doesn't depend on
    // the order of these calls. The Tab order does: by default Qt moves the focus in the order of
    // creation.
    _build_header(shell);
    _build_source_stage(shell);
    _build_workspace(shell);
    _build_status_bar(shell);
    // A child added to a parent that is already visible does not appear at once. Showing the shell
    // after the last section is in brings up the whole layout in one go.
    shell_->show();
}

void RuzedeApp::_build_header(QGridLayout* shell) {
    auto* header = frame_with_look(shell_, "Header");
    auto* row = bare_layout<QGridLayout>(header);
    row->setHorizontalSpacing(16);
    // The empty space between the two groups goes to column 0, which keeps the title at the left
    // edge and the controls at the right.
    row->setColumnStretch(0, 1);

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(_label(header, upper(APP_DISPLAY_NAME) + " v" + APP_VERSION + " / SIGNAL WORKSPACE", "Brand"));
    left->addSpacing(1);
    left->addWidget(_label(header, _t("workspace"), "Hero"));
    left->addWidget(_label(header, _t("local_hint"), "HeaderHint"));
    row->addLayout(left, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

    auto* right = new QHBoxLayout;
    right->setSpacing(0);
    right->addWidget(_label(header, "●  LOCAL  /  v" + APP_VERSION, "Offline"));
    right->addSpacing(8);
    right->addWidget(_label(header, _t("language"), "HeaderHint"));
    right->addSpacing(5);
    auto* languages = new QComboBox(header);
    languages->setObjectName("language_combo");
    // The entries must exist before the combo is bound below, so that the current language_name
    // finds its item in the list.
    for (const auto& option : LANGUAGE_OPTIONS) languages->addItem(q(std::string(option.display_name)));
    languages->setMinimumContentsLength(10);
    // With this policy the width follows from the minimum of 10 characters and not from the
    // longest entry, so a new language with a long name doesn't widen the header.
    languages->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bindings_.combo(languages, language_name);
    right->addWidget(languages);
    right->addSpacing(8);
    update_button = _button(header, "check_updates", "Quiet");
    // The button is also the connection's context, so the connection ends with the button. The
    // lambda works on this and not on a captured widget, and so does not depend on which build it
    // came from.
    QObject::connect(update_button, &QPushButton::clicked, update_button,
                     guarded([this] { _check_for_updates(true); }));
    right->addWidget(update_button);
    right->addSpacing(8);
    fullscreen_button = _button(header, "fullscreen", "Quiet");  // even when rebuilt in full screen
    QObject::connect(fullscreen_button, &QPushButton::clicked, fullscreen_button,
                     guarded([this] { _toggle_fullscreen(); }));
    right->addWidget(fullscreen_button);
    row->addLayout(right, 0, 1, Qt::AlignRight | Qt::AlignVCenter);

    shell->addWidget(header, 0, 0);
}

// Builds the outline, a coloured rail 4 wide and the content area. The first of the pair is what
// the caller places in its own layout, the second is what it fills.
std::pair<QFrame*, QWidget*> RuzedeApp::_create_card(QWidget* parent, const char* rail_look) {
    auto* card = new QFrame(parent);
    set_look(card, "CardOutline");
    auto* row = new QHBoxLayout(card);
    // The margin of 1 keeps the rail and the content off the card's edge; without it they would
    // cover an outline drawn there.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    auto* rail = new QFrame(card);
    set_look(rail, rail_look);
    rail->setFixedWidth(4);
    row->addWidget(rail);
    auto* content = frame_with_look(card, "Card");
    // These margins sit on the widget itself, and a layout works inside them. The builders can
    // therefore put a bare_layout on the content and still get the padding.
    content->setContentsMargins(16, 14, 16, 14);
    row->addWidget(content, 1);
    return {card, content};
}

void RuzedeApp::_build_source_stage(QGridLayout* shell) {
    auto* stage = frame_with_look(shell_, "Header");
    auto* grid = bare_layout<QGridLayout>(stage);
    grid->setHorizontalSpacing(16);  // 8 at the right of the first card, 8 at the left of the second
    // Equal stretch factors share the spare width evenly between the two cards.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    _build_source_card(grid, 0, false);
    _build_source_card(grid, 1, true);
    shell->addWidget(stage, 1, 0);
}

// Builds either card. They share the step, title, hint and path row; is_log picks the texts and
// the path, and adds the channel list and the convert button in front of the browse button.
void RuzedeApp::_build_source_card(QGridLayout* stage, int column, bool is_log) {
    // The layout's parent widget is the stage frame, so the card is created under the parent it
    // will keep.
    auto [card, content] = _create_card(stage->parentWidget(), is_log ? "SuccessRail" : "AccentRail");
    auto* column_layout = bare_layout<QVBoxLayout>(content);
    column_layout->setSpacing(0);
    column_layout->addWidget(_label(content, is_log ? "02 / RUZEDE" : "01 / PROTOCOL", "Step"));
    column_layout->addSpacing(3);
    column_layout->addWidget(_label(content, _t(is_log ? "log_title" : "protocol_title"), "CardTitle"));
    column_layout->addSpacing(1);
    column_layout->addWidget(_label(content, _t(is_log ? "log_hint" : "protocol_hint"), "CardHint"));
    column_layout->addSpacing(10);

    auto* row_frame = frame_with_look(content, "Card");
    auto* row = bare_layout<QHBoxLayout>(row_frame);
    row->setSpacing(0);
    auto* entry = new QLineEdit(row_frame);
    entry->setObjectName(is_log ? "log_entry" : "definition_entry");
    entry->setAcceptDrops(false);  // a dropped file goes to the window, not into the text
    // The entry is tied to a text that belongs to the window, not to the widget, so the path
    // doesn't go away with the old entry on a rebuild.
    bindings_.entry(entry, is_log ? log_path : definition_path);
    row->addWidget(entry, 1);
    row->addSpacing(9);
    if (is_log) {
        row->addWidget(_label(row_frame, _t("channel"), "CardHint"));
        row->addSpacing(5);
        auto* channels = new QComboBox(row_frame);
        channels->setObjectName("channel_combo");
        // As with the languages, the items come before the binding, which needs them to select
        // channel_number.
        for (const auto channel : CAN_CHANNELS) channels->addItem(q(std::string(channel)));
        channels->setMinimumContentsLength(4);
        channels->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        bindings_.combo(channels, channel_number);
        row->addWidget(channels);
        row->addSpacing(8);
        convert_button = _button(row_frame, "convert_log", "Quiet");
        QObject::connect(convert_button, &QPushButton::clicked, convert_button, guarded([this] { _convert_log(); }));
        row->addWidget(convert_button);
        row->addSpacing(8);
        auto* browse = _button(row_frame, "browse_log", "Secondary");
        browse->setObjectName("browse_button");
        QObject::connect(browse, &QPushButton::clicked, browse, guarded([this] { _select_log(); }));
        row->addWidget(browse);
    } else {
        auto* import = _button(row_frame, "import_protocol", "Secondary");
        import->setObjectName("definition_button");
        QObject::connect(import, &QPushButton::clicked, import, guarded([this] { _select_definition(); }));
        row->addWidget(import);
    }
    column_layout->addWidget(row_frame);
    stage->addWidget(card, 0, column);
}

void RuzedeApp::_build_workspace(QGridLayout* shell) {
    auto* workspace = frame_with_look(shell_, "Header");
    auto* grid = bare_layout<QGridLayout>(workspace);
    grid->setHorizontalSpacing(16);
    // The index and the set share the width 3 to 2. In a workspace 1236 wide, 1220 remain after
    // the gap, which gives 732 and 488 if no content asks for more.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    // The minimums win over the 3 to 2 share. Once the two columns have less than 975 together,
    // the right one stays at 390 and only the left one shrinks, down to 520. With the gap and the
    // shell's side margins the window needs 520 + 16 + 390 + 44 = 970.
    grid->setColumnMinimumWidth(0, 520);
    grid->setColumnMinimumWidth(1, 390);
    grid->setRowStretch(0, 1);

    auto [library, library_content] = _create_card(workspace, "AccentRail");
    _build_library(library_content);
    grid->addWidget(library, 0, 0);
    auto [selection, selection_content] = _create_card(workspace, "SuccessRail");
    _build_selection(selection_content);
    grid->addWidget(selection, 0, 1);
    shell->addWidget(workspace, 2, 0);
}

// Both cards of the workspace start with this heading. The title and the hint are keys that are
// translated here, while the eyebrow is shown as given. The badge must be the window's own text
// object, because the label stays bound to it after this returns.
QWidget* RuzedeApp::_build_section_heading(QWidget* parent, const char* eyebrow, std::string_view title,
                                           std::string_view hint, ObservableText& badge) {
    auto* heading = frame_with_look(parent, "Card");
    auto* grid = bare_layout<QGridLayout>(heading);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    text->addWidget(_label(heading, eyebrow, "Step"));
    text->addSpacing(2);
    text->addWidget(_label(heading, _t(title), "SectionTitle"));
    text->addSpacing(1);
    auto* hint_label = _label(heading, _t(hint), "CardHint");
    // Without wrapping, a long translated hint would force its full length on the card as a
    // minimum width.
    hint_label->setWordWrap(true);
    text->addWidget(hint_label);
    grid->addLayout(text, 0, 0);
    // Created empty, because the binding on the next line is what gives the label its number.
    auto* count = _label(heading, {}, "Count");
    bindings_.label(count, badge);
    auto* badge_column = new QVBoxLayout;
    badge_column->setContentsMargins(0, 4, 0, 0);
    badge_column->addWidget(count, 0, Qt::AlignRight | Qt::AlignTop);
    // The stretch takes the height left beside a tall heading, so the badge stays at the top.
    badge_column->addStretch(1);
    grid->addLayout(badge_column, 0, 1);
    return heading;
}

// Makes the three-column list used by both cards. The widths are read by index, so the caller must
// pass at least three of them, in the order signal, message, CAN ID. The container goes into the
// caller's layout; the tree is for filling and for events.
std::pair<QTreeWidget*, QWidget*> RuzedeApp::_create_tree(QWidget* parent, const std::vector<int>& widths) {
    auto* container = frame_with_look(parent, "Card");
    auto* cell = bare_layout<QGridLayout>(container);
    auto* tree = new QTreeWidget(container);
    tree->setColumnCount(3);
    tree->setHeaderLabels({q(_t("signal")), q(_t("message")), "CAN ID"});
    // The rows are a flat list, so no space is kept for expand arrows.
    tree->setRootIsDecorated(false);
    // Promises Qt that all rows are equally high. It then measures one row instead of each, which
    // matters for a long index.
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A bar that came and went with the number of rows would change the viewport's width, and the
    // columns would jump with it.
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* header = tree->header();
    header->setMinimumSectionSize(76);
    // A tree stretches its last column by default, which would hand the spare width to the CAN ID
    // instead of the names.
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    // Starting widths, valid until the first resize of the viewport works out the real ones below.
    for (int column = 0; column < 3; ++column) tree->setColumnWidth(column, widths[column]);
    // The name columns share the extra width; the identifier keeps its own.
    EventHook::install(tree->viewport(), [tree, widths](QEvent* event) {
        // The hook only watches. It returns false for resizes as well, so that the tree still gets
        // the event and lays itself out.
        if (event->type() != QEvent::Resize) return false;
        // The widths are the lambda's own copy, since the caller's list is gone by now. With 250,
        // 190 and 96 in a viewport of 601, the extra is 65: the first column gets 32 and becomes
        // 282, the second gets 33 and becomes 223, and with the 96 they fill 601 exactly. In a
        // viewport narrower than the sum the extra is 0 and the columns keep their base widths.
        const int extra = std::max(0, tree->viewport()->width() - widths[0] - widths[1] - widths[2]);
        tree->setColumnWidth(0, std::max(76, widths[0] + extra / 2));
        // Subtracting the first half, instead of halving again, gives the odd pixel to this column
        // and leaves no gap at the right.
        tree->setColumnWidth(1, std::max(76, widths[1] + extra - extra / 2));
        return false;
    });
    cell->addWidget(tree, 0, 0);
    return {tree, container};
}

void RuzedeApp::_build_library(QWidget* content) {
    auto* grid = bare_layout<QGridLayout>(content);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    // Only the list grows with the card; the heading and the search row keep their height.
    grid->setRowStretch(2, 1);
    grid->addWidget(
        _build_section_heading(content, "03 / SIGNAL INDEX", "signal_index", "signal_hint", library_count_text), 0, 0);

    auto* search_row = frame_with_look(content, "Card");
    auto* row = bare_layout<QHBoxLayout>(search_row);
    row->setSpacing(9);
    auto* search = new QLineEdit(search_row);
    search->setObjectName("search_entry");
    search->setAcceptDrops(false);
    // Bound to the window's search_text, so a rebuild doesn't lose what was typed.
    bindings_.entry(search, search_text);
    row->addWidget(search, 1);
    auto* add = _button(search_row, "add_analysis", "Secondary");
    add->setObjectName("add_button");
    QObject::connect(add, &QPushButton::clicked, add, guarded([this] { _add_selected_signal(); }));
    row->addWidget(add);
    grid->addWidget(search_row, 1, 0);

    auto [tree, container] = _create_tree(content, {250, 190, 96});
    signal_tree = tree;
    EventHook::install(tree->viewport(), [this](QEvent* event) {
        // The first press of a double click has already selected the row, so the handler finds it
        // in the selection. The column headings are a separate widget and don't reach this hook.
        // The handler is wrapped because an exception must not travel up through Qt's event
        // delivery.
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            guarded([this] { _add_selected_signal(); })();
        return false;
    });
    grid->addWidget(container, 2, 0);
}

void RuzedeApp::_build_selection(QWidget* content) {
    auto* grid = bare_layout<QGridLayout>(content);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    grid->addWidget(
        _build_section_heading(content, "04 / ANALYSIS SET", "analysis_set", "analysis_hint", selected_count_text), 0,
        0);

    auto [tree, container] = _create_tree(content, {165, 135, 82});
    selection_tree = tree;
    // The widget context limits the Delete key to moments when this list has the focus. With a
    // window-wide shortcut, Delete in a text field would remove signals instead of characters.
    auto* remove_key = new QShortcut(QKeySequence(Qt::Key_Delete), tree, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(remove_key, &QShortcut::activated, tree, guarded([this] { _remove_selected_signal(); }));
    grid->addWidget(container, 1, 0);

    auto* footer = frame_with_look(content, "Card");
    // Made without a parent: the row belongs to the footer only once it is added to footer_rows
    // below. Its buttons are children of the footer from the start.
    auto* row = new QHBoxLayout;
    auto* remove = _button(footer, "remove_selected", "Quiet");
    remove->setObjectName("remove_button");
    QObject::connect(remove, &QPushButton::clicked, remove, guarded([this] { _remove_selected_signal(); }));
    row->addWidget(remove);
    row->addStretch(1);
    analyze_button = _button(footer, "generate_report", "Primary");
    QObject::connect(analyze_button, &QPushButton::clicked, analyze_button, guarded([this] { _generate_report(); }));
    row->addWidget(analyze_button);
    // The open-report row sits 8 under the footer, closer than the grid's 10.
    auto* last_row = new QHBoxLayout;
    last_row->addStretch(1);
    open_button = _button(footer, "open_report", "Quiet");
    // Starts disabled on each build and takes no click until other code enables it.
    open_button->setEnabled(false);
    QObject::connect(open_button, &QPushButton::clicked, open_button, guarded([this] { _open_report(); }));
    last_row->addWidget(open_button);
    auto* footer_rows = bare_layout<QVBoxLayout>(footer);
    footer_rows->setSpacing(8);
    footer_rows->addLayout(row);
    footer_rows->addLayout(last_row);
    grid->addWidget(footer, 2, 0);
}

void RuzedeApp::_build_status_bar(QGridLayout* shell) {
    auto* bar = new QFrame(shell_);
    set_look(bar, "StatusBar");
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);

    auto* status = _label(bar, {}, "Status");
    status->setObjectName("status_label");
    // An ignored width hint lets the label be narrower than its text. Otherwise a long status,
    // such as one with a path, would push up the minimum width of the whole window.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bindings_.label(status, status_text);
    grid->addWidget(status, 0, 0);
    // The look comes from the current state, so a language switch after a finished job still shows
    // the completed colours.
    progress_label = _label(bar, {}, progress_completed ? "CompleteProgress" : "ProcessingProgress");
    bindings_.label(progress_label, progress_text);
    grid->addWidget(progress_label, 0, 1);
    grid->addWidget(_label(bar, _t("all_local"), "Status"), 0, 2);

    activity_progress = new QProgressBar(bar);
    activity_progress->setRange(0, 100);
    // The bar is not bound like the label above it. It takes the present value here, so that a
    // rebuild during a job doesn't throw it back to 0.
    activity_progress->setValue(progress_value);
    activity_progress->setTextVisible(false);
    set_look(activity_progress, progress_completed ? "Complete" : "Processing");
    auto* bar_row = new QHBoxLayout;
    bar_row->setContentsMargins(12, 0, 12, 7);
    bar_row->addWidget(activity_progress);
    // The bar lies in its own row across all three columns, under the status, the percentage and
    // the note.
    grid->addLayout(bar_row, 1, 0, 1, 3);
    shell->addWidget(bar, 3, 0);
}

}  // namespace tolvane::app
