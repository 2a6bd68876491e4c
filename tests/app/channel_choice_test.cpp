#include "app/core/channel_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace tolvane::app {
namespace {

// The texts the drop-downs and state.json hold: "1" to "8" and "all", each its own choice.
TEST(ChannelChoice, EachChoiceIsItsTextAndBack) {
    EXPECT_EQ(ChannelChoice::all().text(), "all");
    EXPECT_TRUE(ChannelChoice::all().is_all());
    EXPECT_EQ(ChannelChoice::all().number(), std::nullopt);
    EXPECT_EQ(ChannelChoice::of_text("all"), ChannelChoice::all());
    for (int number = 1; number <= kCanChannelCount; ++number) {
        const ChannelChoice channel = ChannelChoice::can(number);
        EXPECT_EQ(channel.text(), std::to_string(number));
        EXPECT_EQ(channel.number(), number);
        EXPECT_FALSE(channel.is_all());
        EXPECT_EQ(ChannelChoice::of_text(channel.text()), channel);
        EXPECT_NE(channel, ChannelChoice::all());
    }
    EXPECT_NE(ChannelChoice::can(1), ChannelChoice::can(2));
}

TEST(ChannelChoice, NoOtherTextOrNumberIsAChannel) {
    for (const char* text : {"0", "9", "01", " 1", "1 ", "", "CAN 1", "ALL", "All", " all"})
        EXPECT_EQ(ChannelChoice::of_text(text), std::nullopt) << text;
    for (const int number : {0, -1, 9, 100}) EXPECT_THROW(ChannelChoice::can(number), std::out_of_range) << number;
}

}  // namespace
}  // namespace tolvane::app
