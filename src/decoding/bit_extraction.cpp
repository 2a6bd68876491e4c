#include <algorithm>
#include <bit>

#include "common/errors.hpp"
#include "decoding/decoder.hpp"

namespace tolvane {
namespace {

[[noreturn]] void too_short(const SignalDefinition& signal) {
    throw ValueError("报文长度不足，无法解析 " + signal.key(), {"frame_too_short", {{"signal", signal.key()}}});
}

// Intel: bit n of the payload is bit n%8 of byte n/8; the signal's LSB is at start_bit.
RawValue extract_little(std::span<const std::uint8_t> data, const SignalDefinition& signal) {
    const std::size_t start = static_cast<std::size_t>(signal.start_bit);
    const std::size_t length = static_cast<std::size_t>(signal.length);
    // Rounds the end up to whole bytes: start 12 and length 8 end before bit 20, so three bytes
    // are needed.
    if ((start + length + 7) / 8 > data.size()) too_short(signal);
    const std::size_t shift = start % 8;
    // For start 12 and length 8, shift is 4 and count 2: bytes 1 and 2 are joined, moved down by 4
    // and masked to 8 bits.
    if (shift + length <= 64) {
        const std::size_t first = start / 8, count = (shift + length + 7) / 8;
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{data[first + i]} << (8 * i);
        word >>= shift;
        // Shifting a 64-bit value by 64 is undefined, so the full width skips the mask.
        return length == 64 ? word : word & ((std::uint64_t{1} << length) - 1);
    }
    RawValue raw;
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t bit = start + i;
        if ((data[bit / 8] >> (bit % 8)) & 1u) raw.set_bit(static_cast<int>(i));
    }
    return raw;
}

// Motorola: the walk from the MSB at start_bit goes down within a byte and from bit 0
// to bit 7 of the next byte, i.e. it reads a big-endian bit stream starting at `first`.
RawValue extract_big(std::span<const std::uint8_t> data, const SignalDefinition& signal) {
    const std::size_t start = static_cast<std::size_t>(signal.start_bit);
    const std::size_t length = static_cast<std::size_t>(signal.length);
    const std::size_t first = (start / 8) * 8 + (7 - start % 8);  // stream position of the MSB
    const std::size_t last = first + length - 1;
    if (last / 8 >= data.size()) too_short(signal);
    const std::size_t lead = first % 8;
    if (lead + length <= 64) {
        std::uint64_t word = 0;
        for (std::size_t byte = first / 8; byte <= last / 8; ++byte) word = (word << 8) | data[byte];
        // Drops the bits after the LSB: start bit 3 and length 8 span positions 4 to 11, so two
        // bytes are read and moved down by 4.
        word >>= 7 - last % 8;
        return length == 64 ? word : word & ((std::uint64_t{1} << length) - 1);
    }
    RawValue raw;
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t position = first + i;
        if ((data[position / 8] >> (7 - position % 8)) & 1u) raw.set_bit(static_cast<int>(length - 1 - i));
    }
    return raw;
}

// The raw bits read as the IEEE single or double they are; the sign is the float's own.
double ieee_value(const RawValue& raw, const SignalDefinition& signal) {
    const int bits = ieee_bits(signal.value_type);
    if (signal.length != bits)
        throw ValueError(
            "信号 " + signal.key() + " 是 " + std::to_string(bits) + " 位 IEEE 浮点数，但其长度为 " +
                std::to_string(signal.length) + " 位",
            {"signal_float_length", {{"signal", signal.key()}, {"bits", bits}, {"length", signal.length}}});
    if (bits == 32) return std::bit_cast<float>(static_cast<std::uint32_t>(raw.low64()));
    return std::bit_cast<double>(raw.low64());
}

}  // namespace

RawValue extract_raw_value(std::span<const std::uint8_t> data, const SignalDefinition& signal) {
    if (signal.length <= 0)
        throw ValueError("信号 " + signal.key() + " 的长度必须大于 0",
                         {"signal_length_invalid", {{"signal", signal.key()}}});
    if (signal.start_bit < 0)
        throw ValueError("信号 " + signal.key() + " 的起始位必须非负",
                         {"signal_start_invalid", {{"signal", signal.key()}}});
    // A raw value holds 512 bits, the most a CAN FD payload carries.
    if (signal.length > RawValue::kWords * 64) too_short(signal);
    return signal.byte_order == ByteOrder::little ? extract_little(data, signal) : extract_big(data, signal);
}

double decode_value(std::span<const std::uint8_t> data, const SignalDefinition& signal) {
    const RawValue raw = extract_raw_value(data, signal);
    const int length = signal.length;
    if (signal.value_type != ValueType::integer) return scale_raw_value(ieee_value(raw, signal), signal);
    double value;
    if (!signal.is_signed || !raw.bit(length - 1)) {
        value = raw.to_double();
    } else if (length <= 64) {
        const std::uint64_t bits = raw.low64();
        const std::uint64_t magnitude = length == 64 ? ~bits + 1 : (std::uint64_t{1} << length) - bits;
        value = -static_cast<double>(magnitude);
    } else {
        RawValue magnitude;  // 2^length - raw, by two's complement within `length` bits
        bool carry = true;
        for (int i = 0; i < RawValue::kWords; ++i) {
            const int bits_here = std::min(64, std::max(0, length - i * 64));
            std::uint64_t inverted = bits_here == 0 ? 0 : ~raw.words[i];
            if (bits_here > 0 && bits_here < 64) inverted &= (std::uint64_t{1} << bits_here) - 1;
            magnitude.words[i] = inverted + (carry ? 1 : 0);
            carry = carry && magnitude.words[i] == 0 && bits_here == 64;
        }
        value = -magnitude.to_double();
    }
    return scale_raw_value(value, signal);
}

double scale_raw_value(double raw, const SignalDefinition& signal) { return raw * signal.factor + signal.offset; }

}  // namespace tolvane
