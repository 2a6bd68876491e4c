/*
 * Narrows the shared log format table to what a conversion may read and write, null standing for a
 * path that fits neither.
 */
#include "conversion/conversion_formats.hpp"

namespace tolvane {

const LogFormat* find_conversion_source_format(std::string_view path) { return find_log_format(path); }

const LogFormat* find_conversion_output_format(std::string_view path) {
    const LogFormat* format = find_log_format(path);
    return format && format->writable ? format : nullptr;
}

// The result points at entries of log_formats(), and is empty when no other format is writable.
std::vector<const LogFormat*> conversion_targets(const LogFormat& source) {
    std::vector<const LogFormat*> targets;
    for (const LogFormat& format : log_formats())
        if (format.writable && format.id != source.id) targets.push_back(&format);
    return targets;
}

}  // namespace tolvane
