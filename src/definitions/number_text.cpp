/*
 * Reads floating-point texts and integers in base 10 or 16, and spells integers of any size in
 * decimal. Each text is checked against its whole grammar before conversion, so a malformed one
 * gives no value, or an empty string, rather than a partial number. read_integer() and
 * integer_decimal_text() both go through split_integer() and so accept the same texts.
 * read_float() has its own check and leaves the conversion to std::from_chars.
 */
#include "definitions/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "common/white_space.hpp"

namespace tolvane {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Above both bases in use, so a single ">= base" test refuses non-digits too.
    return 99;
}

// `lower` must already be lower case; only ASCII letters of `text` are folded.
bool equals_lower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Digits with single underscores between them, starting at `i`; returns the end, or `i` when there are none.
std::size_t scan_digit_part(std::string_view s, std::size_t i) {
    if (i >= s.size() || !is_digit(s[i])) return i;
    ++i;
    // An underscore counts only with a digit right after it: "1_000" is consumed whole, while
    // "1__2" and "1_" stop at index 1 and the caller refuses the rest.
    while (i < s.size()) {
        if (is_digit(s[i]))
            ++i;
        else if (s[i] == '_' && i + 1 < s.size() && is_digit(s[i + 1]))
            i += 2;
        else
            break;
    }
    return i;
}

// Sign, then the digits of an integer text, or false when it is malformed.
bool split_integer(std::string_view text, int base, bool& negative, std::string_view& digits) {
    std::string_view s = trim_ascii_space(text);
    negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    bool after_prefix = false;
    if (base == 16 && s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        after_prefix = true;
    }
    // One underscore may follow the prefix, so "0x_1F" is valid while "_1F" is not.
    if (after_prefix && !s.empty() && s[0] == '_') s.remove_prefix(1);
    // Also refuses texts with nothing left after the sign or prefix, such as "-" or "0x".
    if (s.empty() || digit_value(s[0]) >= base) return false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '_' && i + 1 < s.size() && digit_value(s[i + 1]) < base) continue;
        if (digit_value(s[i]) >= base) return false;
    }
    // The underscores are still in `digits`; callers have to skip them.
    digits = s;
    return true;
}

}  // namespace

