/*
 * Replaces the last extension by cutting its length off the end: run.log becomes run.html, while
 * run.HTM is returned unchanged.
 */
#include "app/core/report_path.hpp"

#include "common/ascii.hpp"

namespace tolvane::app {

std::string normalize_report_path(const std::string& path) {
    const std::string extension = last_extension(path);
    const std::string lowered = ascii_lower(extension);
    if (lowered == ".htm" || lowered == ".html") return path;
    return path.substr(0, path.size() - extension.size()) + ".html";
}

}  // namespace tolvane::app
