#include "update/url.hpp"

#include <algorithm>
#include <cctype>

#include "common/ascii.hpp"
#include "common/errors.hpp"

namespace tolvane {
namespace {

bool is_scheme_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// The host of an authority "user:password@host:port" ("[v6]" keeps its brackets off).
std::string host_of(std::string_view authority) {
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        return close == std::string_view::npos ? std::string() : ascii_lower(authority.substr(1, close - 1));
    }
    return ascii_lower(authority.substr(0, authority.find(':')));
}

}  // namespace

UrlParts split_url(std::string_view url) {
    UrlParts parts;
    const auto colon = url.find(':');
    if (colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
        std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), is_scheme_char)) {
        parts.scheme = ascii_lower(url.substr(0, colon));
        url.remove_prefix(colon + 1);
    }
    url = url.substr(0, url.find_first_of("?#"));
    if (url.starts_with("//")) {
        url.remove_prefix(2);
        const auto end = std::min(url.find('/'), url.size());
        parts.host = host_of(url.substr(0, end));
        url.remove_prefix(end);
    }
    parts.path = std::string(url);
    return parts;
}

void _require_https_url(std::string_view url, std::string_view field_name, std::string_view field_key) {
    const UrlParts parts = split_url(url);
    if (parts.scheme != "https" || parts.host.empty())
        throw UpdateError(std::string(field_name) + " 必须是 HTTPS 地址", {"url_not_https", {{"field", KeyedText{field_key}}}});
}

}  // namespace tolvane
