#pragma once
// Names that tell the definitions of one file apart. "Message.Signal" names a signal as long
// as no other definition has that key; two messages of one name (on two identifiers), or a
// message with two signals of one name, would otherwise give one name to several signals.
#include <string>
#include <vector>

#include "definitions/signal_definition.hpp"

namespace tolvane {

// "0x100", an extended identifier with a trailing "x" as logs write it ("0x18FF50E5x").
std::string message_identity_text(const SignalDefinition& definition);

// "CAN 2: " for a definition of channel index 1; empty for one without a channel.
std::string channel_prefix(const SignalDefinition& definition);

// For each definition, in order: its key where the key is its own among the definitions of
// its channel; else the key with the message's identifier ("Dup (0x100).Speed"); where that
// too is shared (one message with two signals of one name), also the start bit
// ("Dup (0x100).Speed (bit 16)"); and where even that is shared, a number counting the
// definitions of that name in order ("… #2"). A definition with a channel has its
// channel_prefix before it ("CAN 2: Dup.Speed").
std::vector<std::string> distinct_signal_names(const SignalDefinitions& definitions);

}  // namespace tolvane
