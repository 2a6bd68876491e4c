#pragma once
// Widgets bound to observable texts: a label shows its text, an entry edits it, a
// read-only drop-down writes the chosen item. Each build of the layout collects its
// bindings so a rebuild can drop them all before the old widgets go.
#include <QPointer>
#include <utility>
#include <vector>

#include "app/window/observable_text.hpp"

class QComboBox;
class QLabel;
class QLineEdit;

namespace tolvane::app {

class Bindings {
public:
    Bindings() = default;
    Bindings(const Bindings&) = delete;
    Bindings& operator=(const Bindings&) = delete;
    ~Bindings() { release(); }

    void label(QLabel* label, ObservableText& text);
    void entry(QLineEdit* entry, ObservableText& text);
    // Every choice writes the text, also a choice of the item already shown.
    void combo(QComboBox* combo, ObservableText& text);

    // Stops every binding made so far; the widgets stay as they are.
    void release();

private:
    std::vector<std::pair<ObservableText*, ObservableText::WatcherId>> watching_;
};

}  // namespace tolvane::app
