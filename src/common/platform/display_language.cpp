/*
 * Finds the user's language from the Windows interface language, or elsewhere from the first
 * non-empty one of three environment variables, whose value is returned unparsed.
 */
#include "common/platform/display_language.hpp"

#ifdef _WIN32
#include <windows.h>

#include "common/platform/wide_text.hpp"
#else
#include "common/platform/user_folders.hpp"
#endif

namespace tolvane::platform {

#ifdef _WIN32

std::optional<std::string> display_language() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    // The returned length counts the terminating null, so 0 is a failure and 1 an empty name.
    if (LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) <= 1) return std::nullopt;
    return utf8_from_wide(name);
}

#else

std::optional<std::string> display_language() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = environment_variable(variable); value && !value->empty()) return value;
    }
    return std::nullopt;
}

#endif

}  // namespace tolvane::platform
