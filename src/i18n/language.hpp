#pragma once
// The language codes shared by the window, the saved state and the report.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

inline constexpr std::string_view kDefaultLanguage = "zh-CN";

// The window's and the report's languages, in kLanguageOptions order.
enum class Language { zh_cn, en, ja, ko };

struct LanguageOption {
    Language language;
    std::string_view code;  // as the settings and the report store it
    std::string_view display_name;
};

// In drop-down order; the display names are distinct so a chosen name maps back to its language.
inline constexpr std::array<LanguageOption, 4> kLanguageOptions{{
    {Language::zh_cn, "zh-CN", "简体中文"},
    {Language::en, "en", "English"},
    {Language::ja, "ja", "日本語"},
    {Language::ko, "ko", "한국어"},
}};

static_assert(kLanguageOptions[0].code == kDefaultLanguage);

// The application log's language: its lines are Chinese whatever the window speaks.
inline constexpr std::string_view kLogLanguage = "zh-CN";

// The language's code: "zh-CN", "en", "ja" or "ko".
constexpr std::string_view language_code(Language language) {
    return kLanguageOptions[static_cast<std::size_t>(language)].code;
}

// The language of a code when it is exactly one of the four (case-sensitive, untrimmed);
// Language::zh_cn for anything else, absence included.
Language language_of_code(std::optional<std::string_view> code);

// The language whose display name this is; none for any other text.
std::optional<Language> language_of_display_name(std::string_view name);

// The language itself when it is exactly one of the four codes (case-sensitive,
// untrimmed); kDefaultLanguage for anything else, absence included.
std::string normalize_language(std::optional<std::string_view> language);

// The language of a system locale name ("ja-JP", "en_US.UTF-8", "ko"): one of the four by its
// language part, kDefaultLanguage for any other language, for none and for "C" or "POSIX".
std::string language_of_locale(std::optional<std::string_view> locale);

// Position of the normalised language in kLanguageOptions.
std::size_t language_index(std::optional<std::string_view> language);

}  // namespace tolvane
