#include "update/update_workers.hpp"

#include <algorithm>
#include <filesystem>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "i18n/app_text.hpp"
#include "i18n/language.hpp"
#include "update/failure_chain.hpp"
#include "update/installer_name.hpp"
#include "update/shortened_text.hpp"
#include "update/update_client.hpp"

namespace tolvane {
namespace {

// Whether the worker's failure is that another download holds the updates folder.
bool another_download_runs() {
    try {
        throw;
    } catch (const UpdateError& error) {
        const KeyedText* meaning = failure_meaning(error);
        return meaning && meaning->key == "installer_download_running";
    } catch (...) {
        return false;
    }
}

// The failure text of whatever the worker caught, as the application log writes it (in Chinese);
// the window says the failure itself in its own language.
std::string current_failure_text() {
    try {
        throw;
    } catch (const std::exception& error) {
        return failure_text(error);
    } catch (...) {
        return translate(kLogLanguage, "unknown_failure");
    }
}

}  // namespace

std::string installer_path(const std::string& update_directory, const UpdateInfo& update) {
    return utf8_path_text(native_path(update_directory) / native_path(installer_file_name(update.version)));
}

std::optional<int> download_percentage(std::uint64_t received, std::optional<std::uint64_t> total) {
    // A total of 0 would otherwise divide by zero below.
    if (!total || *total == 0) return std::nullopt;
    // Never above 100: a total that the body outgrew was no promise.
    const unsigned __int128 percent = static_cast<unsigned __int128>(received) * 100 / *total;
    // The division drops the fraction: 1048576 of 3000000 bytes gives 104857600 / 3000000, shown
    // as 34. The 128-bit product cannot overflow, and the cap comes before the narrowing to int.
    return static_cast<int>(std::min<unsigned __int128>(percent, 100));
}

std::string downloading_text(std::string_view language, std::string_view version, std::optional<int> percentage) {
    const std::string progress = percentage ? std::to_string(*percentage) + "%" : "…";
    return translate(language, "downloading_update",
                     {{"version", shortened_for_message(version)}, {"progress", progress}});
}

std::string update_question_text(std::string_view language, std::string_view current_version,
                                 const UpdateInfo& update) {
    const std::string notes =
        update.notes.empty() ? translate(language, "update_notes_unavailable") : shortened_notes(update.notes);
    return translate(language, "update_available_message",
                     {{"current", shortened_for_message(current_version)},
                      {"latest", shortened_for_message(update.version)},
                      {"notes", notes}});
}

void run_update_check(bool manual, std::string_view current_version, const UpdateEventSink& put, const UpdateLog& log,
                      std::string_view manifest_url, Opener* opener, const std::atomic<bool>* cancelled) {
    std::optional<UpdateInfo> update;
    try {
        update = check_for_update(current_version, manifest_url, opener, cancelled);
    } catch (...) {
        const std::string failure = current_failure_text();
        if (log.info) log.info("更新检查失败：" + shortened_for_log(failure), failure_chain(std::current_exception()));
        put(CheckFailed{manual, failure, std::current_exception()});
        return;
    }
    put(CheckComplete{manual, std::move(update)});
}

void run_update_download(const UpdateInfo& update, const std::string& update_directory, const UpdateEventSink& put,
                         const UpdateLog& log, Opener* opener, DownloadControl* control) {
    std::string installer;
    try {
        const auto report = [&](std::uint64_t received, std::optional<std::uint64_t> total) {
            put(DownloadProgressed{update.version, download_percentage(received, total)});
        };
        installer = download_update(update, installer_path(update_directory, update), report, opener, control);
    } catch (...) {
        if (control && control->cancelled()) {
            if (log.info) log.info("更新下载已取消", {});
            put(DownloadCancelled{});
            return;
        }
        if (another_download_runs()) {
            if (log.info) log.info("更新下载未开始：已有更新正在下载", {});
            put(DownloadBusy{});
            return;
        }
        const std::string failure = current_failure_text();
        if (log.error) log.error("更新下载安装失败", failure_chain(std::current_exception()));
        put(DownloadFailed{failure, std::current_exception()});
        return;
    }
    put(DownloadComplete{std::move(installer)});
}

}  // namespace tolvane
