#pragma once
// The channel a report reads, or the one a definition file is for: one of CAN 1 to CAN 8, or
// every channel. Its text ("1" to "8", "all") is only for the window's drop-downs and the
// saved state.
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace tolvane::app {

inline constexpr int kCanChannelCount = 8;

class ChannelChoice {
public:
    static constexpr ChannelChoice all() { return ChannelChoice(0); }
    // CAN `number`, as the user counts them (1 to kCanChannelCount); std::out_of_range for any other.
    static constexpr ChannelChoice can(int number) {
        if (number < 1 || number > kCanChannelCount) throw std::out_of_range("no CAN channel of this number");
        return ChannelChoice(number);
    }
    // The choice whose text this is, exactly (case-sensitive, untrimmed); none for any other text.
    static constexpr std::optional<ChannelChoice> of_text(std::string_view text) {
        for (std::size_t i = 0; i < kTexts.size(); ++i)
            if (kTexts[i] == text) return ChannelChoice(static_cast<int>(i));
        return std::nullopt;
    }

    constexpr bool is_all() const { return number_ == 0; }
    // 1 to kCanChannelCount; none for every channel.
    constexpr std::optional<int> number() const { return is_all() ? std::nullopt : std::optional<int>(number_); }
    // "1" to "8", or "all".
    constexpr std::string_view text() const { return kTexts[static_cast<std::size_t>(number_)]; }

    constexpr bool operator==(const ChannelChoice&) const = default;

private:
    static constexpr std::array<std::string_view, kCanChannelCount + 1> kTexts{"all", "1", "2", "3", "4",
                                                                               "5",   "6", "7", "8"};

    explicit constexpr ChannelChoice(int number) : number_(number) {}

    int number_;  // 0: every channel
};

}  // namespace tolvane::app
