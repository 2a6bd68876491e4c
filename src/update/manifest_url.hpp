#pragma once
// Where the update manifest is published.
#include <string>
#include <string_view>

namespace tolvane {

// The maker's manifest, set at build time (TOLVANE_UPDATE_MANIFEST_URL in CMake).
extern const std::string_view kDefaultUpdateManifestUrl;

// The value of kUpdateManifestUrlEnv when the variable is set, even to an empty
// value (so a test server or an in-house mirror takes the maker's place), otherwise
// kDefaultUpdateManifestUrl; surrounding white space removed in both cases.
std::string get_update_manifest_url();

}  // namespace tolvane
