#include "update/update_client.hpp"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "common/platform/process.hpp"
#include "update/manifest.hpp"
#include "update/manifest_url.hpp"
#include "update/platform/https_opener.hpp"
#include "update/platform/sha256.hpp"
#include "update/url.hpp"
#include "update/version.hpp"

namespace tolvane {
namespace {

Opener& or_default(Opener* opener) { return opener ? *opener : default_https_opener(); }

// The announced body length when the header is present and only decimal digits.
std::optional<std::uint64_t> expected_total(const HttpResponse& response) {
    const auto value = response.header("Content-Length");
    if (!value || value->empty() || value->size() > 19 ||
        value->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(*value);
}

// Removes our temporary file; a folder of that name is not ours.
void remove_if_present(const std::string& path) {
    std::error_code ignored;
    const auto native = native_path(path);
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(native, ignored))) std::filesystem::remove(native, ignored);
}

// Streams the body to `part`, returning the digest of what was written.
std::string fetch_to_file(const UpdateInfo& update, const std::string& part, const DownloadProgress& progress,
                          Opener& opener) {
    const auto response = opener.open({update.download_url, {{"User-Agent", "Tolvane-CAN-Updater"}}, REQUEST_TIMEOUT});
    FileHandle file = open_file(part, "wb");
    const auto total = expected_total(*response);
    Sha256 digest;
    std::uint64_t received = 0;
    for (std::string chunk; !(chunk = response->read(DOWNLOAD_CHUNK_SIZE)).empty();) {
        errno = 0;
        if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size()) throw_io_error(part, errno ? errno : EIO);
        digest.update(chunk);
        received += chunk.size();
        if (progress) progress(received, total);
    }
    close_file(file, part);
    return digest.hex_digest();
}

}  // namespace

std::optional<UpdateInfo> check_for_update(std::string_view current_version, std::string_view manifest_url,
                                           Opener* opener) {
    const std::string location = manifest_url.empty() ? get_update_manifest_url() : std::string(manifest_url);
    _require_https_url(location, "更新清单地址");
    std::string body;
    try {
        const auto response = or_default(opener).open(
            {location, {{"Accept", "application/json"}, {"User-Agent", "Tolvane-CAN/" + std::string(current_version)}},
             REQUEST_TIMEOUT});
        body = response->read(MANIFEST_READ_LIMIT);
    } catch (const IoError&) {
        std::throw_with_nested(UpdateError("无法连接更新服务"));
    }
    UpdateInfo update = read_update_manifest(body);
    if (!is_newer_version(update.version, current_version)) return std::nullopt;
    return update;
}

std::string download_update(const UpdateInfo& update, const std::string& destination,
                            const DownloadProgress& progress_callback, Opener* opener) {
    const std::filesystem::path target = native_path(destination);
    std::error_code error;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    if (error) throw_io_error(destination, error.value());

    const std::string part = destination + ".part";
    std::string digest;
    try {
        digest = fetch_to_file(update, part, progress_callback, or_default(opener));
    } catch (const IoError&) {
        remove_if_present(part);
        std::throw_with_nested(UpdateError("下载安装包失败"));
    } catch (...) {
        remove_if_present(part);
        throw;
    }
    if (digest != update.sha256) {
        remove_if_present(part);
        throw UpdateError("安装包完整性校验失败");
    }
    // A verified installer is a program its owner may start (Windows has no such bit).
    std::error_code not_needed;  // when the bit cannot be set, starting it says so
    std::filesystem::permissions(native_path(part), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add, not_needed);
    std::filesystem::rename(native_path(part), target, error);
    if (error) throw_io_error(destination, error.value());
    return destination;
}

void launch_installer(const std::string& installer) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(native_path(installer), error);
    if (error || !std::filesystem::is_regular_file(path, error)) throw UpdateError("安装包不存在");
    try {
        platform::start_process(utf8_path_text(path), {"/CLOSEAPPLICATIONS"}, utf8_path_text(path.parent_path()));
    } catch (const IoError&) {
        std::throw_with_nested(UpdateError("无法启动安装程序"));
    }
}

}  // namespace tolvane
