/*
 * Finds the folder holding the program's read-only files by testing an ordered list of candidates
 * for a VERSION file. The list is built from the executable's folder, and resource_root() keeps
 * the answer for the rest of the run. Paths below that root are then joined as UTF-8 text.
 */
#include "common/resources.hpp"

#include <exception>
#include <filesystem>
#include <system_error>

#include "common/file_io.hpp"
#include "common/platform/executable_path.hpp"
#include "common/text_lines.hpp"
#include "common/white_space.hpp"

namespace tolvane {
std::vector<std::string> resource_root_candidates(const std::string& program_folder) {
    std::vector<std::string> candidates;
    if (!program_folder.empty()) {
        candidates.push_back(program_folder);
        // For /opt/x/bin this gives /opt/x/share/tolvane-can.
        candidates.push_back(utf8_path_text(native_path(program_folder).parent_path() / "share" / "tolvane-can"));
    }
#ifdef TOLVANE_SOURCE_ROOT
    if (!std::string_view(TOLVANE_SOURCE_ROOT).empty()) candidates.emplace_back(TOLVANE_SOURCE_ROOT);
#endif
    return candidates;
}

std::string find_resource_root(const std::vector<std::string>& candidates) {
    for (const auto& candidate : candidates) {
        std::error_code ec;
        // With the error code, a candidate that cannot be examined is passed over instead of
        // raising.
        if (std::filesystem::is_regular_file(native_path(candidate) / "VERSION", ec)) return candidate;
    }
    return candidates.empty() ? std::string() : candidates.back();
}

const std::string& resource_root() {
    static const std::string root = find_resource_root(resource_root_candidates(platform::executable_directory()));
    return root;
}

std::string resource_path(std::string_view relative) {
    // An absolute `relative` would replace the root, as path joining does.
    return utf8_path_text(native_path(resource_root()) / native_path(relative));
}

std::optional<std::string> read_version_file(const std::string& path) {
    try {
        const std::string text = read_file(path);
        if (!is_valid_utf8(text)) return std::nullopt;
        const std::string_view version = trim_ascii_space(text);
        if (version.empty()) return std::nullopt;
        // Copied, since the trimmed view points into the local text.
        return std::string(version);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tolvane
