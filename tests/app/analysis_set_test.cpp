#include "app/core/analysis_set.hpp"

#include <gtest/gtest.h>

namespace tolvane::app {
namespace {

SignalDefinition speed(std::uint32_t id, int start_bit, double factor = 1.0) {
    SignalDefinition definition;
    definition.message_id = id;
    definition.message_name = "Dup";
    definition.name = "Speed";
    definition.start_bit = start_bit;
    definition.length = 8;
    definition.byte_order = ByteOrder::little;
    definition.factor = factor;
    return definition;
}

// Definitions sharing "Dup.Speed" on two identifiers, at two start bits or on two channels'
// files are signals of their own; one added again keeps its place with the new definition.
TEST(AnalysisSet, SignalsSharingAKeyAreKeptApart) {
    SignalDefinition on_channel_2 = speed(256, 0);
    on_channel_2.channel = 1;
    AnalysisSet set;
    for (const SignalDefinition& definition : {speed(256, 0), speed(416, 0), speed(416, 8), on_channel_2})
        set.put(definition);
    set.put(speed(416, 0, 0.5));
    ASSERT_EQ(set.size(), 4u);
    EXPECT_EQ(set.definitions()[1], speed(416, 0, 0.5));
    EXPECT_TRUE(set.contains(on_channel_2));
    EXPECT_FALSE(set.contains(speed(512, 0)));

    set.remove_at({0, 2});
    EXPECT_EQ(set.definitions(), (SignalDefinitions{speed(416, 0, 0.5), on_channel_2}));
    EXPECT_FALSE(set.contains(speed(256, 0)));
    EXPECT_TRUE(set.contains(speed(416, 0)));
}

}  // namespace
}  // namespace tolvane::app
