/*
 * Builds the bar with the status line, the progress and the cancel buttons, and changes it as the
 * show methods are called. The status line draws a shortened copy of its text and keeps the whole
 * one, from which it works out its tooltip. Progress changes both the value and the look of the
 * bar and of the percentage. The two cancel buttons call the model's jobs and updates, while
 * show_controls decides when they are visible.
 */
#include "app/window/status_card.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

#include "app/window/style_sheet.hpp"

namespace tolvane::app {

// The status line: always one line, so that a long status (a report's left-out signals) never
// takes the room of the cards above it at the window's minimum size. What does not fit ends in
// "…"; the whole text is then its tooltip, unless the tooltip holds the status's details.
class StatusLine : public QLabel {
public:
    using QLabel::QLabel;

    void show_text(const QString& text) {
        setText(text);
        update_tooltip();
    }
    // Details stay until they are replaced: show_text does not clear them, so a new status without
    // details needs a call with an empty text.
    void show_details(const QString& details) {
        details_ = details;
        update_tooltip();
    }

protected:
    // Replaces QLabel's painting, which would draw text() in full. The frame is drawn by hand
    // because the base method is not called, and text() keeps the whole status for the tooltip.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        const QRect room = contentsRect();
        style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown_text(room.width()),
                              foregroundRole());
    }
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // A new width can cut a text that fitted before, or make room for one that did not.
        update_tooltip();
    }

private:
    // elidedText returns the text unchanged when it fits, so update_tooltip can tell a cut by
    // comparing the two.
    QString shown_text(int width) const { return fontMetrics().elidedText(text(), Qt::ElideRight, width); }
    void update_tooltip() {
        const bool cut = shown_text(contentsRect().width()) != text();
        // Details win over the whole text, which is shown only when cut; otherwise an empty string
        // removes the tooltip.
        setToolTip(!details_.isEmpty() ? details_ : cut ? text() : QString());
    }

    QString details_;
};

namespace {

// Re-polishing is costly under a style sheet: only when the look changes.
void restyle(QWidget* widget, const char* look) {
    if (widget->property("look").toString() == QLatin1String(look)) return;
    set_look(widget, look);
    // Qt does not evaluate a style sheet's property selectors again when a property changes;
    // unpolishing and polishing makes the new look show.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace

// The first grid row holds the status and the five widgets to its right, the second the progress
// bar. Hidden widgets take no room, so the status line, in the one column that stretches, gets the
// space of the buttons that are not shown.
StatusCard::StatusCard(MainWindowModel& model, QWidget* parent) : QFrame(parent), model_(model) {
    set_look(this, "StatusBar");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);

    status_ = new StatusLine(this);
    set_look(status_, "Status");
    status_->setObjectName("status_label");
    // Ignored keeps the length of the text out of the layout; with the label's usual size hint a
    // long status would force the card wider and never be shortened.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(status_, 0, 0);
    percent_ = make_label(this, "0%", "ProcessingProgress");
    percent_->setObjectName("progress_label");
    grid->addWidget(percent_, 0, 1);
    check_note_ = make_label(this, {}, "Status");  // while an update check runs
    check_note_->setObjectName("update_check_note");
    check_note_->setVisible(false);
    texts_.bind(check_note_, "checking_updates");
    grid->addWidget(check_note_, 0, 2);
    auto* local = make_label(this, {}, "Status");
    texts_.bind(local, "all_local");
    grid->addWidget(local, 0, 3);
    cancel_job_ = make_button(this, "Quiet", "job_cancel_button");  // while a job runs
    cancel_job_->setVisible(false);
    texts_.bind(cancel_job_, "cancel_job");
    connect(cancel_job_, &QPushButton::clicked, this, guarded(model_, [this] { model_.jobs().cancel(); }));
    grid->addWidget(cancel_job_, 0, 4);
    // Shown while an update downloads.
    cancel_download_ = make_button(this, "Quiet", "update_cancel_button");
    cancel_download_->setVisible(false);
    texts_.bind(cancel_download_, "cancel_update_download");
    connect(cancel_download_, &QPushButton::clicked, this,
            guarded(model_, [this] { model_.updates().cancel_download(); }));
    grid->addWidget(cancel_download_, 0, 5);

    bar_ = new QProgressBar(this);
    bar_->setObjectName("progress_bar");
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    set_look(bar_, "Processing");
    auto* bar_row = new QHBoxLayout;
    bar_row->setContentsMargins(12, 0, 12, 7);
    bar_row->addWidget(bar_);
    // The bar spans all six columns, so a seventh widget in the first row would need a wider span
    // here.
    grid->addLayout(bar_row, 1, 0, 1, 6);
}

void StatusCard::retranslate() { texts_.apply(model_.context()); }

void StatusCard::show_status(const std::string& text) { status_->show_text(q(text)); }

// Expects a percentage from 0 to 100, the bar's range: QProgressBar ignores a value outside it.
// Frequent calls stay cheap because restyle returns early while `completed` does not change.
void StatusCard::show_progress(int percent, bool completed) {
    bar_->setValue(percent);
    restyle(bar_, completed ? "Complete" : "Processing");
    percent_->setText(QString::number(percent) + "%");
    restyle(percent_, completed ? "CompleteProgress" : "ProcessingProgress");
}

void StatusCard::show_details(const std::string& text) { status_->show_details(q(text)); }

// The three flags are independent, so both cancel buttons can be visible at once, each in its own
// column.
void StatusCard::show_controls(const ControlState& controls) {
    cancel_download_->setVisible(controls.cancel_download);
    cancel_job_->setVisible(controls.cancel_job);
    check_note_->setVisible(controls.update_check);
}

}  // namespace tolvane::app
