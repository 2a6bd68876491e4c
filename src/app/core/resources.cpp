/*
 * Builds paths below the resource root and reads the version text, with kUnknownVersion standing
 * in when no text is obtained.
 */
#include "app/core/resources.hpp"

#include "common/file_io.hpp"

namespace tolvane::app {

std::string get_resource_path(std::string_view relative) { return resource_path(relative); }

std::string get_asset_path(std::string_view file_name) {
    // Pass a relative name: an absolute one would replace the root in this join.
    return utf8_path_text(native_path(resource_root()) / "assets" / native_path(file_name));
}

std::string read_app_version(const std::string& version_file) {
    return read_version_file(version_file).value_or(std::string(kUnknownVersion));
}

std::string get_app_version() { return read_app_version(resource_path("VERSION")); }

}  // namespace tolvane::app
