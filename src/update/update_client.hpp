#pragma once
// Is a newer version published, can its installer be fetched intact, can it be
// started. Every anticipated failure raises UpdateError with a message for the user,
// its lower-level cause nested in it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "update/transport.hpp"
#include "update/update_info.hpp"

namespace tolvane {

// Bytes received so far and the announced total, if any; called once per chunk.
using DownloadProgress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// The whole manifest check, however slowly a server answers.
inline constexpr std::chrono::milliseconds kManifestDeadline{30000};
// A download slower than this for a whole period fails.
inline constexpr MinimumRate kMinimumDownloadRate{30 * 1024, std::chrono::milliseconds(30000)};
// The most an installer may be; a longer body fails the download.
inline constexpr std::uint64_t kMaxInstallerBytes = std::uint64_t{2} << 30;

// Lets another thread stop a running download: the temporary file goes at once and
// nothing is published afterwards. One control serves one download.
class DownloadControl {
public:
    explicit DownloadControl(std::uint64_t max_bytes = kMaxInstallerBytes) : max_bytes_(max_bytes) {}

    void cancel();
    bool cancelled() const { return cancelled_.load(); }
    const std::atomic<bool>& cancelled_flag() const { return cancelled_; }
    std::uint64_t max_bytes() const { return max_bytes_; }

private:
    friend class DownloadInProgress;
    std::uint64_t max_bytes_;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;                 // orders the cancel against creating and publishing
    std::filesystem::path temporary_;  // the download's temporary file while it exists
};

// The offer of the manifest at `manifest_url` (get_update_manifest_url() when empty)
// when it is newer than `current_version`, otherwise none. `opener` defaults to the
// platform's HTTPS client. Setting `cancelled` from another thread ends the check within
// a fraction of a second with "已取消检查更新", whatever the server does.
std::optional<UpdateInfo> check_for_update(std::string_view current_version, std::string_view manifest_url = {},
                                           Opener* opener = nullptr, const std::atomic<bool>* cancelled = nullptr);

// Downloads the installer to `destination` (UTF-8) and moves it into place only once its
// digest matches; returns `destination`. One download at a time per folder: while
// another runs this fails with "已有更新正在下载". The temporary file is made new in the
// destination's folder as "<destination>.<random>.part"; temporary files that earlier
// downloads left there are removed first. A failure or a cancel leaves no temporary
// file and any earlier installer untouched.
std::string download_update(const UpdateInfo& update, const std::string& destination,
                            const DownloadProgress& progress_callback = {}, Opener* opener = nullptr,
                            DownloadControl* control = nullptr);

// Whether a download into `folder` runs now, in this process or another.
bool download_running_in(const std::string& folder);

// Starts the installer with "/CLOSEAPPLICATIONS" in its own folder, without waiting.
void launch_installer(const std::string& installer);

}  // namespace tolvane
