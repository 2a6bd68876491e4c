// Updates in the window: the automatic and the manual check, the question, the
// download with its progress in the status line, and the installer's start. The update
// flow does the work; this file is its window: the widgets, the dialogs, the workers'
// threads, the close, and the update event queue's drain every 100 ms.
#include <QGridLayout>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <thread>

#include "app/core/app_data.hpp"
#include "app/core/app_log.hpp"
#include "app/core/resources.hpp"
#include "app/window/next_drain.hpp"
#include "app/window/ruzede_app.hpp"
#include "app/window/guarded.hpp"
#include "app/window/style_sheet.hpp"
#include "app/window/update_seam.hpp"
#include "update/download_control_text.hpp"

namespace tolvane::app {
namespace {

// The workers' lines in the application log.
UpdateLog worker_log() {
    return {[](const std::string& message) { log_info(message); },
            [](const std::string& message, const std::string& details) { log_error(message, details); }};
}

}  // namespace

// The update button is looked up at each use, since a language switch replaces it.
std::string UpdateSeam::language() const { return app_.language; }
void UpdateSeam::set_update_button_enabled(bool enabled) {
    if (app_.update_button) app_.update_button->setEnabled(enabled);
}
void UpdateSeam::set_status(const std::string& text) { app_.status_text.set(text); }
void UpdateSeam::show_info(const std::string& title, const std::string& text) {
    app_.dialogs.show_info(app_.root, title, text);
}
void UpdateSeam::show_error(const std::string& title, const std::string& text) {
    app_.dialogs.show_error(app_.root, title, text);
}
bool UpdateSeam::ask_yes_no(const std::string& title, const std::string& text) {
    return app_.dialogs.ask_yes_no(app_.root, title, text);
}
void UpdateSeam::show_download_cancel(bool visible, const std::string& label) {
    if (!app_.update_cancel_button) return;
    if (visible) app_.update_cancel_button->setText(QString::fromStdString(label));
    app_.update_cancel_button->setVisible(visible);
}
void UpdateSeam::run_in_background(std::function<void()> job) { std::thread(std::move(job)).detach(); }
void UpdateSeam::close_after(std::chrono::milliseconds delay) {
    QTimer::singleShot(delay, app_.root, [window = app_.root] { window->close(); });
}

void RuzedeApp::_create_update_flow(Opener* update_opener) {
    update_seam_ = std::make_unique<UpdateSeam>(*this);
    update_flow_ = std::make_unique<UpdateFlow>(
        *update_seam_, UpdateSettings{APP_VERSION, UPDATE_DIRECTORY, {}, update_opener, worker_log()});
}

// In the status bar; a rebuilt bar shows it again while the download still runs.
void RuzedeApp::_build_update_cancel_button(QWidget* bar, QGridLayout* grid) {
    update_cancel_button = new QPushButton(QString::fromStdString(download_control_text(language, "cancel_update_download")), bar);
    update_cancel_button->setObjectName("update_cancel_button");
    set_look(update_cancel_button, "Quiet");
    update_cancel_button->setCursor(Qt::PointingHandCursor);
    update_cancel_button->setVisible(update_flow_ && update_flow_->update_download_running());
    QObject::connect(update_cancel_button, &QPushButton::clicked, update_cancel_button,
                     guarded([this] { update_flow_->cancel_download(); }));
    grid->addWidget(update_cancel_button, 0, 3);
}

bool RuzedeApp::update_check_running() const { return update_flow_->update_check_running(); }
bool RuzedeApp::update_download_running() const { return update_flow_->update_download_running(); }

void RuzedeApp::_check_for_updates(bool manual) { update_flow_->check_for_updates(manual); }
void RuzedeApp::_prompt_for_update(const UpdateInfo& update) { update_flow_->prompt_for_update(update); }
void RuzedeApp::_download_and_install_update(const UpdateInfo& update) {
    update_flow_->download_and_install_update(update);
}
void RuzedeApp::_start_update_installer(const std::string& installer) {
    update_flow_->start_update_installer(installer);
}

void RuzedeApp::_poll_update_events() {
    const NextDrain next(root, [this] { _poll_update_events(); });
    try {
        update_flow_->poll_update_events();
    } catch (...) {
        // The failed event is dropped; the ones behind it wait for the next drain.
    }
}

}  // namespace tolvane::app
