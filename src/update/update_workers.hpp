#pragma once
// The update workers of the window: the events they send, their bodies, the
// installer's place and the texts the window shows.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "update/transport.hpp"
#include "update/update_client.hpp"
#include "update/update_info.hpp"

namespace tolvane {

struct CheckComplete {
    bool manual;
    std::optional<UpdateInfo> update;  // none: the running version is the latest
};
// A failure event carries the failure itself beside its text, so that the window can
// say it in the language it has when the event arrives.
struct CheckFailed {
    bool manual;
    std::string failure_text;
    std::exception_ptr failure;
};
struct DownloadProgressed {
    std::string version;
    std::optional<int> percentage;  // none when the server states no total
};
struct DownloadFailed {
    std::string failure_text;
    std::exception_ptr failure;
};
struct DownloadComplete {
    std::string installer;
};
struct DownloadCancelled {};
// Another window on the same data folder started its download first: nothing was fetched.
struct DownloadBusy {};
using UpdateEvent = std::variant<CheckComplete, CheckFailed, DownloadProgressed, DownloadFailed, DownloadComplete,
                                 DownloadCancelled, DownloadBusy>;

// Where the workers report: hands the event to the window (called on the worker).
using UpdateEventSink = std::function<void(UpdateEvent)>;

// The application log as the workers write to it.
// Each record has its details, when there are any, on the lines below it: a failure and
// every cause nested in it, one per line (see failure_chain).
struct UpdateLog {
    std::function<void(const std::string& message, const std::string& details)> info;
    std::function<void(const std::string& message, const std::string& details)> error;
};

// The installer's file in `update_directory` (see installer_file_name).
std::string installer_path(const std::string& update_directory, const UpdateInfo& update);

// The whole percent of `received` in `total`; none without a total or with a total of 0.
std::optional<int> download_percentage(std::uint64_t received, std::optional<std::uint64_t> total);

// The status line during a download: `downloading_update` with "34%", or "…" without a percentage.
std::string downloading_text(std::string_view language, std::string_view version, std::optional<int> percentage);

// The question's text: `update_available_message`, with `update_notes_unavailable`
// standing in for empty notes, and long notes and versions shortened to fit on the screen.
std::string update_question_text(std::string_view language, std::string_view current_version, const UpdateInfo& update);

// The check worker's body: always sends exactly one CheckComplete or CheckFailed; a
// check ended through `cancelled` fails with "已取消检查更新".
void run_update_check(bool manual, std::string_view current_version, const UpdateEventSink& put, const UpdateLog& log,
                      std::string_view manifest_url = {}, Opener* opener = nullptr,
                      const std::atomic<bool>* cancelled = nullptr);

// The download worker's body: progress once per chunk, then exactly one DownloadComplete,
// DownloadFailed, DownloadBusy (another download holds the folder) or, once `control`
// was cancelled, DownloadCancelled.
void run_update_download(const UpdateInfo& update, const std::string& update_directory, const UpdateEventSink& put,
                         const UpdateLog& log, Opener* opener = nullptr, DownloadControl* control = nullptr);

}  // namespace tolvane
