/*
 * Builds the translated note from the first names, joined by commas, and a count of the remaining
 * ones; the order is the caller's.
 */
#include "app/core/status_texts.hpp"

#include <string_view>

#include "i18n/app_text.hpp"

namespace tolvane::app {

std::string left_out_text(Language language, std::optional<int> channel, const std::vector<std::string>& keys,
                          std::size_t names_shown) {
    const std::string_view code = language_code(language);
    std::string names;
    for (std::size_t i = 0; i < keys.size() && i < names_shown; ++i) names += (i ? ", " : "") + keys[i];
    // Seven keys with five shown give a count of 2; exactly five add nothing.
    if (keys.size() > names_shown) {
        names += ' ';
        names += translate(code, "left_out_more", {{"count", static_cast<std::int64_t>(keys.size() - names_shown)}});
    }
    if (!channel) return translate(code, "left_out_all", {{"names", names}});
    return translate(code, "left_out", {{"channel", *channel}, {"names", names}});
}

}  // namespace tolvane::app
