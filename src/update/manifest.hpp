#pragma once
// The update manifest: one JSON object in UTF-8 naming the offered version, the
// installer's HTTPS address and its SHA-256 digest, with optional release notes.
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "update/update_info.hpp"

namespace tolvane {

// Decodes the manifest's bytes as strict UTF-8 (no byte-order mark) and JSON, and
// validates them; raises UpdateError "更新清单不是有效 JSON" or a validation message.
UpdateInfo read_update_manifest(std::string_view body);

// Validates a parsed manifest; the first broken rule raises its UpdateError.
UpdateInfo parse_update_manifest(const nlohmann::json& manifest);

}  // namespace tolvane
