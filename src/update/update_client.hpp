#pragma once
// Is a newer version published, can its installer be fetched intact, can it be
// started. Every anticipated failure raises UpdateError with a message for the user,
// its lower-level cause nested in it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update/transport.hpp"
#include "update/update_info.hpp"

namespace tolvane {

// Bytes received so far and the announced total, if any; called once per chunk.
using DownloadProgress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// The offer of the manifest at `manifest_url` (get_update_manifest_url() when empty)
// when it is newer than `current_version`, otherwise none. `opener` defaults to the
// platform's HTTPS client.
std::optional<UpdateInfo> check_for_update(std::string_view current_version, std::string_view manifest_url = {},
                                           Opener* opener = nullptr);

// Downloads the installer to `destination` (UTF-8) through "<destination>.part" and
// moves it into place only once its digest matches; returns `destination`. A failure
// leaves no ".part" file and any earlier installer untouched.
std::string download_update(const UpdateInfo& update, const std::string& destination,
                            const DownloadProgress& progress_callback = {}, Opener* opener = nullptr);

// Starts the installer with "/CLOSEAPPLICATIONS" in its own folder, without waiting.
void launch_installer(const std::string& installer);

}  // namespace tolvane
