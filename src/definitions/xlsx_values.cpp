#include "definitions/xlsx_values.hpp"

#include <charconv>
#include <cmath>

namespace tolvane::xlsx {
namespace {

bool is_space_code(std::uint32_t code) {
    return (code >= 0x09 && code <= 0x0D) || (code >= 0x1C && code <= 0x20) || code == 0x85 || code == 0xA0 ||
           code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
           code == 0x202F || code == 0x205F || code == 0x3000;
}

// Length of the white-space character at the start of `text`, or 0.
std::size_t leading_space(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(0) < 0x80) return is_space_code(byte(0)) ? 1 : 0;
    if ((byte(0) & 0xE0) == 0xC0 && text.size() >= 2) {
        return is_space_code(((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu)) ? 2 : 0;
    }
    if ((byte(0) & 0xF0) == 0xE0 && text.size() >= 3) {
        return is_space_code(((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu)) ? 3 : 0;
    }
    return 0;
}

// Length of the white-space character at the end of `text`, or 0.
std::size_t trailing_space(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const std::size_t length = text.size() - start;
    return leading_space(text.substr(start)) == length ? length : 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Drops underscores that stand between two digits; false when one stands anywhere else.
bool remove_digit_underscores(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '_') {
            out += text[i];
        } else if (i == 0 || i + 1 == text.size() || !is_digit(text[i - 1]) || !is_digit(text[i + 1])) {
            return false;
        }
    }
    return true;
}

// `text` trimmed, without digit underscores and without one leading '+', ready for
// from_chars; none when an underscore is misplaced or the sign stands alone or doubled.
std::optional<std::string> number_body(std::string_view text) {
    std::string digits;
    if (!remove_digit_underscores(trim_blanks(text), digits)) return std::nullopt;
    if (digits.size() > 1 && digits.front() == '+') digits.erase(0, 1);
    if (digits.empty() || digits.front() == '+') return std::nullopt;
    return digits;
}

std::optional<std::int64_t> text_integer(std::string_view text) {
    const std::optional<std::string> body = number_body(text);
    if (!body) return std::nullopt;
    const std::string_view view = *body;
    std::int64_t value = 0;
    const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
    if (result.ec != std::errc() || result.ptr != view.data() + view.size()) return std::nullopt;
    return value;
}

std::optional<double> text_float(std::string_view text) {
    const std::optional<std::string> body = number_body(text);
    if (!body) return std::nullopt;
    const std::string_view view = *body;
    // from_chars also reads "nan(...)", which is no decimal notation.
    if (view.find('(') != std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
    if (result.ptr != view.data() + view.size()) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        const std::size_t e = view.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < view.size() && view[e + 1] == '-';
        const double magnitude = tiny ? 0.0 : HUGE_VAL;
        return view.front() == '-' ? -magnitude : magnitude;
    }
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
    while (const std::size_t n = leading_space(text)) text.remove_prefix(n);
    while (const std::size_t n = trailing_space(text)) text.remove_suffix(n);
    return text;
}

std::string trimmed_text(const CellValue& value) {
    if (value.is_text()) return std::string(trim_blanks(value.as_text()));
    return std::string(trim_blanks(cell_text(value)));
}

std::string normalized_text(const CellValue& value) {
    std::string text = trimmed_text(value);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool is_blank_cell(const CellValue& value) {
    return value.is_empty() || (value.is_text() && value.as_text().empty());
}

bool is_falsy(const CellValue& value) {
    switch (value.kind()) {
        case CellValue::Kind::empty: return true;
        case CellValue::Kind::integer: return value.as_integer() == 0;
        case CellValue::Kind::floating: return value.as_floating() == 0.0;
        case CellValue::Kind::boolean: return !value.as_boolean();
        case CellValue::Kind::text: return value.as_text().empty();
        case CellValue::Kind::error: return false;
    }
    return false;
}

std::string message_name_or_default(const CellValue& name, const CellValue& message_id) {
    std::string trimmed = is_falsy(name) ? std::string() : trimmed_text(name);
    return trimmed.empty() ? "CAN_" + cell_text(message_id) : trimmed;
}

std::optional<std::int64_t> integer_value(const CellValue& value, std::int64_t minimum, std::int64_t maximum) {
    std::optional<std::int64_t> integer;
    switch (value.kind()) {
        case CellValue::Kind::integer: integer = value.as_integer(); break;
        case CellValue::Kind::boolean: integer = value.as_boolean() ? 1 : 0; break;
        case CellValue::Kind::floating: {
            const double truncated = std::trunc(value.as_floating());
            if (std::isfinite(truncated) && truncated >= -9.2e18 && truncated <= 9.2e18) {
                integer = static_cast<std::int64_t>(truncated);
            }
            break;
        }
        case CellValue::Kind::text: integer = text_integer(value.as_text()); break;
        case CellValue::Kind::empty:
        case CellValue::Kind::error: break;
    }
    if (integer && (*integer < minimum || *integer > maximum)) return std::nullopt;
    return integer;
}

std::optional<double> float_value(const CellValue& value) {
    switch (value.kind()) {
        case CellValue::Kind::integer: return static_cast<double>(value.as_integer());
        case CellValue::Kind::floating: return value.as_floating();
        case CellValue::Kind::boolean: return value.as_boolean() ? 1.0 : 0.0;
        case CellValue::Kind::text: return text_float(value.as_text());
        case CellValue::Kind::empty:
        case CellValue::Kind::error: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tolvane::xlsx
