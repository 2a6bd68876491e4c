// Where the window's cards sit: the header, the two source cards side by side, the
// signal index beside the analysis set, and the status bar, which stays in view when
// the cards scroll on a screen smaller than the window's minimum.
#include <QFrame>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/window/header_card.hpp"
#include "app/window/list_cards.hpp"
#include "app/window/main_window.hpp"
#include "app/window/source_cards.hpp"
#include "app/window/status_card.hpp"
#include "app/window/style_sheet.hpp"

namespace tolvane::app {

void MainWindow::build_layout() {
    auto* outer = bare_layout<QVBoxLayout>(this);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setAttribute(Qt::WA_StyledBackground, true);
    set_look(scroll, "Header");
    auto* content = frame_with_look(scroll, "Header");
    auto* shell = new QGridLayout(content);
    shell->setContentsMargins(22, 14, 22, 0);
    shell->setHorizontalSpacing(0);
    shell->setVerticalSpacing(10);
    shell->setColumnStretch(0, 1);
    shell->setRowStretch(2, 1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    header_ = new HeaderCard(*model_, content);
    connect(header_, &HeaderCard::fullscreen_toggled, this, &MainWindow::toggle_fullscreen);
    shell->addWidget(header_, 0, 0);

    auto* sources = frame_with_look(content, "Header");
    auto* source_grid = bare_layout<QGridLayout>(sources);
    source_grid->setHorizontalSpacing(16);  // 8 at the right of the first card, 8 at the left of the second
    // The log card holds more controls beside its path: it gets the larger share.
    source_grid->setColumnStretch(0, 2);
    source_grid->setColumnStretch(1, 3);
    definition_card_ = new DefinitionCard(*model_, sources);
    source_grid->addWidget(definition_card_, 0, 0);
    log_card_ = new LogCard(*model_, sources);
    source_grid->addWidget(log_card_, 0, 1);
    shell->addWidget(sources, 1, 0);

    auto* workspace = frame_with_look(content, "Header");
    auto* lists = bare_layout<QGridLayout>(workspace);
    lists->setHorizontalSpacing(16);
    lists->setColumnStretch(0, 3);
    lists->setColumnStretch(1, 2);
    lists->setRowStretch(0, 1);
    index_card_ = new IndexCard(*model_, workspace);
    lists->addWidget(index_card_, 0, 0);
    set_card_ = new AnalysisSetCard(*model_, workspace);
    lists->addWidget(set_card_, 0, 1);
    shell->addWidget(workspace, 2, 0);

    auto* status_row = new QVBoxLayout;
    status_row->setContentsMargins(22, 10, 22, 12);
    status_card_ = new StatusCard(*model_, this);
    status_row->addWidget(status_card_);
    outer->addLayout(status_row);
}

}  // namespace tolvane::app
