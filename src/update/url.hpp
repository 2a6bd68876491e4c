#pragma once
// The parts of an absolute URL that the update client checks.
#include <string>
#include <string_view>

namespace tolvane {

struct UrlParts {
    std::string scheme;  // lower case; empty when the URL names none
    std::string host;    // without user, password and port; empty when there is none
    std::string path;    // up to the query or fragment
};

UrlParts split_url(std::string_view url);

// Raises UpdateError "{field_name} 必须是 HTTPS 地址" unless `url` is https (any letter
// case) and names a host; `field_key` is the catalogue phrase of the field's name.
void _require_https_url(std::string_view url, std::string_view field_name, std::string_view field_key);

}  // namespace tolvane
