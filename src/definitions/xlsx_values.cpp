/*
 * Converts loosely typed spreadsheet cells into text, integers and floating-point numbers for the
 * sheet parsers. Numeric conversions switch on the cell's kind, and text cells go through
 * number_body, which cleans the text before from_chars reads it. A cell that cannot be read gives
 * an empty optional instead of an exception, leaving the error message to the caller. The text
 * functions define what counts as trimmed, lower-cased, blank or falsy.
 */
#include "definitions/xlsx_values.hpp"

#include <charconv>
#include <cmath>

#include "common/white_space.hpp"

namespace tolvane::xlsx {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Drops underscores that stand between two digits; false when one stands anywhere else.
bool remove_digit_underscores(std::string_view text, std::string& out) {
    // "1_000" becomes "1000", while "1__0", "_1" and "1_.5" are refused. On failure `out` holds a
    // partial copy that the caller must discard.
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
    if (!remove_digit_underscores(trim_white_space(text), digits)) return std::nullopt;
    // from_chars does not accept a leading '+', so it is removed here. A lone "+" is kept by the
    // size test and refused on the next line.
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
    // The whole text must be consumed: "12.5" stops at the point and "0x10" stops at the x, so
    // both give none. A number beyond 64 bits gives none as well.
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
    // Tested before the error code because an out-of-range number still reports where its text
    // ended. Text that is no number leaves the pointer at the start and fails here too.
    if (result.ptr != view.data() + view.size()) return std::nullopt;
    // from_chars leaves `value` unchanged in this case, so the result is built from the exponent's
    // sign: "1e-400" gives 0 and "-1e400" gives negative infinity.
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

std::string trimmed_text(const CellValue& value) {
    if (value.is_text()) return std::string(trim_white_space(value.as_text()));
    // The copy is made within this expression, while the text returned by cell_text still exists
    // for the view to refer to.
    return std::string(trim_white_space(cell_text(value)));
}

std::string normalized_text(const CellValue& value) {
    std::string text = trimmed_text(value);
    for (char& c : text) {
        // Changes ASCII letters alone; the bytes of multi-byte UTF-8 characters lie outside this
        // range and stay intact.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A text of white space is not blank here, nor are zero and false.
bool is_blank_cell(const CellValue& value) { return value.is_empty() || (value.is_text() && value.as_text().empty()); }

// Judges the stored value, not its look: a numeric 0 is falsy, but the text "0" is not. An error
// cell is not falsy either.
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

// A numeric 0 in the name cell counts as no name. The fallback uses the ID cell's text form, not
// the parsed 29-bit number.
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
            // The limits lie just inside the int64 range of about 9.22e18, so the cast is defined.
            // 3.9 gives 3 and -3.9 gives -3, whereas the text "3.9" gives none.
            if (std::isfinite(truncated) && truncated >= -9.2e18 && truncated <= 9.2e18) {
                integer = static_cast<std::int64_t>(truncated);
            }
            break;
        }
        case CellValue::Kind::text: integer = text_integer(value.as_text()); break;
        case CellValue::Kind::empty:
        case CellValue::Kind::error: break;
    }
    // Both bounds are inclusive. A number outside them looks to the caller just like an unreadable
    // cell.
    if (integer && (*integer < minimum || *integer > maximum)) return std::nullopt;
    return integer;
}

std::optional<double> float_value(const CellValue& value) {
    switch (value.kind()) {
        // Integers beyond 2^53 may be rounded to the nearest double.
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
