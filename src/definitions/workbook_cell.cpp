/*
 * Compares cell values and turns them into text. cell_text picks the form by kind and hands
 * floating-point values to float_repr, which rearranges the digits of std::to_chars into Python's
 * notation.
 */
#include "definitions/workbook_cell.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace tolvane::xlsx {

// Kinds must match first, so integer 1 differs from floating 1.0, and the union member read below
// is the one that was set. Two NaNs count as equal, unlike in plain double comparison.
bool CellValue::operator==(const CellValue& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case Kind::empty: return true;
        case Kind::integer: return integer_ == other.integer_;
        case Kind::floating:
            return floating_ == other.floating_ || (std::isnan(floating_) && std::isnan(other.floating_));
        case Kind::boolean: return boolean_ == other.boolean_;
        case Kind::text:
        case Kind::error: return text_ == other.text_;
    }
    return false;
}

std::string float_repr(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits come from to_chars in scientific form: "-d.ddde±XX".
    char buffer[64];
    // 64 characters are ample: the longest shortest-form double, such as
    // "-1.7976931348623157e+308", takes 24.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    // atoi accepts the plus sign in "+02", which std::from_chars would reject.
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());

    std::string out;
    if (!mantissa.empty() && mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits += c;
    }
    // For 291.0, "2.91e+02" gives digits "291", exponent 2 and point 3.
    const int point = exponent + 1;  // digits[0..point) lie before the decimal point

    // Exponent form starts at 1e+16 (point 17) and at 1e-05 (point -4); 0.0001 has point -3 and is
    // still written out. The exponent gets at least two digits.
    if (point > 16 || point <= -4) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
    } else if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(point) - digits.size(), '0');
        out += ".0";
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

std::string cell_text(const CellValue& value) {
    switch (value.kind()) {
        case CellValue::Kind::empty: return {};
        case CellValue::Kind::integer: return std::to_string(value.as_integer());
        case CellValue::Kind::floating: return float_repr(value.as_floating());
        case CellValue::Kind::boolean: return value.as_boolean() ? "True" : "False";
        case CellValue::Kind::text:
        case CellValue::Kind::error: return std::string(value.as_text());
    }
    return {};
}

}  // namespace tolvane::xlsx
