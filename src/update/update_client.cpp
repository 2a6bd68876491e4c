#include "update/update_client.hpp"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <system_error>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/platform/process.hpp"
#include "update/installer_name.hpp"
#include "update/manifest.hpp"
#include "update/manifest_url.hpp"
#include "update/platform/download_files.hpp"
#include "update/platform/https_opener.hpp"
#include "update/platform/sha256.hpp"
#include "update/url.hpp"
#include "update/version.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

Opener& or_default(Opener* opener) { return opener ? *opener : default_https_opener(); }

// The announced body length when the header is present and only decimal digits. A
// transfer coding (chunked) frames the body itself, and then the length does not count.
std::optional<std::uint64_t> expected_total(const HttpResponse& response) {
    if (response.header("Transfer-Encoding")) return std::nullopt;
    const auto value = response.header("Content-Length");
    if (!value || value->empty() || value->size() > 19 || value->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(*value);
}

// Sixteen hexadecimal digits from the system's random source, so that nobody can plant
// anything under a temporary name in advance.
std::string random_suffix() {
    std::random_device source;
    const std::uint64_t bits = (std::uint64_t{source()} << 32) ^ source();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

constexpr std::string_view kTemporarySuffix = ".part";

// ".<16 hex>.part", appended to the installer's name.
std::string temporary_suffix() {
    std::string suffix(1, '.');
    suffix.append(random_suffix()).append(kTemporarySuffix);
    return suffix;
}

// Temporary files of downloads that ended without clearing up (a killed process, a
// power cut). Only called under the folder's lock, so none of them is still being written.
// Only names that downloads make go: the folder may be shared with other programs.
void remove_abandoned_temporaries(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (is_download_temporary_name(utf8_path_text(it->path().filename())))
            platform::remove_download_file(it->path());
}

// Creates the destination's folder; failures name the folder, which is what failed.
fs::path prepare_folder(const fs::path& target) {
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error && !fs::is_directory(folder, error)) error = std::make_error_code(std::errc::not_a_directory);
    if (error) throw_io_error(utf8_path_text(folder), error.value());
    return folder;
}

// The folder's download lock, or none while another download holds it. A lock that
// cannot be taken fails every download until someone sees to it, so the message names it.
std::unique_ptr<platform::DownloadLock> take_download_lock(const fs::path& folder) {
    try {
        return platform::DownloadLock::try_acquire(folder);
    } catch (const IoError&) {
        const std::string lock = utf8_path_text(folder / native_path(std::string(platform::DownloadLock::kFileName)));
        std::throw_with_nested(
            UpdateError("无法使用下载锁文件：'" + lock + "'", {"download_lock_unusable", {{"path", lock}}}));
    }
}

}  // namespace

void DownloadControl::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (!temporary_.empty()) platform::remove_download_file(temporary_);
}

// One download's temporary file, known to its control while it exists, so that a cancel
// from another thread can remove it at once.
class DownloadInProgress {
public:
    DownloadInProgress(const fs::path& path, DownloadControl& control) : control_(control) {
        std::lock_guard lock(control_.mutex_);
        if (control_.cancelled()) throw IoError("cancelled");
        file_.emplace(path);
        control_.temporary_ = path;
    }
    ~DownloadInProgress() {
        std::lock_guard lock(control_.mutex_);
        control_.temporary_.clear();
        file_.reset();
    }
    DownloadInProgress(const DownloadInProgress&) = delete;
    DownloadInProgress& operator=(const DownloadInProgress&) = delete;

    void write(std::string_view data) { file_->write(data); }
    // Publishes the file unless the download was cancelled meanwhile; false then.
    bool publish(const fs::path& destination, const std::string& shown) {
        std::lock_guard lock(control_.mutex_);
        if (control_.cancelled()) return false;
        file_->publish(destination, shown);
        return true;
    }

private:
    DownloadControl& control_;
    std::optional<platform::DownloadFile> file_;
};

