/*
 * Builds the installer's file name from a version and recognises the names that downloads give
 * their temporary files. Both directions share one prefix and one extension, so changing either
 * constant also changes which leftover files are recognised.
 */
#include "update/installer_name.hpp"

#include <algorithm>

#include "update/version.hpp"

namespace tolvane {
namespace {

constexpr std::string_view kPrefix = "Tolvane_CAN_Setup_";
constexpr std::string_view kExtension = ".exe";
constexpr std::string_view kPartSuffix = ".part";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// Three runs of decimal digits joined by single points, and nothing else.
bool is_digit_triple(std::string_view text) {
    for (int part = 0; part < 3; ++part) {
        if (part > 0 && !text.starts_with('.')) return false;
        if (part > 0) text.remove_prefix(1);
        const std::size_t digits = std::ranges::find_if_not(text, is_digit) - text.begin();
        // An empty run is refused: in "1..2" the second part starts at a point and has no digits.
        if (digits == 0) return false;
        text.remove_prefix(digits);
    }
    return text.empty();
}

}  // namespace

std::string installer_file_name(std::string_view version) {
    const Version parts = parse_version(version);
    return std::string(kPrefix) + parts[0].digits + "." + parts[1].digits + "." + parts[2].digits +
           std::string(kExtension);
}

bool installer_name_fits(std::string_view version) {
    // The limit leaves 233 characters for the installer's own name. The prefix, extension and two
    // points take 24, so the three numbers may have 209 digits together.
    return installer_file_name(version).size() + kTemporarySuffixLength <= kMaxFileNameLength;
}

bool is_download_temporary_name(std::string_view name) {
    // The prefix contains no point, so it cannot overlap ".part" and both removals stay within the
    // name.
    if (!name.starts_with(kPrefix) || !name.ends_with(kPartSuffix)) return false;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kPartSuffix.size());
    // ".<16 hex>" after ".exe", or nothing (the older name)
    if (name.size() > 17 && name[name.size() - 17] == '.' &&
        std::ranges::all_of(name.substr(name.size() - 16), is_lower_hex))
        name.remove_suffix(17);
    // Both forms of the name end in ".exe" by now.
    if (!name.ends_with(kExtension)) return false;
    name.remove_suffix(kExtension.size());
    return is_digit_triple(name);
}

}  // namespace tolvane
