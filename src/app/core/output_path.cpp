#include "app/core/output_path.hpp"

#include "app/core/file_paths.hpp"

namespace tolvane::app {

std::optional<std::string> ask_output_path(MainWindowView& view, SaveRequest request,
                                           const std::function<std::string(const std::string&)>& normalize) {
    while (true) {
        const auto answer = view.ask_save_file(request);
        if (!answer || answer->empty()) return std::nullopt;
        // The question is about the file that will be written, after its extension is set.
        const std::string path = normalize(*answer);
        if (!path_exists(path) || view.ask_overwrite(path)) return path;
        request.initial_directory = parent_folder(path);
        request.initial_name = file_name(path);
    }
}

}  // namespace tolvane::app
