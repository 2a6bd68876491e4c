#pragma once
// The validated update offer and the update client's fixed limits.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane {

struct UpdateInfo {
    std::string version;       // without a leading "v"
    std::string download_url;  // HTTPS, unchanged from the manifest
    std::string sha256;        // 64 lower-case hexadecimal digits
    std::string notes;         // trimmed; may be empty

    bool operator==(const UpdateInfo&) const = default;
};

inline constexpr std::string_view kUpdateManifestUrlEnv = "TOLVANE_CAN_UPDATE_MANIFEST_URL";
inline constexpr int kRequestTimeoutSeconds = 10;
inline constexpr std::chrono::milliseconds kRequestTimeout{kRequestTimeoutSeconds * 1000};
inline constexpr std::size_t kDownloadChunkSize = 1048576;
inline constexpr std::size_t kManifestReadLimit = 262144;

}  // namespace tolvane
