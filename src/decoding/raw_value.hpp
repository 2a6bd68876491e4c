#pragma once
// An unsigned integer of up to 512 bits: a signal's raw value, exact at any length.
#include <array>
#include <cstdint>
#include <string>

namespace tolvane {

struct RawValue {
    static constexpr int kWords = 8;
    std::array<std::uint64_t, kWords> words{};  // little-endian words

    RawValue() = default;
    RawValue(std::uint64_t value) { words[0] = value; }  // NOLINT: plain numbers convert

    bool bit(int index) const { return (words[index / 64] >> (index % 64)) & 1u; }
    void set_bit(int index) { words[index / 64] |= std::uint64_t{1} << (index % 64); }
    bool fits_64() const {
        for (int i = 1; i < kWords; ++i)
            if (words[i]) return false;
        return true;
    }
    std::uint64_t low64() const { return words[0]; }

    // Nearest double (ties to even).
    double to_double() const;
    // Decimal digits.
    std::string to_string() const;

    bool operator==(const RawValue&) const = default;
};

}  // namespace tolvane
