/*
 * Connects widgets with observable texts in both directions. Each binding first copies the text
 * into the widget, then watches it for changes; entries and drop-downs also write the user's input
 * back. The watchers hold guarded pointers, so a change after the widget is gone does nothing. The
 * texts are held by plain pointer and must outlive both the bindings and the widgets.
 */
#include "app/window/bindings.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/window/guarded.hpp"

namespace tolvane::app {

void Bindings::label(QLabel* label, ObservableText& text) {
    label->setText(QString::fromStdString(text.get()));
    QPointer<QLabel> guard(label);
    watching_.emplace_back(&text, text.watch([guard](const std::string& value) {
        if (guard) guard->setText(QString::fromStdString(value));
    }));
}

void Bindings::entry(QLineEdit* entry, ObservableText& text) {
    entry->setText(QString::fromStdString(text.get()));
    entry->setCursorPosition(0);
    QPointer<QLineEdit> guard(entry);
    watching_.emplace_back(&text, text.watch([guard](const std::string& value) {
        const QString shown = QString::fromStdString(value);
        if (guard && guard->text() != shown) {  // an unchanged text keeps the cursor while typing
            guard->setText(shown);
            guard->setCursorPosition(0);  // a long path shows its beginning
        }
    }));
    // `textEdited` comes from the user only, not from `setText`, so the watcher's update doesn't
    // write back in a circle.
    QObject::connect(entry, &QLineEdit::textEdited, entry,
                     guarded([&text](const QString& typed) { text.set(typed.toStdString()); }));
}

// A read-only drop-down ignores `setCurrentText` for a text not among its items, so fill the items
// before binding.
void Bindings::combo(QComboBox* combo, ObservableText& text) {
    combo->setCurrentText(QString::fromStdString(text.get()));
    QPointer<QComboBox> guard(combo);
    watching_.emplace_back(&text, text.watch([guard](const std::string& value) {
        if (guard) guard->setCurrentText(QString::fromStdString(value));
    }));
    QObject::connect(combo, &QComboBox::activated, combo, guarded([&text, guard](int) {
                         if (guard) text.set(guard->currentText().toStdString());
                     }));
}

void Bindings::release() {
    for (const auto& [text, id] : watching_) text->unwatch(id);
    // Emptied so that a second call, such as the destructor's, unwatches nothing twice.
    watching_.clear();
}

}  // namespace tolvane::app
