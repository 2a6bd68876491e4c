#pragma once
// The status line's note on the signals a report left out.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "i18n/language.hpp"

namespace tolvane::app {

// The note on chosen signals without a sample on `channel` (CAN 1 to 8; none: on any
// channel): their keys, the first `names_shown` by name and the rest counted.
inline constexpr std::size_t kLeftOutNamesShown = 5;
std::string left_out_text(Language language, std::optional<int> channel, const std::vector<std::string>& keys,
                          std::size_t names_shown = kLeftOutNamesShown);

}  // namespace tolvane::app
