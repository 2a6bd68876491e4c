#pragma once
// The requests behind the window's file dialogs.
#include <string>
#include <vector>

namespace tolvane::app {

// One entry of a file dialog's type list: its label and patterns ("*.asc *.blf").
struct FileType {
    std::string label;
    std::string patterns;
};

struct OpenRequest {
    std::string title;
    std::vector<FileType> file_types;
};

struct SaveRequest {
    std::string title;
    std::string initial_directory;
    std::string initial_name;
    std::string default_extension;  // ".html"
    std::vector<FileType> file_types;
};

enum class MessageKind { info, warning, error };

}  // namespace tolvane::app
