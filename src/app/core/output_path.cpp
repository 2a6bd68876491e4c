#include "app/core/output_path.hpp"

#include "app/core/file_paths.hpp"
#include "i18n/app_text.hpp"

namespace tolvane::app {

std::optional<std::string> ask_output_path(MainWindowView& view, Language language, SaveRequest request,
                                           const std::function<std::string(const std::string&)>& normalize) {
    while (true) {
        const auto answer = view.ask_save_file(request);
        if (!answer || answer->empty()) return std::nullopt;
        // The question is about the file that will be written, after its extension is set.
        const std::string path = normalize(*answer);
        if (is_directory(path)) {
            // Refused now, not after the whole log has been read.
            view.show_message(MessageKind::warning, translate(language_code(language), "output_is_folder"),
                              translate(language_code(language), "output_is_folder_message", {{"name", path}}));
        } else if (!path_exists(path) || view.ask_overwrite(path)) {
            return path;
        }
        request.initial_directory = parent_folder(path);
        request.initial_name = file_name(path);
    }
}

}  // namespace tolvane::app
