#pragma once
// The window's header: brand line, title and hint, the language, the update check and
// full screen.
#include <QWidget>

#include "app/window/card_parts.hpp"

class QComboBox;
class QPushButton;

namespace tolvane::app {

class HeaderCard : public QWidget {
    Q_OBJECT

public:
    HeaderCard(MainWindowModel& model, QWidget* parent);

    void retranslate();
    void show_fullscreen(bool full);
    void show_update_enabled(bool enabled);

signals:
    void fullscreen_toggled();

private:
    MainWindowModel& model_;
    CardTexts texts_;
    QComboBox* languages_;
    QPushButton* update_button_;
    QPushButton* fullscreen_button_;
    bool full_ = false;
};

}  // namespace tolvane::app
