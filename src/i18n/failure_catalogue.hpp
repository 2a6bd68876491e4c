#pragma once
// The window's texts of failures: what the definition and log readers, the decoder,
// the report writer, the conversion, the update client and the window's own jobs
// report, in every language. A failure names its text by key (common/errors.hpp);
// the zh-CN column is the message the failure itself carries, word for word.
#include <optional>
#include <span>
#include <string_view>

#include "i18n/app_text.hpp"

namespace tolvane {

// Every row, in catalogue order; its length follows the table, so adding a row changes nothing here.
extern const std::span<const TextRow> kFailureText;

// The key's template in the normalised language; none when the key is not a failure text.
std::optional<std::string_view> find_failure_template(std::optional<std::string_view> language, std::string_view key);

}  // namespace tolvane
