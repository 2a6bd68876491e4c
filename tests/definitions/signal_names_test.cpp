/*
 * Checks the names distinct_signal_names gives a list of definitions, one name for each in the
 * same order. A key used once stays as it is; colliding ones gain the identifier in hexadecimal,
 * then the start bit, then a running number, each step only for names that still collide.
 */
#include "definitions/signal_names.hpp"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// Sets what the cases vary and fixes length and byte order, which play no part in the expected
// names. The channel is left unset for the test to assign.
SignalDefinition named(std::string message, std::uint32_t id, std::string name, int start_bit = 0,
                       bool extended = false) {
    SignalDefinition definition;
    definition.message_id = id;
    definition.is_extended = extended;
    definition.message_name = std::move(message);
    definition.name = std::move(name);
    definition.start_bit = start_bit;
    definition.length = 8;
    definition.byte_order = ByteOrder::little;
    return definition;
}

TEST(DistinctSignalNames, KeysThatAreSharedGetTheIdentifierThenTheStartBitThenANumber) {
    // 416 is 0x1A0. Only the colliding keys of a message are extended: Dup.Other keeps its plain
    // key although Dup.Speed needs the identifier.
    struct Case {
        const char* what;
        SignalDefinitions definitions;
        std::vector<std::string> names;
    } cases[] = {
        {"unique keys stay keys",
         {named("Engine", 0x100, "Speed"), named("Body", 0x200, "Speed")},
         {"Engine.Speed", "Body.Speed"}},
        {"two messages of one name",
         {named("Dup", 256, "Speed"), named("Dup", 416, "Speed"), named("Dup", 416, "Other")},
         {"Dup (0x100).Speed", "Dup (0x1A0).Speed", "Dup.Other"}},
        {"extended identifiers are marked",
         {named("Dup", 0x18FF50E5, "Speed", 0, true), named("Dup", 0x100, "Speed")},
         {"Dup (0x18FF50E5x).Speed", "Dup (0x100).Speed"}},
        {"one message with two signals of one name",
         {named("Msg", 0x100, "Speed", 0), named("Msg", 0x100, "Speed", 16), named("Msg", 0x200, "Speed", 0)},
         {"Msg (0x100).Speed (bit 0)", "Msg (0x100).Speed (bit 16)", "Msg (0x200).Speed"}},
        {"the same signal twice",
         {named("Msg", 0x100, "Speed", 8), named("Msg", 0x100, "Speed", 8)},
         {"Msg (0x100).Speed (bit 8) #1", "Msg (0x100).Speed (bit 8) #2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(distinct_signal_names(c.definitions), c.names) << c.what;

    // Definitions of one channel's own file carry the channel and are told apart among themselves.
    SignalDefinitions channels{named("Dup", 256, "Speed"), named("Dup", 256, "Speed"), named("Dup", 416, "Speed"),
                               named("Dup", 256, "Speed")};
    // Channels count from 0 but are shown from 1, so 1 gives "CAN 2". The two signals on it
    // collide and get identifiers, while those without a channel and on channel 7 are alone in
    // their group.
    channels[1].channel = 1;
    channels[2].channel = 1;
    channels[3].channel = 7;
    EXPECT_EQ(distinct_signal_names(channels),
              (std::vector<std::string>{"Dup.Speed", "CAN 2: Dup (0x100).Speed", "CAN 2: Dup (0x1A0).Speed",
                                        "CAN 8: Dup.Speed"}));
}

}  // namespace
}  // namespace tolvane
