/*
 * Answers questions about UTF-8 path texts by turning them into native paths for the file system.
 * The existence tests take an error code, so a failed query gives an answer and not an exception.
 */
#include "app/core/file_paths.hpp"

#include <algorithm>
#include <filesystem>

#include "app/core/report_path.hpp"
#include "common/file_io.hpp"

namespace tolvane::app {

bool is_directory(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(native_path(path), error);
}

bool path_exists(const std::string& path) {
    std::error_code error;
    if (path.empty()) return false;
    // The link itself is examined, not its target. A type of none means the query failed, which
    // counts as absent.
    const auto type = std::filesystem::symlink_status(native_path(path), error).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

std::string parent_folder(const std::string& path) { return utf8_path_text(native_path(path).parent_path()); }

std::string name_without_extension(const std::string& path) {
    const std::string name = file_name(path);
    // Cuts by length: "drive.part1.asc" loses its last four characters and leaves "drive.part1".
    return name.substr(0, name.size() - last_extension(name).size());
}

std::vector<std::string> distinct_files(std::vector<std::string> paths) {
    std::erase(paths, std::string());
    // Sorting first makes the result independent of the order given; of two names for one file,
    // the smaller text stays.
    std::ranges::sort(paths);
    std::vector<std::string> files;
    for (std::string& path : paths)
        if (std::ranges::none_of(files,
                                 [&](const std::string& file) { return file == path || is_same_file(file, path); }))
            files.push_back(std::move(path));
    return files;
}

}  // namespace tolvane::app
