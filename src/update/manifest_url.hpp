#pragma once
// Where the update manifest is published.
#include <string>
#include <string_view>

namespace tolvane {

// The maker's manifest, set at build time (TOLVANE_UPDATE_MANIFEST_URL in CMake).
extern const std::string_view DEFAULT_UPDATE_MANIFEST_URL;

// The value of UPDATE_MANIFEST_URL_ENV when the variable is set, even to an empty
// value (so a test server or an in-house mirror takes the maker's place), otherwise
// DEFAULT_UPDATE_MANIFEST_URL; surrounding white space removed in both cases.
std::string get_update_manifest_url();

}  // namespace tolvane
