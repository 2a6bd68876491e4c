#pragma once
// What the update flow sees of the main window: its language, update button, status
// line, dialogs, worker threads and close.
#include "update/update_flow.hpp"

namespace tolvane::app {

class RuzedeApp;

class UpdateSeam : public UpdateWindow {
public:
    explicit UpdateSeam(RuzedeApp& app) : app_(app) {}

    std::string language() const override;
    void set_update_button_enabled(bool enabled) override;
    void set_status(const std::string& text) override;
    void show_info(const std::string& title, const std::string& text) override;
    void show_error(const std::string& title, const std::string& text) override;
    bool ask_yes_no(const std::string& title, const std::string& text) override;
    void show_download_cancel(bool visible, const std::string& label) override;
    void run_in_background(std::function<void()> job) override;
    void close_after(std::chrono::milliseconds delay) override;

private:
    RuzedeApp& app_;
};

}  // namespace tolvane::app
