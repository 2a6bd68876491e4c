#pragma once
// The parts of an absolute URL that the update client checks.
#include <string>
#include <string_view>

namespace tolvane {

struct UrlParts {
    std::string scheme;  // lower case; empty when the URL names none
    std::string host;    // without user, password and port; empty when there is none
    std::string port;    // the text after the host's colon; empty when there is none
    std::string path;    // up to the query or fragment
};

UrlParts split_url(std::string_view url);

// Raises UpdateError "{field_name} 必须是 HTTPS 地址" unless `url` is https (any letter
// case), names a host, has no port or one from 1 to 65535, and holds no control
// character, blank or DEL (which a request could not carry as written); `field_key` is the
// catalogue phrase of the field's name.
void require_https_url(std::string_view url, std::string_view field_name, std::string_view field_key);

}  // namespace tolvane
