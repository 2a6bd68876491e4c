#pragma once
// The window's text catalogues and their lookup. Every visible window text goes
// through translate at the moment it is shown.
#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "i18n/language.hpp"
#include "i18n/text_template.hpp"

namespace tolvane {

// One key with its template in every language, in kLanguageOptions order
// (zh-CN, en, ja, ko); so every language holds the same keys.
struct TextRow {
    std::string_view key;
    std::array<std::string_view, kLanguageOptions.size()> templates;
};

extern const std::span<const TextRow> kAppText;    // everything but the update dialogue
extern const std::array<TextRow, 11> kUpdateText;  // the update dialogue; no key is in both

// The template of key in the normalised language, from kAppText, else kUpdateText;
// none when the key is in neither.
std::optional<std::string_view> find_template(std::optional<std::string_view> language, std::string_view key);

// The key's template in the normalised language with its placeholders filled.
// A key in neither catalogue, or a placeholder without a value, throws std::out_of_range.
std::string translate(std::optional<std::string_view> language, std::string_view key,
                      std::span<const NamedValue> values);
std::string translate(std::optional<std::string_view> language, std::string_view key,
                      std::initializer_list<NamedValue> values = {});

}  // namespace tolvane
