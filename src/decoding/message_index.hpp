#pragma once
// The selected messages by identity, for the one lookup every frame costs: an open-addressing
// table of a power-of-two size, searched from a multiplicative hash, instead of the hash map's
// division by a prime.
#include <bit>
#include <cstdint>
#include <vector>

namespace tolvane {

template <typename Value>
class MessageIndex {
public:
    MessageIndex() = default;

    // `entries` pairs an identity (identifier, extended flag) with what it maps to; at most
    // one entry per identity.
    template <typename Entries>
    explicit MessageIndex(const Entries& entries) {
        std::size_t size = 16;
        while (size < 2 * entries.size()) size *= 2;
        slots_.resize(size);
        shift_ = 64 - std::countr_zero(size);
        for (const auto& [identity, value] : entries) {
            const std::uint64_t key = key_of(identity.message_id, identity.is_extended);
            std::size_t at = home(key);
            while (slots_[at].value) at = (at + 1) & (size - 1);
            slots_[at] = Slot{key, &value};
        }
    }

    // What `can_id` with the extended flag maps to, or nullptr.
    const Value* find(std::uint32_t can_id, bool is_extended) const {
        if (slots_.empty()) return nullptr;
        const std::uint64_t key = key_of(can_id, is_extended);
        for (std::size_t at = home(key);; at = (at + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[at];
            if (!slot.value || slot.key == key) return slot.value;
        }
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        const Value* value = nullptr;  // none: an empty slot, where a search ends
    };

    static std::uint64_t key_of(std::uint32_t can_id, bool is_extended) {
        return static_cast<std::uint64_t>(can_id) | static_cast<std::uint64_t>(is_extended) << 32;
    }
    std::size_t home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
    }

    std::vector<Slot> slots_;
    int shift_ = 64;
};

}  // namespace tolvane
