#pragma once
// The language codes shared by the window, the saved state and the report.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

inline constexpr std::string_view kDefaultLanguage = "zh-CN";

struct LanguageOption {
    std::string_view code;
    std::string_view display_name;
};

// In drop-down order; the display names are distinct so a chosen name maps back to its code.
inline constexpr std::array<LanguageOption, 4> kLanguageOptions{{
    {"zh-CN", "简体中文"},
    {"en", "English"},
    {"ja", "日本語"},
    {"ko", "한국어"},
}};

static_assert(kLanguageOptions[0].code == kDefaultLanguage);

// The language itself when it is exactly one of the four codes (case-sensitive,
// untrimmed); kDefaultLanguage for anything else, absence included.
std::string normalize_language(std::optional<std::string_view> language);

// The language of a system locale name ("ja-JP", "en_US.UTF-8", "ko"): one of the four by its
// language part, kDefaultLanguage for any other language, for none and for "C" or "POSIX".
std::string language_of_locale(std::optional<std::string_view> locale);

// Position of the normalised language in kLanguageOptions.
std::size_t language_index(std::optional<std::string_view> language);

}  // namespace tolvane
