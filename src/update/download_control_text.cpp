/*
 * Looks up a window text by key and language. Each row holds one key with its text in Chinese,
 * English, Japanese and Korean, and language_index picks the position.
 */
#include "update/download_control_text.hpp"

#include <stdexcept>

#include "i18n/app_text.hpp"

namespace tolvane {
namespace {

// The order of the four texts in a row must match the numbering of language_index, so a new row
// has to keep it.
constexpr std::array<TextRow, 3> kDownloadControlTexts{{
    {"cancel_update_download", {"取消下载", "Cancel download", "ダウンロードを中止", "다운로드 취소"}},
    {"update_download_cancelled",
     {"已取消下载更新。", "The update download was cancelled.", "更新のダウンロードを中止しました。",
      "업데이트 다운로드를 취소했습니다."}},
    {"update_download_in_progress",
     {"另一个窗口正在下载更新，请等待其完成。",
      "Another window is downloading the update. Please wait until it has finished.",
      "別のウィンドウで更新をダウンロードしています。完了するまでお待ちください。",
      "다른 창에서 업데이트를 다운로드하고 있습니다. 끝날 때까지 기다려 주세요."}},
}};

}  // namespace

std::string download_control_text(std::string_view language, std::string_view key) {
    for (const auto& row : kDownloadControlTexts)
        if (row.key == key) return std::string(row.templates[language_index(language)]);
    throw std::out_of_range("unknown window text key: " + std::string(key));
}

}  // namespace tolvane
