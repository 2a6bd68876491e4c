#include "i18n/language.hpp"

namespace tolvane {

std::size_t language_index(std::optional<std::string_view> language) {
    if (language)
        for (std::size_t i = 0; i < kLanguageOptions.size(); ++i)
            if (kLanguageOptions[i].code == *language) return i;
    return 0;  // kDefaultLanguage
}

std::string normalize_language(std::optional<std::string_view> language) {
    return std::string(kLanguageOptions[language_index(language)].code);
}

}  // namespace tolvane
