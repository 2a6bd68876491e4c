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
#include <QScrollArea>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "app/core/app_data.hpp"
#include "app/core/resources.hpp"
#include "app/window/event_hook.hpp"
#include "app/window/main_window.hpp"
#include "app/window/palette.hpp"
#include "app/window/signal_list_model.hpp"
#include "app/window/style_sheet.hpp"
#include "i18n/language.hpp"
#include "update/download_control_text.hpp"

namespace tolvane::app {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string upper(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// A layout on `widget` without margins of its own; the gaps are set where they are used.
template <class Layout>
Layout* bare_layout(QWidget* widget) {
    auto* layout = new Layout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QWidget* frame_with_look(QWidget* parent, const char* look) {
    auto* frame = new QWidget(parent);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    set_look(frame, look);
    return frame;
}

}  // namespace

QPushButton* MainWindow::button(QWidget* parent, std::string_view key, const char* look) {
    auto* made = new QPushButton(q(text(key)), parent);
    set_look(made, look);
    made->setCursor(Qt::PointingHandCursor);
    watch_keys(made);  // Enter presses a focused button
    return made;
}

QLabel* MainWindow::label(QWidget* parent, const std::string& text, const char* look) {
    auto* made = new QLabel(q(text), parent);
    set_look(made, look);
    return made;
}

void MainWindow::build_layout() {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid) {
        grid = bare_layout<QGridLayout>(this);
        grid->setRowStretch(0, 1);
        grid->setColumnStretch(0, 1);
    }
    if (shell_) {
        // The old widgets may be running the handler that got us here: hide them now, delete them later.
        shell_->hide();
        grid->removeWidget(shell_);
        shell_->setParent(nullptr);  // out of the window at once, so nothing finds it there
        shell_->deleteLater();
    }

    shell_ = frame_with_look(this, "Header");
    shell_->setObjectName("shell");
    auto* outer = bare_layout<QVBoxLayout>(shell_);
    outer->setSpacing(0);
    grid->addWidget(shell_, 0, 0);

    // On a screen smaller than the window's minimum the cards scroll; the status bar stays in view.
    auto* scroll = new QScrollArea(shell_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setAttribute(Qt::WA_StyledBackground, true);
    set_look(scroll, "Header");
    auto* content = frame_with_look(scroll, "Header");
    auto* shell = new QGridLayout(content);
    shell->setContentsMargins(22, 18, 22, 0);
    shell->setHorizontalSpacing(0);
    shell->setVerticalSpacing(12);
    shell->setColumnStretch(0, 1);
    shell->setRowStretch(2, 1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    build_header(shell);
    build_source_stage(shell);
    build_workspace(shell);
    auto* status_row = bare_layout<QVBoxLayout>(nullptr);
    status_row->setContentsMargins(22, 12, 22, 16);
    outer->addLayout(status_row);
    build_status_bar(status_row);
    shell_->show();
}

void MainWindow::build_header(QGridLayout* shell) {
    auto* header = frame_with_look(shell_, "Header");
    auto* row = bare_layout<QGridLayout>(header);
    row->setHorizontalSpacing(16);
    row->setColumnStretch(0, 1);

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(label(header, upper(kAppDisplayName) + " v" + app_version + " / SIGNAL WORKSPACE", "Brand"));
    left->addSpacing(1);
    left->addWidget(label(header, text("workspace"), "Hero"));
    auto* hint = label(header, text("local_hint"), "HeaderHint");
    hint->setWordWrap(true);  // a long hint takes a second line instead of crowding the controls
    left->addWidget(hint);
    row->addLayout(left, 0, 0, Qt::AlignVCenter);

    auto* right = new QHBoxLayout;
    right->setSpacing(0);
    right->addWidget(label(header, "●  LOCAL  /  v" + app_version, "Offline"));
    right->addSpacing(8);
    right->addWidget(label(header, text("language"), "HeaderHint"));
    right->addSpacing(5);
    auto* languages = new QComboBox(header);
    languages->setObjectName("language_combo");
    for (const auto& option : kLanguageOptions) languages->addItem(q(std::string(option.display_name)));
    languages->setMinimumContentsLength(10);
    languages->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    languages->setFocusPolicy(Qt::StrongFocus);  // a wheel changes it only once it has the focus
    languages->setCurrentText(q(std::string(kLanguageOptions[language_index(model_->language_code())].display_name)));
    watch_keys(languages);
    connect(languages, &QComboBox::activated, this,
            guarded([this, languages] { model_->choose_language(languages->currentText().toStdString()); }));
    language_combo_ = languages;
    right->addWidget(languages);
    right->addSpacing(8);
    update_button_ = button(header, "check_updates", "Quiet");
    update_button_->setObjectName("update_button");
    connect(update_button_, &QPushButton::clicked, this,
            guarded([this] { model_->updates().check_for_updates(true); }));
    right->addWidget(update_button_);
    right->addSpacing(8);
    fullscreen_button_ = button(header, isFullScreen() ? "exit_fullscreen" : "fullscreen", "Quiet");
    fullscreen_button_->setObjectName("fullscreen_button");
    connect(fullscreen_button_, &QPushButton::clicked, this, &MainWindow::toggle_fullscreen);
    right->addWidget(fullscreen_button_);
    row->addLayout(right, 0, 1, Qt::AlignRight | Qt::AlignVCenter);

    shell->addWidget(header, 0, 0);
}

std::pair<QWidget*, QWidget*> MainWindow::create_card(QWidget* parent, const char* rail_look) {
    auto* card = new QFrame(parent);
    set_look(card, "CardOutline");
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    auto* rail = new QFrame(card);
    set_look(rail, rail_look);
    rail->setFixedWidth(4);
    row->addWidget(rail);
    auto* content = frame_with_look(card, "Card");
    content->setContentsMargins(16, 14, 16, 14);
    row->addWidget(content, 1);
    return {card, content};
}

void MainWindow::build_source_stage(QGridLayout* shell) {
    auto* stage = frame_with_look(shell_, "Header");
    auto* grid = bare_layout<QGridLayout>(stage);
    grid->setHorizontalSpacing(16);  // 8 at the right of the first card, 8 at the left of the second
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    build_source_card(grid, 0, false);
    build_source_card(grid, 1, true);
    shell->addWidget(stage, 1, 0);
}

void MainWindow::build_source_card(QGridLayout* stage, int column, bool is_log) {
    auto [card, content] = create_card(stage->parentWidget(), is_log ? "SuccessRail" : "AccentRail");
    auto* column_layout = bare_layout<QVBoxLayout>(content);
    column_layout->setSpacing(0);
    column_layout->addWidget(label(content, is_log ? "02 / RUZEDE" : "01 / PROTOCOL", "Step"));
    column_layout->addSpacing(3);
    column_layout->addWidget(label(content, text(is_log ? "log_title" : "protocol_title"), "CardTitle"));
    column_layout->addSpacing(1);
    auto* hint = label(content, text(is_log ? "log_hint" : "protocol_hint"), "CardHint");
    hint->setWordWrap(true);
    column_layout->addWidget(hint);
    column_layout->addSpacing(10);

    auto* row_frame = frame_with_look(content, "Card");
    auto* row = bare_layout<QHBoxLayout>(row_frame);
    row->setSpacing(0);
    auto* entry = new QLineEdit(row_frame);
    entry->setObjectName(is_log ? "log_entry" : "definition_entry");
    entry->setAcceptDrops(false);  // a dropped file goes to the window, not into the text
    if (is_log) {
        log_entry_ = entry;
        connect(entry, &QLineEdit::textEdited, this,
                [this](const QString& typed) { model_->analysis().type_log_path(typed.toStdString()); });
    } else {
        definition_entry_ = entry;
        connect(entry, &QLineEdit::textEdited, this,
                [this](const QString& typed) { model_->analysis().type_definition_path(typed.toStdString()); });
    }
    row->addWidget(entry, 1);
    row->addSpacing(9);
    if (is_log) {
        row->addWidget(label(row_frame, text("channel"), "CardHint"));
        row->addSpacing(5);
        auto* channels = new QComboBox(row_frame);
        channels->setObjectName("channel_combo");
        for (const auto channel : kCanChannels) channels->addItem(q(std::string(channel)));
        channels->setMinimumContentsLength(4);
        channels->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        channels->setFocusPolicy(Qt::StrongFocus);
        watch_keys(channels);
        connect(channels, &QComboBox::activated, this, guarded([this, channels] {
                    model_->analysis().choose_channel(channels->currentText().toStdString());
                }));
        channel_combo_ = channels;
        row->addWidget(channels);
        row->addSpacing(8);
        convert_button_ = button(row_frame, "convert_log", "Quiet");
        convert_button_->setObjectName("convert_button");
        connect(convert_button_, &QPushButton::clicked, this, guarded([this] { model_->conversion().convert_log(); }));
        row->addWidget(convert_button_);
        row->addSpacing(8);
        auto* browse = button(row_frame, "browse_log", "Secondary");
        browse->setObjectName("browse_button");
        connect(browse, &QPushButton::clicked, this, guarded([this] { model_->analysis().select_log(); }));
        row->addWidget(browse);
    } else {
        auto* import = button(row_frame, "import_protocol", "Secondary");
        import->setObjectName("definition_button");
        connect(import, &QPushButton::clicked, this, guarded([this] { model_->analysis().select_definition(); }));
        row->addWidget(import);
    }
    column_layout->addWidget(row_frame);
    stage->addWidget(card, 0, column);
}

void MainWindow::build_workspace(QGridLayout* shell) {
    auto* workspace = frame_with_look(shell_, "Header");
    auto* grid = bare_layout<QGridLayout>(workspace);
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnMinimumWidth(0, 520);
    grid->setColumnMinimumWidth(1, 390);
    grid->setRowStretch(0, 1);

    auto [library, library_content] = create_card(workspace, "AccentRail");
    build_library(library_content);
    grid->addWidget(library, 0, 0);
    auto [selection, selection_content] = create_card(workspace, "SuccessRail");
    build_selection(selection_content);
    grid->addWidget(selection, 0, 1);
    shell->addWidget(workspace, 2, 0);
}

QWidget* MainWindow::build_section_heading(QWidget* parent, const char* eyebrow, std::string_view title,
                                           std::string_view hint, QPointer<QLabel>& badge) {
    auto* heading = frame_with_look(parent, "Card");
    auto* grid = bare_layout<QGridLayout>(heading);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(0);
    stack->addWidget(label(heading, eyebrow, "Step"));
    stack->addSpacing(2);
    stack->addWidget(label(heading, text(title), "SectionTitle"));
    stack->addSpacing(1);
    auto* hint_label = label(heading, text(hint), "CardHint");
    hint_label->setWordWrap(true);
    stack->addWidget(hint_label);
    grid->addLayout(stack, 0, 0);
    auto* count = label(heading, {}, "Count");
    count->setObjectName(&badge == &index_badge_ ? "index_badge" : "set_badge");
    badge = count;
    auto* badge_column = new QVBoxLayout;
    badge_column->setContentsMargins(0, 4, 0, 0);
    badge_column->addWidget(count, 0, Qt::AlignRight | Qt::AlignTop);
    badge_column->addStretch(1);
    grid->addLayout(badge_column, 0, 1);
    return heading;
}

QWidget* MainWindow::create_list(QWidget* parent, QPointer<QTreeView>& list, SignalListModel* rows,
                                 const std::vector<int>& widths) {
    auto* container = frame_with_look(parent, "Card");
    auto* cell = bare_layout<QGridLayout>(container);
    auto* view = new QTreeView(container);
    rows->set_headings({q(text("signal")), q(text("message")), "CAN ID"});
    view->setModel(rows);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* header = view->header();
    header->setMinimumSectionSize(76);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    for (int column = 0; column < 3; ++column) view->setColumnWidth(column, widths[column]);
    // The name columns share the extra width; the identifier keeps its own.
    EventHook::install(view->viewport(), [view, widths](QEvent* event) {
        if (event->type() != QEvent::Resize) return false;
        const int extra = std::max(0, view->viewport()->width() - widths[0] - widths[1] - widths[2]);
        view->setColumnWidth(0, std::max(76, widths[0] + extra / 2));
        view->setColumnWidth(1, std::max(76, widths[1] + extra - extra / 2));
        return false;
    });
    cell->addWidget(view, 0, 0);
    list = view;
    return container;
}

void MainWindow::build_library(QWidget* content) {
    auto* grid = bare_layout<QGridLayout>(content);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);
    grid->addWidget(build_section_heading(content, "03 / SIGNAL INDEX", "signal_index", "signal_hint", index_badge_), 0,
                    0);

    auto* search_row = frame_with_look(content, "Card");
    auto* row = bare_layout<QHBoxLayout>(search_row);
    row->setSpacing(9);
    auto* search = new QLineEdit(search_row);
    search->setObjectName("search_entry");
    search->setAcceptDrops(false);
    search_entry_ = search;
    connect(search, &QLineEdit::textEdited, this, [this](const QString& typed) {
        model_->context().run_handler([&] { model_->analysis().search(typed.toStdString()); });
    });
    row->addWidget(search, 1);
    auto* add = button(search_row, "add_analysis", "Secondary");
    add->setObjectName("add_button");
    connect(add, &QPushButton::clicked, this, &MainWindow::add_chosen_signals);
    row->addWidget(add);
    grid->addWidget(search_row, 1, 0);

    auto* container = create_list(content, signal_list_, index_rows_, {250, 190, 96});
    signal_list_->setObjectName("signal_list");
    watch_keys(signal_list_);  // Enter adds the chosen rows
    connect(signal_list_, &QTreeView::doubleClicked, this, &MainWindow::add_chosen_signals);
    grid->addWidget(container, 2, 0);
}

void MainWindow::build_selection(QWidget* content) {
    auto* grid = bare_layout<QGridLayout>(content);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    grid->addWidget(build_section_heading(content, "04 / ANALYSIS SET", "analysis_set", "analysis_hint", set_badge_), 0,
                    0);

    auto* container = create_list(content, selection_list_, set_rows_, {165, 135, 82});
    selection_list_->setObjectName("selection_list");
    auto* remove_key =
        new QShortcut(QKeySequence(Qt::Key_Delete), selection_list_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove_key, &QShortcut::activated, this, &MainWindow::remove_chosen_signals);
    grid->addWidget(container, 1, 0);

    auto* footer = frame_with_look(content, "Card");
    auto* row = new QHBoxLayout;
    auto* remove = button(footer, "remove_selected", "Quiet");
    remove->setObjectName("remove_button");
    connect(remove, &QPushButton::clicked, this, &MainWindow::remove_chosen_signals);
    row->addWidget(remove);
    row->addStretch(1);
    generate_button_ = button(footer, "generate_report", "Primary");
    generate_button_->setObjectName("generate_button");
    connect(generate_button_, &QPushButton::clicked, this, guarded([this] { model_->report().generate_report(); }));
    row->addWidget(generate_button_);
    // The open-report row sits 8 under the footer, closer than the grid's 10.
    auto* last_row = new QHBoxLayout;
    last_row->addStretch(1);
    open_button_ = button(footer, "open_report", "Quiet");
    open_button_->setObjectName("open_button");
    open_button_->setEnabled(false);
    connect(open_button_, &QPushButton::clicked, this, guarded([this] { model_->report().open_report(); }));
    last_row->addWidget(open_button_);
    auto* footer_rows = bare_layout<QVBoxLayout>(footer);
    footer_rows->setSpacing(8);
    footer_rows->addLayout(row);
    footer_rows->addLayout(last_row);
    grid->addWidget(footer, 2, 0);
}

void MainWindow::build_status_bar(QBoxLayout* place) {
    auto* bar = new QFrame(shell_);
    set_look(bar, "StatusBar");
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);

    auto* status = label(bar, {}, "Status");
    status->setObjectName("status_label");
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->setWordWrap(true);  // a long line wraps instead of being cut off
    status_label_ = status;
    grid->addWidget(status, 0, 0);
    progress_label_ = label(bar, "0%", "ProcessingProgress");
    progress_label_->setObjectName("progress_label");
    grid->addWidget(progress_label_, 0, 1);
    grid->addWidget(label(bar, text("all_local"), "Status"), 0, 2);
    // Shown while an update downloads; a rebuilt bar shows it again from the model's state.
    cancel_download_button_ =
        new QPushButton(q(download_control_text(model_->language_code(), "cancel_update_download")), bar);
    cancel_download_button_->setObjectName("update_cancel_button");
    set_look(cancel_download_button_, "Quiet");
    cancel_download_button_->setCursor(Qt::PointingHandCursor);
    watch_keys(cancel_download_button_);
    cancel_download_button_->setVisible(false);
    connect(cancel_download_button_, &QPushButton::clicked, this,
            guarded([this] { model_->updates().cancel_download(); }));
    grid->addWidget(cancel_download_button_, 0, 3);

    progress_bar_ = new QProgressBar(bar);
    progress_bar_->setObjectName("progress_bar");
    progress_bar_->setRange(0, 100);
    progress_bar_->setTextVisible(false);
    set_look(progress_bar_, "Processing");
    auto* bar_row = new QHBoxLayout;
    bar_row->setContentsMargins(12, 0, 12, 7);
    bar_row->addWidget(progress_bar_);
    grid->addLayout(bar_row, 1, 0, 1, 4);
    place->addWidget(bar);
}

}  // namespace tolvane::app
