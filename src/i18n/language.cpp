/*
 * Maps codes, display names and locale names to one of the four languages. Codes go through
 * language_index, whose position picks the entry in kLanguageOptions. Unmatched codes and locales
 * fall back to the default, while an unknown display name gives none.
 */
#include "i18n/language.hpp"

#include <algorithm>

namespace tolvane {

std::size_t language_index(std::optional<std::string_view> language) {
    if (language)
        for (std::size_t i = 0; i < kLanguageOptions.size(); ++i)
            if (kLanguageOptions[i].code == *language) return i;
    return 0;  // kDefaultLanguage
}

Language language_of_code(std::optional<std::string_view> code) {
    return kLanguageOptions[language_index(code)].language;
}

std::optional<Language> language_of_display_name(std::string_view name) {
    for (const LanguageOption& option : kLanguageOptions)
        if (option.display_name == name) return option.language;
    return std::nullopt;
}

std::string normalize_language(std::optional<std::string_view> language) {
    return std::string(kLanguageOptions[language_index(language)].code);
}

std::string language_of_locale(std::optional<std::string_view> locale) {
    if (!locale) return std::string(kDefaultLanguage);
    // The language part: up to the region, script, code set or modifier.
    const std::string_view language = locale->substr(0, locale->find_first_of("-_.@"));
    for (const std::string_view code : {"en", "ja", "ko"}) {
        // The size test keeps "eng" from matching as "en" and std::equal within the code's two
        // characters. Setting bit 0x20 lowers an ASCII letter: 'J' (0x4A) becomes 'j' (0x6A), so
        // "JA_JP" gives "ja".
        if (language.size() == code.size() &&
            std::equal(language.begin(), language.end(), code.begin(), [](char a, char b) { return (a | 0x20) == b; }))
            return std::string(code);
    }
    return std::string(kDefaultLanguage);  // Chinese in every script and region, and the rest
}

}  // namespace tolvane
