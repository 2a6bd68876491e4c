#include "update/version.hpp"

#include <string>

#include "common/errors.hpp"
#include "common/white_space.hpp"
#include "update/shortened_text.hpp"

namespace tolvane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Takes one run of decimal digits (no sign) from the front of `text`; false when there is none.
bool take_number(std::string_view& text, VersionNumber& number) {
    std::size_t length = 0;
    while (length < text.size() && is_digit(text[length])) ++length;
    if (length == 0) return false;
    std::string_view digits = text.substr(0, length);
    // The whole run leaves `text` before zeros are stripped from the copy: "007" becomes "7" and
    // "000" becomes "0". VersionNumber compares by length first, so a leftover zero would make
    // "07" greater than "8".
    text.remove_prefix(length);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    number.digits = std::string(digits);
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
    if (!valid) throw invalid_version_error(version);
    return parts;
}

UpdateError invalid_version_error(std::string_view version) {
    const std::string shown = shortened_for_message(version);
    return UpdateError("无效版本号：" + shown, {"version_invalid", {{"version", shown}}});
}

bool is_newer_version(std::string_view latest, std::string_view current) {
    const Version offered = parse_version(latest);
    // Parsed in a statement of its own, since C++ may evaluate the operands of > in either order.
    return offered > parse_version(current);
}

}  // namespace tolvane
