/*
 * Builds the two cards in which the user picks the definition file and the log, and ties their
 * controls to the window model. Typing, clicks and drop-down choices call the model; the show
 * methods bring values back through setters that do not emit the signals connected here, so
 * nothing loops. Both cards start from source_layout and put a second row of options under its row
 * of controls. Fixed texts are bound to keys in texts_ and applied by retranslate, which also
 * names the "all channels" items.
 */
#include "app/window/source_cards.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "app/core/channel_choice.hpp"
#include "app/window/style_sheet.hpp"

namespace tolvane::app {
namespace {

// The card's step, title and hint above the row of its controls, which is returned; the
// card's column is `column`.
QHBoxLayout* source_layout(QFrame* card, const char* rail_look, const char* step, std::string_view title_key,
                           std::string_view hint_key, CardTexts& texts, QVBoxLayout*& column) {
    QWidget* content = outline_card(card, rail_look);

    column = bare_layout<QVBoxLayout>(content);
    column->setSpacing(0);
    column->addWidget(make_label(content, step, "Step"));
    column->addSpacing(3);
    auto* title = make_label(content, {}, "CardTitle");
    texts.bind(title, title_key);
    column->addWidget(title);
    column->addSpacing(1);
    auto* hint = make_label(content, {}, "CardHint");
    hint->setWordWrap(true);
    texts.bind(hint, hint_key);
    column->addWidget(hint);
    column->addSpacing(8);
    // The row gets a frame of its own, which the cards fetch with row->parentWidget(); that
    // frame's parent is the content widget, where they place their options row.
    auto* row_frame = frame_with_look(content, "Card");
    auto* row = bare_layout<QHBoxLayout>(row_frame);
    row->setSpacing(0);
    column->addWidget(row_frame);
    return row;
}

// A channel drop-down's item data: the choice's text.
QVariant channel_data(ChannelChoice channel) { return q(std::string(channel.text())); }

// Reads back the text that channel_data stored with the selected item. When of_text makes no
// choice of it, the callers leave the model as it is.
std::optional<ChannelChoice> current_channel(const QComboBox& combo) {
    return ChannelChoice::of_text(combo.currentData().toString().toStdString());
}

QLineEdit* path_entry(QWidget* parent, const char* object_name) {
    auto* entry = new QLineEdit(parent);
    entry->setObjectName(object_name);
    entry->setAcceptDrops(false);  // a dropped file goes to the window, not into the text
    entry->setMinimumWidth(160);   // room for the start of a path beside the card's buttons
    return entry;
}

void show_entry_path(QLineEdit* entry, const std::string& path) {
    // Setting the same text again would move the cursor to the start, so a path that comes back
    // while the user is typing it must not touch the entry.
    if (entry->text() == q(path)) return;
    entry->setText(q(path));
    entry->setCursorPosition(0);  // a long path shows its beginning
}

}  // namespace

DefinitionCard::DefinitionCard(MainWindowModel& model, QWidget* parent) : QFrame(parent), model_(model) {
    QVBoxLayout* column = nullptr;
    auto* row = source_layout(this, "AccentRail", "01 / PROTOCOL", "protocol_title", "protocol_hint", texts_, column);
    column->addStretch(1);  // at the top of the card when the log card beside it is taller
    QWidget* row_frame = row->parentWidget();
    entry_ = path_entry(row_frame, "definition_entry");
    // textEdited reports the user's edits but not setText, so show_path does not send the path
    // back to the model.
    connect(entry_, &QLineEdit::textEdited, this,
            [this](const QString& typed) { model_.analysis().type_definition_path(typed.toStdString()); });
    row->addWidget(entry_, 1);
    row->addSpacing(9);
    auto* import = make_button(row_frame, "Secondary", "definition_button");
    texts_.bind(import, "import_protocol");
    connect(import, &QPushButton::clicked, this, guarded(model_, [this] { model_.analysis().select_definition(); }));
    row->addWidget(import);

    // Which channel the next imported file is for: every channel, or one bus of its own.
    auto* options_frame = frame_with_look(row_frame->parentWidget(), "Card");
    auto* options = bare_layout<QHBoxLayout>(options_frame);
    options->setSpacing(0);
    // The stretch is the column's last item, so count() - 1 inserts just before it. With seven
    // items from source_layout the stretch is at 7: the spacing goes in at 7 and moves it to 8,
    // then the options frame goes in at 8 and moves it to 9.
    column->insertSpacing(column->count() - 1, 8);  // above the stretch that keeps the card's rows at its top
    column->insertWidget(column->count() - 1, options_frame);
    auto* target = make_label(options_frame, {}, "CardHint");
    texts_.bind(target, "definition_channel");
    options->addWidget(target);
    options->addSpacing(5);
    targets_ = new QComboBox(options_frame);
    targets_->setObjectName("definition_channel_combo");
    // Must stay the first item: retranslate names it by index 0. The numbered channels below need
    // no translation.
    targets_->addItem(QString(), channel_data(ChannelChoice::all()));  // its label in the window's language
    for (int number = 1; number <= kCanChannelCount; ++number)
        targets_->addItem("CAN " + QString::number(number), channel_data(ChannelChoice::can(number)));
    // The width follows the longest label, so it may change when retranslate renames the first
    // item.
    targets_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ignore_wheel_without_focus(targets_);
    // activated is emitted when the user picks an item, even the one already selected, and not
    // when code changes the selection.
    connect(targets_, &QComboBox::activated, this, guarded(model_, [this] {
                if (const auto chosen = current_channel(*targets_)) model_.analysis().choose_definition_target(*chosen);
            }));
    options->addWidget(targets_);
    options->addStretch(1);
}

void DefinitionCard::show_path(const std::string& path) { show_entry_path(entry_, path); }

// The texts of drop-down items are no widgets of their own, so the first item is named here and
// not through texts_.
void DefinitionCard::retranslate() {
    texts_.apply(model_.context());
    targets_->setItemText(0, q(model_.context().text("definition_all_channels")));
}

// Lays out the path, the parts badge and the browse button in the first row, and the channel, time
// range and conversion in the second. No stretch ends the column here, unlike in the definition
// card.
LogCard::LogCard(MainWindowModel& model, QWidget* parent) : QFrame(parent), model_(model) {
    QVBoxLayout* column = nullptr;
    auto* row = source_layout(this, "SuccessRail", "02 / RUZEDE", "log_title", "log_hint", texts_, column);
    QWidget* row_frame = row->parentWidget();
    entry_ = path_entry(row_frame, "log_entry");
    connect(entry_, &QLineEdit::textEdited, this,
            [this](const QString& typed) { model_.analysis().type_log_path(typed.toStdString()); });
    row->addWidget(entry_, 1);
    parts_box_ = new QWidget(row_frame);
    auto* parts_row = bare_layout<QHBoxLayout>(parts_box_);
    // The gap before the badge is a margin inside the box and not a spacing in the row, so it
    // disappears with the box when there is a single log.
    parts_row->setContentsMargins(6, 0, 0, 0);
    parts_badge_ = make_label(parts_box_, {}, "Count");
    parts_badge_->setObjectName("log_parts_badge");
    parts_row->addWidget(parts_badge_);
    parts_box_->hide();
    row->addWidget(parts_box_);
    row->addSpacing(9);
    auto* browse = make_button(row_frame, "Secondary", "browse_button");
    texts_.bind(browse, "browse_log");
    connect(browse, &QPushButton::clicked, this, guarded(model_, [this] { model_.analysis().select_log(); }));
    row->addWidget(browse);

    // What the report reads of the log: its channel and time range; and the conversion.
    auto* options_frame = frame_with_look(row_frame->parentWidget(), "Card");
    auto* options = bare_layout<QHBoxLayout>(options_frame);
    options->setSpacing(0);
    column->addSpacing(8);
    column->addWidget(options_frame);
    auto* channel = make_label(options_frame, {}, "CardHint");
    texts_.bind(channel, "channel");
    options->addWidget(channel);
    options->addSpacing(5);
    channels_ = new QComboBox(options_frame);
    channels_->setObjectName("channel_combo");
    for (int number = 1; number <= kCanChannelCount; ++number)
        channels_->addItem(QString::number(number), channel_data(ChannelChoice::can(number)));
    // Must stay the last item: retranslate finds it at count() - 1. In the definition card the
    // same choice comes first.
    channels_->addItem(QString(), channel_data(ChannelChoice::all()));  // its label in the window's language
    channels_->setMinimumContentsLength(4);
    // The width comes from the minimum length of 4 characters and not from the items, so a longer
    // translated label does not widen the row.
    channels_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ignore_wheel_without_focus(channels_);
    connect(channels_, &QComboBox::activated, this, guarded(model_, [this] {
                if (const auto chosen = current_channel(*channels_)) model_.analysis().choose_channel(*chosen);
            }));
    options->addWidget(channels_);
    options->addSpacing(12);
    auto* time = make_label(options_frame, {}, "CardHint");
    texts_.bind(time, "time_range");
    options->addWidget(time);
    options->addSpacing(5);
    // Makes one of the two time boxes. The helper captures by reference and is used only within
    // this constructor; the connected handler outlives it and so captures just `this`.
    const auto time_entry = [&](const char* name, std::string_view placeholder) {
        auto* entry = new QLineEdit(options_frame);
        entry->setObjectName(name);
        entry->setAcceptDrops(false);
        entry->setFixedWidth(76);
        texts_.bind(entry, placeholder);
        // An edit in either box sends both texts, so the model gets the whole range at once. The
        // start box is connected before time_end_ is set, which works because textEdited needs a
        // user typing, and that cannot happen before the constructor is done.
        connect(entry, &QLineEdit::textEdited, this, [this] {
            model_.analysis().type_time_range({time_start_->text().toStdString(), time_end_->text().toStdString()});
        });
        options->addWidget(entry);
        return entry;
    };
    time_start_ = time_entry("time_start_entry", "time_start");
    options->addSpacing(4);
    options->addWidget(make_label(options_frame, "–", "CardHint"));
    options->addSpacing(4);
    time_end_ = time_entry("time_end_entry", "time_end");
    options->addStretch(1);
    convert_button_ = make_button(options_frame, "Quiet", "convert_button");
    texts_.bind(convert_button_, "convert_log");
    connect(convert_button_, &QPushButton::clicked, this,
            guarded(model_, [this] { model_.conversion().convert_log(); }));
    options->addWidget(convert_button_);
}

void LogCard::show_paths(const std::vector<std::string>& paths) {
    // Kept so that retranslate can build the badge and the tooltip again in the new language
    // without being given the paths.
    paths_ = paths;
    show_entry_path(entry_, paths_.empty() ? std::string() : paths_.front());
    show_parts();
}

// With three paths the badge counts 2, the parts beyond the one in the entry, while the tooltip's
// heading counts 3 and all three paths follow, one on a line. With one path or none the box is
// hidden and `list` stays empty, which clears the tooltips left by an earlier recording.
void LogCard::show_parts() {
    const bool several = paths_.size() > 1;
    parts_box_->setVisible(several);
    QString list;
    if (several) {
        const ModelContext& context = model_.context();
        parts_badge_->setText(q(context.text("log_more_parts", {{"count", paths_.size() - 1}})));
        list = q(context.text("log_parts_list", {{"count", paths_.size()}}));
        for (const std::string& path : paths_) list += "\n" + q(path);
    }
    entry_->setToolTip(list);
    parts_badge_->setToolTip(list);
}

// Calls show_parts because the badge and the tooltip hold counts and paths, which texts_ does not
// supply.
void LogCard::retranslate() {
    texts_.apply(model_.context());
    channels_->setItemText(channels_->count() - 1, q(model_.context().text("all_channels")));
    show_parts();
}

void LogCard::show_channel(ChannelChoice channel) {
    // Items are matched by their stored text, so the language of the labels does not matter. A
    // channel without an item gives -1 and leaves the selection as it was; setCurrentIndex does
    // not emit activated, so the model is not told of its own value.
    const int index = channels_->findData(channel_data(channel));
    if (index >= 0) channels_->setCurrentIndex(index);
}
// setText does not emit textEdited, so filling the first box does not send the model a range made
// of the new start and the old end.
void LogCard::show_time_range(const TimeRange& range) {
    time_start_->setText(q(range.start));
    time_end_->setText(q(range.end));
}

void LogCard::show_convert_enabled(bool enabled) { convert_button_->setEnabled(enabled); }

}  // namespace tolvane::app
