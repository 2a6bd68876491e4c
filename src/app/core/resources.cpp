#include "app/core/resources.hpp"

#include <exception>
#include <filesystem>
#include <system_error>

#include "app/core/utf8_path.hpp"
#include "common/file_io.hpp"
#include "common/platform/executable_path.hpp"
#include "common/text_lines.hpp"

namespace tolvane::app {
namespace {

std::vector<std::string> resource_root_candidates() {
    std::vector<std::string> candidates;
    if (const std::string program = platform::executable_directory(); !program.empty()) {
        candidates.push_back(program);
        candidates.push_back(to_utf8(to_path(program).parent_path() / "share" / "tolvane-can"));
    }
#ifdef TOLVANE_SOURCE_ROOT
    if (std::string_view(TOLVANE_SOURCE_ROOT) != "") candidates.emplace_back(TOLVANE_SOURCE_ROOT);
#endif
    return candidates;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string find_resource_root(const std::vector<std::string>& candidates) {
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(to_path(candidate) / "VERSION", ec)) return candidate;
    }
    return candidates.empty() ? std::string() : candidates.back();
}

const std::string& resource_root() {
    static const std::string root = find_resource_root(resource_root_candidates());
    return root;
}

std::string get_resource_path(std::string_view relative) { return to_utf8(to_path(resource_root()) / to_path(relative)); }

std::string get_asset_path(std::string_view file_name) {
    return to_utf8(to_path(resource_root()) / "assets" / to_path(file_name));
}

std::string read_app_version(const std::string& version_file) {
    try {
        const std::string text = read_file(version_file);
        if (!is_valid_utf8(text)) return std::string(UNKNOWN_VERSION);
        std::size_t begin = 0;
        std::size_t end = text.size();
        while (begin < end && is_blank(text[begin])) ++begin;
        while (end > begin && is_blank(text[end - 1])) --end;
        if (begin == end) return std::string(UNKNOWN_VERSION);
        return text.substr(begin, end - begin);
    } catch (const std::exception&) {
        return std::string(UNKNOWN_VERSION);
    }
}

std::string get_app_version() { return read_app_version(get_resource_path("VERSION")); }

}  // namespace tolvane::app
