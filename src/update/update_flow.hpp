#pragma once
// The update workflow of the main window, apart from its widgets: the check after start
// and on request, the question, the download with progress in the status line, the
// installer start and the close. The window implements UpdateWindow and forwards its
// update operations here, and each worker event to handle; everything runs on the UI
// thread except the workers, which only put events through the window's sink.
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "update/transport.hpp"
#include "update/update_client.hpp"
#include "update/update_info.hpp"
#include "update/update_workers.hpp"

namespace tolvane {

// What the workflow needs of the window.
class UpdateWindow {
public:
    virtual ~UpdateWindow() = default;
    virtual std::string language() const = 0;  // the current window language
    virtual void set_update_button_enabled(bool enabled) = 0;
    virtual void set_status(const std::string& text) = 0;
    virtual void show_info(const std::string& title, const std::string& text) = 0;
    virtual void show_error(const std::string& title, const std::string& text) = 0;
    virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;
    // Shows or hides the control that stops a running download (calls cancel_download).
    virtual void show_download_cancel(bool visible) = 0;
    // Runs `job` on a background thread that does not keep the process alive.
    virtual void run_in_background(std::function<void()> job) = 0;
    // Closes the main window, which ends the program, after `delay`.
    virtual void close_after(std::chrono::milliseconds delay) = 0;
};

struct UpdateSettings {
    std::string app_version;
    std::string update_directory;
    std::string manifest_url;  // empty: get_update_manifest_url()
    Opener* opener = nullptr;  // none: the platform's HTTPS client
    UpdateLog log;
    // Where the workers' events go, called on the worker; required. The window hands each
    // back to handle on its UI thread, in the order they were put. A worker may outlive the
    // flow, so the sink must stay callable after it.
    UpdateEventSink events;
};

inline constexpr std::chrono::milliseconds kInstallerCloseDelay{200};

class UpdateFlow {
public:
    UpdateFlow(UpdateWindow& window, UpdateSettings settings);

    // Does nothing while a check or a download runs: the flags guard it, not the button,
    // which is only what the user sees.
    void check_for_updates(bool manual = false);
    void prompt_for_update(const UpdateInfo& update);
    void download_and_install_update(const UpdateInfo& update);
    void start_update_installer(const std::string& installer);
    // Stops the running download, if any: its temporary file goes at once, and the status
    // line says so once the worker has stopped.
    void cancel_download();
    // The window closes: a running check ends at once, and a running download stops and
    // leaves no temporary file behind.
    void window_closing();
    ~UpdateFlow();
    UpdateFlow(const UpdateFlow&) = delete;
    UpdateFlow& operator=(const UpdateFlow&) = delete;

    bool update_check_running() const { return check_running_; }
    bool update_download_running() const { return download_running_; }

    // Handles one worker event on the UI thread.
    void handle(const UpdateEvent& event);

private:
    void download_ended();
    // Another window on the same data folder downloads: says so instead of asking or failing.
    void show_download_elsewhere();
    std::string text(const char* key) const;
    // The failure in the window's language; its text when the event carries no failure.
    std::string failure_message(const std::exception_ptr& failure, const std::string& failure_text,
                                const char* frame_key) const;

    UpdateWindow& window_;
    UpdateSettings settings_;
    bool check_running_ = false;
    bool download_running_ = false;
    // The running download's; shared with its worker, which may outlive the window.
    std::shared_ptr<DownloadControl> download_control_;
    // Set to end the running check; shared with its worker likewise.
    std::shared_ptr<std::atomic<bool>> check_cancelled_;
};

}  // namespace tolvane
