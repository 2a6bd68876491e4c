/*
 * Pins down how text from settings, menus and the system becomes one of four supported languages.
 * Stored codes are matched exactly, while locale names are matched loosely by their language part.
 * Both fall back to Chinese, the first entry of the option list. Display names have no such
 * fallback, and an unknown one gives an empty result.
 */
#include "i18n/language.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tolvane {
namespace {

TEST(NormalizeLanguage, KeepsExactCodesAndTurnsEverythingElseIntoChinese) {
    // Matching ignores neither case nor blanks nor a region suffix: "EN", " en" and "en-US" all
    // become zh-CN.
    const std::pair<std::optional<std::string_view>, std::string_view> cases[] = {
        {"zh-CN", "zh-CN"}, {"en", "en"},     {"ja", "ja"},       {"ko", "ko"},    {std::nullopt, "zh-CN"},
        {"", "zh-CN"},      {"EN", "zh-CN"},  {"zh-cn", "zh-CN"}, {"zh", "zh-CN"}, {"fr", "zh-CN"},
        {" en", "zh-CN"},   {"en ", "zh-CN"}, {"en-US", "zh-CN"}, {"KO", "zh-CN"}, {"j", "zh-CN"},
    };
    // An absent language has no value to print, so the message substitutes a marker instead of
    // dereferencing it.
    for (const auto& [language, expected] : cases)
        EXPECT_EQ(normalize_language(language), expected) << (language ? *language : "<absent>");
    EXPECT_EQ(normalize_language(std::string("ja")), "ja");
}

TEST(LanguageOptions, ListsFourDistinctDisplayNamesInDropDownOrder) {
    // The loop below indexes expected by the list's size, so a longer list has to stop the test
    // here.
    ASSERT_EQ(kLanguageOptions.size(), 4u);
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"zh-CN", "简体中文"}, {"en", "English"}, {"ja", "日本語"}, {"ko", "한국어"}};
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < kLanguageOptions.size(); ++i) {
        EXPECT_EQ(kLanguageOptions[i].code, expected[i].first);
        EXPECT_EQ(kLanguageOptions[i].display_name, expected[i].second);
        EXPECT_EQ(language_index(kLanguageOptions[i].code), i);
        names.insert(kLanguageOptions[i].display_name);
    }
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(kDefaultLanguage, "zh-CN");
    // An unknown code gets index 0, the position of the default language.
    EXPECT_EQ(language_index("fr"), 0u);
}

// A language and its code and display name map both ways; any other text is no language.
TEST(Language, CodesAndDisplayNamesMapBackToTheirLanguage) {
    for (const LanguageOption& option : kLanguageOptions) {
        EXPECT_EQ(language_code(option.language), option.code);
        EXPECT_EQ(language_of_code(option.code), option.language);
        EXPECT_EQ(language_of_display_name(option.display_name), option.language);
    }
    // An unknown code still yields a language, whereas an unknown display name yields nullopt.
    // "en" is a code and not a display name.
    EXPECT_EQ(language_of_code("EN"), Language::zh_cn);
    EXPECT_EQ(language_of_code(std::nullopt), Language::zh_cn);
    EXPECT_EQ(language_of_display_name("en"), std::nullopt);
    EXPECT_EQ(language_of_display_name("Deutsch"), std::nullopt);
}

// The system's locale names as Windows and POSIX give them; only the language part counts.
TEST(LanguageOfLocale, TheFourByTheirLanguagePartEverythingElseChinese) {
    // The language part ends at "-", "_", "." or "@" and its case is ignored, so "EN" is English
    // here though normalize_language rejects it. "enx" is not cut down to "en".
    const std::pair<std::optional<std::string_view>, std::string_view> cases[] = {
        {"ja-JP", "ja"},       {"en-US", "en"},    {"en_GB.UTF-8", "en"}, {"EN", "en"},
        {"ko_KR.eucKR", "ko"}, {"ko", "ko"},       {"zh-CN", "zh-CN"},    {"zh-TW", "zh-CN"},
        {"zh_SG", "zh-CN"},    {"de-DE", "zh-CN"}, {"enx", "zh-CN"},      {"C", "zh-CN"},
        {"POSIX", "zh-CN"},    {"en@euro", "en"},  {"", "zh-CN"},         {std::nullopt, "zh-CN"},
    };
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(language_of_locale(locale), language) << locale.value_or("none");
}

}  // namespace
}  // namespace tolvane
