#include "app/core/report_path.hpp"

#include "common/ascii.hpp"

namespace tolvane::app {
namespace {

// Where the file name begins: after the last separator of either kind.
std::size_t name_start(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace

std::string last_extension(const std::string& path) {
    const std::string name = path.substr(name_start(path));
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot);
}

std::string normalize_report_path(const std::string& path) {
    const std::string extension = last_extension(path);
    const std::string lowered = ascii_lower(extension);
    if (lowered == ".htm" || lowered == ".html") return path;
    return path.substr(0, path.size() - extension.size()) + ".html";
}

}  // namespace tolvane::app
