#include "update/version.hpp"

#include <charconv>
#include <string>

#include "common/errors.hpp"
#include "common/white_space.hpp"

namespace tolvane {
namespace {

// Reads one run of decimal digits (no sign) from the front of `text`; false when there
// is none or it does not fit.
bool take_number(std::string_view& text, std::uint64_t& number) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(stop - text.data()));
    return true;
}

bool take_char(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

Version parse_version(std::string_view version) {
    std::string_view rest = trim_white_space(version);
    if (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
    Version parts{};
    const bool valid = take_number(rest, parts[0]) && take_char(rest, '.') && take_number(rest, parts[1]) &&
                       take_char(rest, '.') && take_number(rest, parts[2]) && rest.empty();
    if (!valid) throw UpdateError("无效版本号：" + std::string(version));
    return parts;
}

bool is_newer_version(std::string_view latest, std::string_view current) {
    const Version offered = parse_version(latest);
    return offered > parse_version(current);
}

}  // namespace tolvane
