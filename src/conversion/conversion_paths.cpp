#include "conversion/conversion_paths.hpp"

#include <algorithm>
#include <cctype>

#include "common/ascii.hpp"
#include "common/file_io.hpp"
#include "conversion/conversion_formats.hpp"

namespace tolvane {
namespace {

// Offset in `path` of the dot that starts the name's last extension, or npos.
std::size_t last_extension_start(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < name_start) return std::string::npos;
    if (dot == name_start || dot + 1 == path.size()) return std::string::npos;
    return dot;
}

}  // namespace

std::string conversion_target_extension(const std::string& source_path) {
    return std::string(lower_extension(source_path) == ASC_EXTENSION ? BLF_EXTENSION : ASC_EXTENSION);
}

std::string conversion_format_label(const std::string& target_extension) {
    return target_extension == BLF_EXTENSION ? "Vector BLF" : "Vector ASC";
}

bool is_conversion_source(const std::string& path) {
    const std::string extension = lower_extension(path);
    return (extension == ASC_EXTENSION || extension == BLF_EXTENSION) && is_regular_file(path);
}

std::string conversion_file_name(const std::string& source_path, const std::string& target_extension) {
    const std::string name = file_name(source_path);
    const std::size_t dot = last_extension_start(name);
    return name.substr(0, dot) + target_extension;
}

std::string normalize_conversion_path(const std::string& path, const std::string& target_extension) {
    const std::size_t dot = last_extension_start(path);
    if (dot == std::string::npos) return path + target_extension;
    if (ascii_lower(path.substr(dot)) == ascii_lower(target_extension)) return path;
    return path.substr(0, dot) + target_extension;
}

std::string extension_label(const std::string& extension) {
    std::string label = extension;
    std::transform(label.begin(), label.end(), label.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return label;
}

std::string group_thousands(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string conversion_complete_status(const std::string& complete_text, const std::string& output_path,
                                       std::uint64_t count) {
    return complete_text + " · " + file_name(output_path) + " · " + group_thousands(count);
}

}  // namespace tolvane
