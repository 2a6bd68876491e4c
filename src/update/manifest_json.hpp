#pragma once
// The manifest's JSON as the grammar reads it. The JSON library refuses some texts that
// the grammar allows (numbers beyond a double, escapes of lone surrogates); a manifest
// must not fail for them where it has members that nothing reads.
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// `json` (UTF-8) rewritten for the JSON library, which then takes it whole: every number
// becomes 0 (no member that is read may be a number) and every escaped lone surrogate
// becomes U+FFFD, as undecodable text does elsewhere. None when `json` is not one JSON
// value with white space around it. Nesting of any depth is read without recursion.
std::optional<std::string> library_readable_json(std::string_view json);

}  // namespace tolvane
