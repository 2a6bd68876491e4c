#pragma once
// Every question the window asks the user, and opening a file with the system's
// default application, behind one interface; tests answer it themselves.
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tolvane::app {

// One entry of a file dialog's type list: its label and patterns ("*.asc *.blf").
struct FileType {
    std::string label;
    std::string patterns;
};

struct SaveRequest {
    std::string title;
    std::string initial_directory;
    std::string initial_name;
    std::string default_extension;  // ".html"
    std::vector<FileType> file_types;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The chosen file, or none when cancelled. An empty initial folder leaves the choice to the dialog.
    virtual std::optional<std::string> open_file(QWidget* parent, const std::string& title,
                                                 const std::string& initial_directory,
                                                 const std::vector<FileType>& file_types) = 0;
    // The answer as typed (no extension added), or none when cancelled or empty.
    virtual std::optional<std::string> save_file(QWidget* parent, const SaveRequest& request) = 0;

    virtual bool ask_yes_no(QWidget* parent, const std::string& title, const std::string& text) = 0;
    virtual void show_info(QWidget* parent, const std::string& title, const std::string& text) = 0;
    virtual void show_warning(QWidget* parent, const std::string& title, const std::string& text) = 0;
    virtual void show_error(QWidget* parent, const std::string& title, const std::string& text) = 0;

    // Opens `path` with the default application for its type; throws with the system's error text.
    virtual void open_with_default_application(const std::string& path) = 0;
};

// The real dialogs: Qt's file dialogs and message boxes.
class QtDialogs : public Dialogs {
public:
    std::optional<std::string> open_file(QWidget* parent, const std::string& title,
                                         const std::string& initial_directory,
                                         const std::vector<FileType>& file_types) override;
    std::optional<std::string> save_file(QWidget* parent, const SaveRequest& request) override;
    bool ask_yes_no(QWidget* parent, const std::string& title, const std::string& text) override;
    void show_info(QWidget* parent, const std::string& title, const std::string& text) override;
    void show_warning(QWidget* parent, const std::string& title, const std::string& text) override;
    void show_error(QWidget* parent, const std::string& title, const std::string& text) override;
    void open_with_default_application(const std::string& path) override;
};

}  // namespace tolvane::app
