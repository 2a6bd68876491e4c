#include "decoding/raw_value.hpp"

#include <algorithm>
#include <cmath>

namespace tolvane {

double RawValue::to_double() const {
    int top = kWords - 1;
    while (top > 0 && words[top] == 0) --top;
    if (top == 0) return static_cast<double>(words[0]);
    // Take the 64 bits below the highest set bit and fold everything lower into a
    // sticky bit, so the one hardware rounding to 53 bits is still to-nearest-even.
    const int high_bit = top * 64 + (63 - __builtin_clzll(words[top]));
    const int low = high_bit - 63;
    std::uint64_t top64 = 0;
    for (int i = 0; i < 64; ++i)
        if (bit(low + i)) top64 |= std::uint64_t{1} << i;
    bool sticky = false;
    for (int i = 0; i < low && !sticky; ++i) sticky = bit(i);
    return std::ldexp(static_cast<double>(top64 | (sticky ? 1u : 0u)), low);
}

std::string RawValue::to_string() const {
    if (fits_64()) return std::to_string(words[0]);
    std::array<std::uint64_t, kWords> rest = words;
    std::string digits;
    const auto is_zero = [&] { return std::all_of(rest.begin(), rest.end(), [](std::uint64_t w) { return w == 0; }); };
    while (!is_zero()) {
        unsigned __int128 remainder = 0;  // divide by 10^19 word by word, most significant first
        for (int i = kWords - 1; i >= 0; --i) {
            const unsigned __int128 current = (remainder << 64) | rest[i];
            rest[i] = static_cast<std::uint64_t>(current / 10000000000000000000ULL);
            remainder = current % 10000000000000000000ULL;
        }
        std::string chunk = std::to_string(static_cast<std::uint64_t>(remainder));
        if (!is_zero()) chunk.insert(0, 19 - chunk.size(), '0');
        digits.insert(0, chunk);
    }
    return digits;
}

}  // namespace tolvane
