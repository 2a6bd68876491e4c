#pragma once
// One signal of one message, as read from a definition file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// What one raw value of a status signal means, as a DBC "VAL_" line gives it.
struct ValueDescription {
    std::int64_t raw_value = 0;
    std::string text;
    bool operator==(const ValueDescription&) const = default;
};

// In file order; each raw value at most once.
using ValueTable = std::vector<ValueDescription>;

// How a signal's raw bits read as a number: an integer (signed or not), or the bits of an
// IEEE 754 single (32 bits) or double (64 bits), as a DBC file's "SIG_VALTYPE_" declares.
enum class ValueType { integer, ieee_float, ieee_double };

// The length an IEEE type needs (32 or 64); 0 for integers, which take any length.
constexpr int ieee_bits(ValueType type) {
    return type == ValueType::ieee_float ? 32 : type == ValueType::ieee_double ? 64 : 0;
}

// How a signal's bytes are ordered in the frame: "little" (Intel) or "big" (Motorola), as the
// definition files write it.
enum class ByteOrder { little, big };

// Channels that may have a definition file of their own: CAN 1 to CAN 8 (indexes 0 to 7).
inline constexpr int kDefinitionChannels = 8;

struct SignalDefinition {
    std::uint32_t message_id = 0;  // reduced to 29 bits
    bool is_extended = false;
    std::string message_name;
    std::string name;
    int start_bit = 0;  // LSB for little, MSB for big (DBC numbering)
    int length = 0;     // bits of the raw value
    ByteOrder byte_order = ByteOrder::little;
    bool is_signed = false;
    double factor = 1.0;
    double offset = 0.0;
    std::optional<std::int64_t> multiplex_value;  // present only in frames whose multiplexer has this value
    bool is_multiplexer = false;
    ValueTable value_table;  // empty for most signals
    ValueType value_type = ValueType::integer;
    // Counted from 0: a definition of one channel's own file, or one chosen for one channel,
    // decoded on that channel only. None: a definition of the file for every channel that
    // has no file of its own.
    std::optional<int> channel;
    // The physical unit of the decoded value as the file writes it ("km/h"); empty when it
    // names none.
    std::string unit;

    // "Message.Signal"; not guaranteed unique, and the same on every channel.
    std::string key() const { return message_name + "." + name; }

    bool operator==(const SignalDefinition&) const = default;
};

using SignalDefinitions = std::vector<SignalDefinition>;

// Reduces an identifier to 29 bits, dropping flags such as the DBC extended bit.
constexpr std::uint32_t normalize_message_id(std::uint64_t value) {
    return static_cast<std::uint32_t>(value & 0x1FFFFFFFu);
}

// Message identity: frames are matched to definitions by (identifier, extended flag).
struct MessageIdentity {
    std::uint32_t message_id = 0;
    bool is_extended = false;
    bool operator==(const MessageIdentity&) const = default;
};

struct MessageIdentityHash {
    std::size_t operator()(const MessageIdentity& id) const noexcept {
        return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(id.is_extended) << 32) | id.message_id);
    }
};

}  // namespace tolvane

template <>
struct std::hash<tolvane::SignalDefinition> {
    std::size_t operator()(const tolvane::SignalDefinition& s) const noexcept {
        std::size_t h = std::hash<std::string>{}(s.message_name) ^ (std::hash<std::string>{}(s.name) << 1);
        h ^= std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(s.message_id) << 1) | s.is_extended) + 0x9e3779b9 +
             (h << 6) + (h >> 2);
        const std::uint64_t layout = (std::uint64_t{static_cast<std::uint32_t>(s.start_bit)} << 32) |
                                     static_cast<std::uint32_t>(s.length);  // any int pair, no overflow
        h ^= std::hash<std::uint64_t>{}(layout) + (h << 6) + (h >> 2);
        return h;
    }
};
