#pragma once
// Every question the window asks the user, and opening a file with the system's default
// application, behind one interface; the window tests answer it themselves.
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/dialogs.hpp"

class QWidget;

namespace tolvane::app {

class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;

    // The chosen file, or none when cancelled.
    virtual std::optional<std::string> open_file(QWidget* parent, const OpenRequest& request) = 0;
    // One or more files chosen together; empty when cancelled.
    virtual std::vector<std::string> open_files(QWidget* parent, const OpenRequest& request) = 0;
    // The answer as typed: no extension added and no overwrite question; none when cancelled.
    virtual std::optional<std::string> save_file(QWidget* parent, const SaveRequest& request) = 0;
    virtual bool ask_overwrite(QWidget* parent, const std::string& path) = 0;
    virtual bool ask_yes_no(QWidget* parent, const std::string& title, const std::string& text) = 0;
    // A line of text; none when cancelled.
    virtual std::optional<std::string> ask_text(QWidget* parent, const std::string& title,
                                                const std::string& label) = 0;
    // Texts are shown as plain text, never as markup.
    virtual void show_message(QWidget* parent, MessageKind kind, const std::string& title, const std::string& text) = 0;

    // Opens `path` with the default application and waits for the opener's verdict (not
    // on the UI thread); throws with the system's error text.
    virtual void open_with_default_application(const std::string& path, const std::stop_token& stop) = 0;

    // The program is closing on request: the open dialogs end as cancelled, and from now on every
    // question is answered so (cancel, no) and every message passes, without being shown.
    virtual void cancel_all() {}
};

// The real dialogs: Qt's file dialogs and message boxes.
class QtDialogs : public WindowDialogs {
public:
    std::optional<std::string> open_file(QWidget* parent, const OpenRequest& request) override;
    std::vector<std::string> open_files(QWidget* parent, const OpenRequest& request) override;
    std::optional<std::string> save_file(QWidget* parent, const SaveRequest& request) override;
    bool ask_overwrite(QWidget* parent, const std::string& path) override;
    bool ask_yes_no(QWidget* parent, const std::string& title, const std::string& text) override;
    std::optional<std::string> ask_text(QWidget* parent, const std::string& title, const std::string& label) override;
    void show_message(QWidget* parent, MessageKind kind, const std::string& title, const std::string& text) override;
    void open_with_default_application(const std::string& path, const std::stop_token& stop) override;
    void cancel_all() override;

private:
    bool cancelled_ = false;
};

}  // namespace tolvane::app
