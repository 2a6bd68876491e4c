/*
 * Reads the environment on each call and caches nothing, so a changed variable counts from the
 * next call; the built-in address is the fallback.
 */
#include "update/manifest_url.hpp"

#include <cstdlib>

#include "common/white_space.hpp"
#include "update/update_info.hpp"

namespace tolvane {

const std::string_view kDefaultUpdateManifestUrl = TOLVANE_UPDATE_MANIFEST_URL;

std::string get_update_manifest_url() {
    const char* configured = std::getenv(std::string(kUpdateManifestUrlEnv).c_str());
    return std::string(trim_white_space(configured ? std::string_view(configured) : kDefaultUpdateManifestUrl));
}

}  // namespace tolvane
