#pragma once
// The status bar: the status line (one line; the whole text in its tooltip), the progress with its percentage, the
// local notice and the control that stops an update download.
#include <QFrame>

#include "app/window/card_parts.hpp"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tolvane::app {

class StatusLine;

class StatusCard : public QFrame {
    Q_OBJECT

public:
    StatusCard(MainWindowModel& model, QWidget* parent);

    void retranslate();
    void show_status(const std::string& text);
    void show_details(const std::string& text);
    void show_progress(int percent, bool completed);
    void show_controls(const ControlState& controls);

private:
    MainWindowModel& model_;
    CardTexts texts_;
    StatusLine* status_;
    QLabel* percent_;
    QProgressBar* bar_;
    QPushButton* cancel_download_;
    QPushButton* cancel_job_;
    QLabel* check_note_;
};

}  // namespace tolvane::app