std::optional<UpdateInfo> check_for_update(std::string_view current_version, std::string_view manifest_url,
                                           Opener* opener, const std::atomic<bool>* cancelled) {
    const std::string location = manifest_url.empty() ? get_update_manifest_url() : std::string(manifest_url);
    require_https_url(location, "更新清单地址", "manifest_url_field");
    std::string body;
    try {
        HttpRequest request{
            location,
            {{"Accept", "application/json"}, {"User-Agent", "Tolvane-CAN/" + std::string(current_version)}},
            kRequestTimeout};
        request.deadline = kManifestDeadline;
        request.cancelled = cancelled;
        const auto response = or_default(opener).open(request);
        body = response->read(kManifestReadLimit);
    } catch (const IoError&) {
        if (cancelled && cancelled->load())
            std::throw_with_nested(UpdateError("已取消检查更新", {"update_check_cancelled"}));
        std::throw_with_nested(UpdateError("无法连接更新服务", {"update_service_unreachable"}));
    }
    UpdateInfo update = read_update_manifest(body);
    if (!is_newer_version(update.version, current_version)) return std::nullopt;
    return update;
}

bool download_running_in(const std::string& folder) {
    return platform::DownloadLock::held_elsewhere(native_path(folder));
}

std::string download_update(const UpdateInfo& update, const std::string& destination,
                            const DownloadProgress& progress_callback, Opener* opener, DownloadControl* control) {
    const fs::path target = native_path(destination);
    const fs::path folder = prepare_folder(target);
    DownloadControl own_control;
    DownloadControl& rules = control ? *control : own_control;

    std::unique_ptr<platform::DownloadLock> lock;
    std::optional<DownloadInProgress> file;
    std::string digest;
    try {
        lock = take_download_lock(folder);
        if (!lock) throw UpdateError("已有更新正在下载", {"installer_download_running"});
        remove_abandoned_temporaries(folder);

        HttpRequest request{update.download_url, {{"User-Agent", "Tolvane-CAN-Updater"}}, kRequestTimeout};
        request.minimum_rate = kMinimumDownloadRate;
        request.cancelled = &rules.cancelled_flag();
        const auto response = or_default(opener).open(request);
        fs::path temporary = target;
        temporary += native_path(temporary_suffix());
        file.emplace(temporary, rules);

        const auto total = expected_total(*response);
        const std::uint64_t limit = std::min(total.value_or(rules.max_bytes()), rules.max_bytes());
        Sha256 hash;
        std::uint64_t received = 0;
        for (std::string chunk; !(chunk = response->read(kDownloadChunkSize)).empty();) {
            if (chunk.size() > limit - received)
                throw IoError("more than " + std::to_string(limit) + (total ? " bytes announced" : " bytes allowed") +
                              ": " + update.download_url);
            file->write(chunk);
            hash.update(chunk);
            received += chunk.size();
            if (progress_callback) progress_callback(received, total);
        }
        digest = hash.hex_digest();
    } catch (const IoError&) {
        file.reset();
        if (rules.cancelled()) std::throw_with_nested(UpdateError("已取消下载", {"installer_download_cancelled"}));
        std::throw_with_nested(UpdateError("下载安装包失败", {"installer_download_failed"}));
    }
    if (digest != update.sha256) throw UpdateError("安装包完整性校验失败", {"installer_digest_mismatch"});
    // A failed move arrives as the file error it is; the temporary file goes with it.
    if (!file->publish(target, destination)) throw UpdateError("已取消下载", {"installer_download_cancelled"});
    return destination;
}

void launch_installer(const std::string& installer) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(native_path(installer), error);
    if (error || !std::filesystem::is_regular_file(path, error))
        throw UpdateError("安装包不存在", {"installer_missing"});
    try {
        platform::start_process(utf8_path_text(path), {"/CLOSEAPPLICATIONS"}, utf8_path_text(path.parent_path()));
    } catch (const IoError&) {
        std::throw_with_nested(UpdateError("无法启动安装程序", {"installer_start_failed"}));
    }
}

}  // namespace tolvane
