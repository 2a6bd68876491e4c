/*
 * Works out the names, extensions and labels a conversion offers, and its closing status line. The
 * choices come from the log format table, so a format marked writable there turns up in them
 * without a change here. Extensions are compared in lower case, while a path that already fits
 * keeps its spelling.
 */
#include "conversion/conversion_paths.hpp"

#include <algorithm>
#include <cctype>

#include "common/ascii.hpp"
#include "common/file_io.hpp"
#include "conversion/conversion_formats.hpp"

namespace tolvane {
namespace {

// The first format the program writes: where a source of no known format is offered to go.
const LogFormat& first_writable_format() {
    for (const LogFormat& format : log_formats())
        if (format.writable) return format;
    // Reached only when no format is writable; the table must hold at least one entry.
    return log_formats().front();
}

}  // namespace

std::string conversion_target_extension(const std::string& source_path) {
    const LogFormat* source = find_conversion_source_format(source_path);
    const std::vector<const LogFormat*> targets =
        source ? conversion_targets(*source) : std::vector<const LogFormat*>{};
    return std::string(targets.empty() ? first_writable_format().suffix : targets.front()->suffix);
}

// A source of unknown format excludes nothing, so it gets the suffix of every writable format.
std::vector<std::string> conversion_target_extensions(const std::string& source_path) {
    const LogFormat* source = find_conversion_source_format(source_path);
    std::vector<std::string> suffixes;
    for (const LogFormat& format : log_formats())
        if (format.writable && (!source || format.id != source->id)) suffixes.emplace_back(format.suffix);
    return suffixes;
}

// The union in order of first appearance, not the intersection: a .asc and a .blf source together
// yield both suffixes, though each source alone leaves out its own.
std::vector<std::string> conversion_target_extensions(const std::vector<std::string>& source_paths) {
    std::vector<std::string> suffixes;
    for (const std::string& source_path : source_paths)
        for (std::string& suffix : conversion_target_extensions(source_path))
            if (std::ranges::find(suffixes, suffix) == suffixes.end()) suffixes.push_back(std::move(suffix));
    return suffixes;
}

// Only the argument is lowered, so a suffix in the table must be lower case to match.
std::string conversion_format_label(const std::string& target_extension) {
    for (const LogFormat& format : log_formats())
        if (format.writable && format.suffix == ascii_lower(target_extension)) return std::string(format.label);
    return std::string(first_writable_format().label);
}

bool is_conversion_source(const std::string& path) {
    return find_conversion_source_format(path) != nullptr && is_regular_file(path);
}

std::string conversion_file_name(const std::string& source_path, const std::string& target_extension) {
    const std::string name = file_name(source_path);
    return name.substr(0, name.size() - last_extension(name).size()) + target_extension;
}

// "RUN.ASC" with target ".asc" comes back unchanged, whereas "run.mf4" with ".blf" becomes
// "run.blf".
std::string normalize_conversion_path(const std::string& path, const std::string& target_extension) {
    const std::string extension = last_extension(path);
    if (ascii_lower(extension) == ascii_lower(target_extension)) return path;
    return path.substr(0, path.size() - extension.size()) + target_extension;
}

// A match with any target keeps the path; otherwise the first one is applied, so the list must not
// be empty.
std::string normalize_conversion_path(const std::string& path, const std::vector<std::string>& target_extensions) {
    const std::string extension = ascii_lower(last_extension(path));
    for (const std::string& target : target_extensions)
        if (extension == ascii_lower(target)) return path;
    return normalize_conversion_path(path, target_extensions.front());
}

std::string extension_label(const std::string& extension) { return ascii_upper(extension); }

std::string group_thousands(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three: 1234567 gets one at i
        // = 1 (six left) and i = 4 (three left), giving 1,234,567. The i > 0 test keeps 123456
        // from starting with one.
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
