#pragma once
// Numbers written in definition files and logs, read with the leniency users expect:
// surrounding blanks, signs, "0x" prefixes and digit-group underscores.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// A decimal floating-point text ("1", " -2.5e3 ", ".5", "1_000", "inf", "nan"); none when malformed.
// Magnitudes beyond the double range become infinity or zero.
std::optional<double> read_float(std::string_view text);

// An integer text in base 10 or 16: optional blanks and sign, in base 16 an optional "0x",
// digits with single underscores between them.
struct IntegerText {
    bool negative = false;
    std::uint64_t low_bits = 0;  // the magnitude modulo 2^64
    bool exceeds_64_bits = false;

    // The value modulo 2^32 in two's complement, so masking gives the low bits of the exact value.
    std::uint32_t low_32_bits() const {
        const auto magnitude = static_cast<std::uint32_t>(low_bits);
        return negative ? static_cast<std::uint32_t>(0u - magnitude) : magnitude;
    }
    // The value clamped to [minimum, maximum].
    std::int64_t clamped(std::int64_t minimum, std::int64_t maximum) const;
};
std::optional<IntegerText> read_integer(std::string_view text, int base);

// The exact decimal spelling of a valid integer text ("0x1F" in base 16 gives "31"), any size.
std::string integer_decimal_text(std::string_view text, int base);

}  // namespace tolvane
