/*
 * Checks the catalogue of failure texts as data, without raising a failure. Small helpers pull out
 * the placeholders and decode the remaining text into code points, so the tests can compare
 * columns and tell scripts apart. The other tests look at keys across the three window tables, at
 * the sentences that wrap another failure's text, and at the choice of language during lookup.
 */
#include "i18n/failure_catalogue.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "i18n/app_text.hpp"

namespace tolvane {
namespace {

// A multiset keeps repeats, so a translation that uses a value twice where the Chinese uses it
// once is reported as different.
std::multiset<std::string> placeholders_of(std::string_view text) {
    std::multiset<std::string> names;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1))
        names.emplace(text.substr(open + 1, text.find('}', open) - open - 1));
    return names;
}

// The template's code points outside its placeholders.
std::vector<char32_t> letters_of(std::string_view text) {
    // Expects well-formed UTF-8, since continuation bytes are not checked. Placeholder names are
    // left out because they are Latin letters in all columns and say nothing about the language.
    std::vector<char32_t> letters;
    bool inside = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence, and the mask below keeps its payload
        // bits. For 更, bytes E6 9B B4, the length is 3 and the mask 0x0F leaves 6. Adding six bits
        // from each following byte gives 0x19B and then 0x66F4.
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        // The order of these three steps drops both braces: '{' switches off before the push, '}'
        // switches on after it.
        if (point == U'{') inside = true;
        if (!inside) letters.push_back(point);
        if (point == U'}') inside = false;
    }
    return letters;
}

bool is_han(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }
bool is_hangul(char32_t c) { return c >= 0xAC00 && c <= 0xD7AF; }
// The first range takes in East Asian punctuation and kana as well as Han, the last the full-width
// forms. A full-width colon left in an English text is enough to be noticed.
bool is_east_asian(char32_t c) { return (c >= 0x3000 && c <= 0x9FFF) || is_hangul(c) || (c >= 0xFF00 && c <= 0xFFEF); }

template <typename Predicate>
bool any_of(std::string_view text, Predicate predicate) {
    for (char32_t c : letters_of(text))
        if (predicate(c)) return true;
    return false;
}

TEST(FailureCatalogue, EveryKeyHasFourTextsWithTheSamePlaceholders) {
    for (const TextRow& row : kFailureText) {
        // The Chinese column is the reference for the other three.
        const auto expected = placeholders_of(row.templates[0]);
        for (std::size_t language = 0; language < kLanguageOptions.size(); ++language) {
            const std::string_view text = row.templates[language];
            const std::string_view code = kLanguageOptions[language].code;
            EXPECT_FALSE(text.empty()) << row.key << " " << code;
            EXPECT_EQ(placeholders_of(text), expected) << row.key << " " << code;
            std::size_t opens = 0, closes = 0;
            for (char c : text) opens += c == '{', closes += c == '}';
            EXPECT_EQ(opens, closes) << row.key << " " << code;
            // Format parts such as "count:,", which the window texts may use, are not allowed in
            // failure texts.
            for (const std::string& name : placeholders_of(text))
                EXPECT_EQ(name.find_first_of(":{"), std::string::npos) << "plain placeholders only: " << row.key;
        }
    }
}

// A text left in Chinese, or a column filled with another language's words, reads wrong
// to everyone whose language it claims to be.
TEST(FailureCatalogue, EveryColumnIsWrittenInItsOwnLanguage) {
    for (const TextRow& row : kFailureText) {
        // The names follow the column order of templates, and their number must equal the number
        // of columns, so a further language needs a change here to compile.
        const auto& [zh_cn, en, ja, ko] = row.templates;
        EXPECT_TRUE(any_of(zh_cn, is_han)) << row.key;
        EXPECT_FALSE(any_of(en, is_east_asian)) << row.key << ": " << en;
        // Japanese shares Han characters with Chinese, so their presence proves nothing. The
        // column is checked for Hangul instead, and the next check makes sure it is not a copy of
        // the Chinese.
        EXPECT_FALSE(any_of(ja, is_hangul)) << row.key << ": " << ja;
        EXPECT_NE(ja, zh_cn) << row.key;
        EXPECT_TRUE(any_of(ko, is_hangul)) << row.key << ": " << ko;
    }
}

TEST(FailureCatalogue, KeysAreDistinctAcrossAllWindowCatalogues) {
    // One set runs through all three tables, so a key repeated within a table or between two of
    // them fails.
    std::set<std::string_view> keys;

    for (const TextRow& row : kAppText) EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    for (const TextRow& row : kUpdateText) EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    for (const TextRow& row : kFailureText) EXPECT_TRUE(keys.insert(row.key).second) << row.key;
}

// The sentences that carry a failure known only by its own text.
TEST(FailureCatalogue, EverySentenceAroundAFailureHoldsItOnce) {
    for (const char* key : {"definition_read_failure", "analysis_failure", "conversion_failure", "update_check_failure",
                            "update_download_failure", "update_install_failure", "data_directory_failed"})
        for (const auto& option : kLanguageOptions) {
            const auto text = find_failure_template(option.code, key);
            // Must stop the test when the key is missing, since the next line dereferences the
            // result.
            ASSERT_TRUE(text) << key;
            EXPECT_EQ(placeholders_of(*text), (std::multiset<std::string>{"error"})) << key << " " << option.code;
        }
}

TEST(FailureCatalogue, LooksUpInTheNormalisedLanguage) {
    EXPECT_EQ(find_failure_template("en", "manifest_not_json"), "The update manifest is not valid JSON");
    // A language the window does not have, or none, leads to the Chinese text.
    EXPECT_EQ(find_failure_template("fr", "manifest_not_json"), "更新清单不是有效 JSON");
    EXPECT_EQ(find_failure_template(std::nullopt, "manifest_not_json"), "更新清单不是有效 JSON");
    EXPECT_EQ(find_failure_template("en", "ready"), std::nullopt) << "window texts are not failure texts";
}

}  // namespace
}  // namespace tolvane
