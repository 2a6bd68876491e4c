#include "update/manifest_url.hpp"

#include <cstdlib>

#include "update/update_info.hpp"
#include "common/white_space.hpp"

namespace tolvane {

const std::string_view DEFAULT_UPDATE_MANIFEST_URL = TOLVANE_UPDATE_MANIFEST_URL;

std::string get_update_manifest_url() {
    const char* configured = std::getenv(std::string(UPDATE_MANIFEST_URL_ENV).c_str());
    return std::string(trim_white_space(configured ? std::string_view(configured) : DEFAULT_UPDATE_MANIFEST_URL));
}

}  // namespace tolvane
