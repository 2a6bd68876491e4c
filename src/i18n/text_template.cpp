/*
 * Fills the placeholders of a template and prints the values that go into them. fill_template
 * walks the template once from left to right, copying the plain text before each placeholder and
 * then the matching value as formatted by TextValue::text. Inserted values are not scanned again,
 * so braces in a path or message come out unchanged.
 */
#include "i18n/text_template.hpp"

#include <charconv>
#include <stdexcept>

#include "common/errors.hpp"
#include "common/file_io.hpp"

namespace tolvane {

namespace {

std::string group_thousands(std::string digits) {
    const std::size_t sign = (!digits.empty() && digits.front() == '-') ? 1 : 0;
    // Works from the right, so an insertion never shifts a position still to be visited.
    // "-1234567" gets commas at 5 and then 2, giving "-1,234,567"; counting the sign keeps "-123"
    // from becoming "-,123".
    for (std::size_t at = digits.size(); at > sign + 3;) {
        at -= 3;
        digits.insert(at, 1, ',');
    }
    return digits;
}

template <typename Integer>
std::string decimal(Integer number) {
    // The longest 64-bit values take 20 characters, so to_chars cannot run out of room.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return std::string(buffer, end);
}

}  // namespace

TextValue::TextValue(const std::exception& error) : value_(failure_text(error)) {}

std::string TextValue::path_text(const std::filesystem::path& path) { return utf8_path_text(path); }

std::string TextValue::text(bool grouped) const {
    if (const auto* text = std::get_if<std::string>(&value_)) {
        if (grouped) throw std::invalid_argument("thousands separators need an integer, not \"" + *text + "\"");
        return *text;
    }
    std::string digits = std::holds_alternative<std::int64_t>(value_) ? decimal(std::get<std::int64_t>(value_))
                                                                      : decimal(std::get<std::uint64_t>(value_));
    return grouped ? group_thousands(std::move(digits)) : digits;
}

std::string fill_template(std::string_view text_template, std::span<const NamedValue> values) {
    std::string result;
    result.reserve(text_template.size() + 16);
    std::size_t position = 0;
    while (position < text_template.size()) {
        const std::size_t open = text_template.find_first_of("{}", position);
        if (open == std::string_view::npos) break;
        if (text_template[open] == '}')
            throw std::invalid_argument("unmatched '}' in text \"" + std::string(text_template) + "\"");
        const std::size_t close = text_template.find_first_of("{}", open + 1);
        // Another '{' before the closing brace is an error, so placeholders cannot nest and "{{"
        // is no escape for a literal brace.
        if (close == std::string_view::npos || text_template[close] == '{')
            throw std::invalid_argument("unmatched '{' in text \"" + std::string(text_template) + "\"");
        result.append(text_template, position, open - position);

        std::string_view field = text_template.substr(open + 1, close - open - 1);
        bool grouped = false;
        // "{count:,}" arrives as "count:,": the part after the colon sets grouping and "count" is
        // looked up.
        if (const std::size_t colon = field.find(':'); colon != std::string_view::npos) {
            if (field.substr(colon + 1) != ",")
                throw std::invalid_argument("unsupported format in placeholder {" + std::string(field) + "}");
            grouped = true;
            field = field.substr(0, colon);
        }
        const NamedValue* match = nullptr;
        for (const auto& value : values)
            if (value.name == field) match = &value;  // the last of repeated names wins
        if (!match)
            throw std::out_of_range("no value for placeholder {" + std::string(field) + "} in text \"" +
                                    std::string(text_template) + "\"");
        result += match->value.text(grouped);
        position = close + 1;
    }
    // Copies what follows the last placeholder, or the whole template if it has none.
    result.append(text_template.substr(position));
    return result;
}

}  // namespace tolvane