std::optional<double> read_float(std::string_view text) {
    std::string_view s = trim_ascii_space(text);
    bool negative = false;
    std::string_view body = s;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (equals_lower(body, "inf") || equals_lower(body, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // A sign before "nan" is accepted and dropped.
    if (equals_lower(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // Validate the grammar and estimate the decimal magnitude in case the value leaves the double range.
    const std::size_t int_end = scan_digit_part(body, 0);
    bool has_digits = int_end > 0;
    std::size_t i = int_end;
    std::size_t frac_begin = i, frac_end = i;
    if (i < body.size() && body[i] == '.') {
        frac_begin = i + 1;
        frac_end = scan_digit_part(body, frac_begin);
        // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
        has_digits = has_digits || frac_end > frac_begin;
        i = frac_end;
    }
    if (!has_digits) return std::nullopt;
    long long exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        std::size_t j = i + 1;
        bool exponent_negative = false;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) exponent_negative = body[j++] == '-';
        const std::size_t exp_end = scan_digit_part(body, j);
        if (exp_end == j) return std::nullopt;
        // Digits stop counting once the exponent reaches a billion, so a long run cannot overflow
        // it. The number serves only to tell overflow from underflow below.
        for (std::size_t k = j; k < exp_end; ++k)
            if (is_digit(body[k]) && exponent < 1000000000) exponent = exponent * 10 + (body[k] - '0');
        if (exponent_negative) exponent = -exponent;
        i = exp_end;
    }
    if (i != body.size()) return std::nullopt;

    double value = 0.0;
    std::from_chars_result result;
    // s[0] exists because the grammar check found at least one digit.
    if (s.find('_') == std::string_view::npos && s[0] != '+') {
        result = std::from_chars(s.data(), s.data() + s.size(), value);
    } else {
        // from_chars takes no digit underscores and no leading '+' (an exponent's '+' is fine).
        std::string clean;
        for (std::size_t k = 0; k < s.size(); ++k)
            if (s[k] != '_' && !(k == 0 && s[k] == '+')) clean.push_back(s[k]);
        result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    }
    // from_chars leaves value unchanged when out of range, so the direction comes from the place
    // of the first nonzero digit plus the exponent. "12e400" gives 2 + 400 and becomes infinity;
    // "0.001e-400" gives -2 - 400 and becomes zero.
    if (result.ec == std::errc::result_out_of_range) {
        long long magnitude = 0;
        std::size_t first = 0;
        while (first < int_end && (body[first] == '0' || body[first] == '_')) ++first;
        if (first < int_end) {
            for (std::size_t k = first; k < int_end; ++k) magnitude += body[k] != '_';
        } else {
            for (std::size_t k = frac_begin; k < frac_end && (body[k] == '0' || body[k] == '_'); ++k)
                magnitude -= body[k] == '0';
        }
        const bool overflow = magnitude + exponent > 0;
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        // An underflowing negative number becomes -0.0.
        if (negative) value = -value;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

std::int64_t IntegerText::clamped(std::int64_t minimum, std::int64_t maximum) const {
    // A magnitude of 2^63 or more lies at or past the end of the int64 range on its side, so the
    // bound there is the right answer, even for -2^63. Below that, the negation further down
    // cannot overflow.
    if (exceeds_64_bits || low_bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return negative ? minimum : maximum;
    const auto magnitude = static_cast<std::int64_t>(low_bits);
    const std::int64_t value = negative ? -magnitude : magnitude;
    return value < minimum ? minimum : value > maximum ? maximum : value;
}

std::optional<IntegerText> read_integer(std::string_view text, int base) {
    IntegerText result;
    std::string_view digits;
    if (!split_integer(text, base, result.negative, digits)) return std::nullopt;
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    for (char c : digits) {
        if (c == '_') continue;
        const auto d = static_cast<std::uint64_t>(digit_value(c));
        // Checked before the multiplication, which wraps modulo 2^64. The flag stays set once
        // raised, as later digits only make the number larger.
        if (result.low_bits > (limit - d) / static_cast<std::uint64_t>(base)) result.exceeds_64_bits = true;
        result.low_bits = result.low_bits * static_cast<std::uint64_t>(base) + d;
    }
    // Only a true zero loses its minus. 2^64 also leaves low_bits at 0, and the flag tells the two
    // apart.
    if (result.low_bits == 0 && !result.exceeds_64_bits) result.negative = false;
    return result;
}

std::string integer_decimal_text(std::string_view text, int base) {
    bool negative = false;
    std::string_view digits;
    if (!split_integer(text, base, negative, digits)) return "";
    std::vector<std::uint32_t> limbs{0};  // base 10^9, least significant first
    for (char c : digits) {
        if (c == '_') continue;
        // Multiplies the whole number by the base and adds the digit, carrying upwards. For
        // "9999999995" the last step turns limb 999999999 into 9999999995, which leaves 999999995
        // and carries 9 into a new limb.
        std::uint64_t carry = static_cast<std::uint64_t>(digit_value(c));
        for (auto& limb : limbs) {
            const std::uint64_t v = static_cast<std::uint64_t>(limb) * static_cast<std::uint64_t>(base) + carry;
            limb = static_cast<std::uint32_t>(v % 1000000000u);
            carry = v / 1000000000u;
        }
        if (carry) limbs.push_back(static_cast<std::uint32_t>(carry));
    }
    std::string out = std::to_string(limbs.back());
    // Lower limbs need their leading zeros: limbs 5 and 1, least significant first, spell
    // "1000000005".
    for (std::size_t k = limbs.size() - 1; k-- > 0;) {
        const std::string part = std::to_string(limbs[k]);
        out.append(9 - part.size(), '0').append(part);
    }
    if (negative && out != "0") out.insert(out.begin(), '-');
    return out;
}

}  // namespace tolvane
