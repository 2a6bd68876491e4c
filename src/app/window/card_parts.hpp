#pragma once
// The pieces the window's cards are built from: styled frames, labels, buttons, the
// signal lists, and the texts a card shows in the window's language. A card builds its
// widgets once; on a language switch it only sets their texts again (CardTexts).
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/main_window_model.hpp"

class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class QWidget;

namespace tolvane::app {

class SignalListModel;

inline QString q(const std::string& text) { return QString::fromStdString(text); }

// A layout on `widget` without margins of its own; the gaps are set where they are used.
template <class Layout>
Layout* bare_layout(QWidget* widget) {
    auto* layout = new Layout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QWidget* frame_with_look(QWidget* parent, const char* look);
QLabel* make_label(QWidget* parent, const QString& text, const char* look);
// Enter presses it when it has the focus.
QPushButton* make_button(QWidget* parent, const char* look, const char* object_name);

// Makes `card` an outline with a coloured rail at its left; returns the content beside it.
QWidget* outline_card(QFrame* card, const char* rail_look);

// A list of signals (signal, message, CAN ID) over `rows`; the name columns share the
// width beyond `widths`.
QTreeView* make_signal_list(QWidget* parent, SignalListModel* rows, const std::vector<int>& widths,
                            const char* object_name);

// A drop-down ignores the wheel until it has the focus, so scrolling past it changes nothing.
void ignore_wheel_without_focus(QWidget* combo);

// A word-wrapped label's text with its last two letters joined (U+2060, the word joiner):
// Qt breaks Chinese and Japanese between any two letters, and a last line of one letter
// ("す。") reads as a mistake.
QString with_last_letters_together(const QString& text);

// The texts of one card's widgets by catalogue key, set again on a language switch; a
// word-wrapped label's last letters are kept together.
class CardTexts {
public:
    void bind(QLabel* label, std::string_view key) { labels_.emplace_back(label, key); }
    void bind(QAbstractButton* button, std::string_view key) { buttons_.emplace_back(button, key); }
    void bind(QLineEdit* entry, std::string_view placeholder_key) { entries_.emplace_back(entry, placeholder_key); }
    void apply(const ModelContext& context) const;

private:
    std::vector<std::pair<QLabel*, std::string_view>> labels_;
    std::vector<std::pair<QAbstractButton*, std::string_view>> buttons_;
    std::vector<std::pair<QLineEdit*, std::string_view>> entries_;
};

// A list card's heading: eyebrow, title and hint at the left, the count badge at the right
// with `below_badge` (if any) under it.
QWidget* make_section_heading(QWidget* parent, const char* eyebrow, std::string_view title_key,
                              std::string_view hint_key, QLabel* badge, CardTexts& texts,
                              QWidget* below_badge = nullptr);

// A widget's handler, run through the model's guard, which logs and shows any failure.
template <class Handler>
auto guarded(MainWindowModel& model, Handler body) {
    return [&model, body = std::move(body)] { model.context().run_handler(body); };
}

}  // namespace tolvane::app
