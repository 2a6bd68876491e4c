/*
 * Takes a URL apart by hand and refuses one that an update request should not use. split_url
 * reports no errors: it peels the scheme, the authority and the path off the front in that order
 * and leaves a part empty when the text lacks it. require_https_url then judges those parts, but
 * searches the whole URL for forbidden bytes, because the query and the fragment are not kept in
 * the parts.
 */
#include "update/url.hpp"

#include <algorithm>
#include <cctype>

#include "common/ascii.hpp"
#include "common/errors.hpp"

namespace tolvane {
namespace {

bool is_scheme_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

// Splits an authority "user:password@host:port" into host ("[v6]" keeps its brackets
// off) and port text.
void split_authority(std::string_view authority, UrlParts& parts) {
    // The last '@' ends the user part, so "a@b@host" gives "host" and not "b@host".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view rest;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        // Without a closing bracket the host stays empty, which require_https_url refuses.
        if (close == std::string_view::npos) return;
        parts.host = ascii_lower(authority.substr(1, close - 1));
        rest = authority.substr(close + 1);
    } else {
        const auto colon = std::min(authority.find(':'), authority.size());
        parts.host = ascii_lower(authority.substr(0, colon));
        rest = authority.substr(colon);
    }
    if (rest.starts_with(':'))
        parts.port = std::string(rest.substr(1));
    else if (!rest.empty())
        parts.host.clear();  // "[v6]x" names no host one could reach
}

// What a request line or a header could not carry: controls (NUL among them), blanks and DEL.
bool has_forbidden_byte(std::string_view url) {
    return std::ranges::any_of(url, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

// Empty (the scheme's own port) or a decimal number from 1 to 65535.
bool is_valid_port(std::string_view port) {
    if (port.empty()) return true;
    // Five digits at most keep the number within 99999, so std::stoi below cannot overflow or meet
    // a non-digit.
    if (port.size() > 5 || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) return false;
    const int number = std::stoi(std::string(port));
    return number >= 1 && number <= 65535;
}

}  // namespace

UrlParts split_url(std::string_view url) {
    UrlParts parts;
    const auto colon = url.find(':');
    // Without a leading letter the text before the colon is no scheme. "localhost:80/x" does pass
    // as one: scheme "localhost", path "80/x", no host.
    if (colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
        std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), is_scheme_char)) {
        parts.scheme = ascii_lower(url.substr(0, colon));
        url.remove_prefix(colon + 1);
    }
    url = url.substr(0, url.find_first_of("?#"));
    if (url.starts_with("//")) {
        url.remove_prefix(2);
        const auto end = std::min(url.find('/'), url.size());
        split_authority(url.substr(0, end), parts);
        url.remove_prefix(end);
    }
    parts.path = std::string(url);
    return parts;
}

void require_https_url(std::string_view url, std::string_view field_name, std::string_view field_key) {
    const UrlParts parts = split_url(url);
    if (parts.scheme != "https" || parts.host.empty() || has_forbidden_byte(url) || !is_valid_port(parts.port))
        throw UpdateError(std::string(field_name) + " 必须是 HTTPS 地址",
                          {"url_not_https", {{"field", KeyedText{field_key}}}});
}

}  // namespace tolvane
