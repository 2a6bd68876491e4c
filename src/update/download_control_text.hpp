#pragma once
// The window texts of stopping and sharing a download: its Cancel control, the status
// after a cancel, and the notice that another window downloads into the same folder.
#include <string>
#include <string_view>

namespace tolvane {

// `key` ("cancel_update_download", "update_download_cancelled" or
// "update_download_in_progress") in `language`, normalised; throws std::out_of_range for
// another key.
std::string download_control_text(std::string_view language, std::string_view key);

}  // namespace tolvane
