/*
 * Builds the lookup tables for one decode and runs frames through them to produce samples. A
 * context is prepared first from the selected definitions. Each frame is then filtered, looked up
 * by channel slot and identity, and its payload is turned into one sample per matching signal,
 * written to the list at a position fixed during preparation. The length each signal needs is also
 * computed once beforehand, so the work per frame is a size comparison. A short payload either
 * throws with the frame's details or is counted, as the context's flag says.
 */
#include "decoding/decoder.hpp"

#include <algorithm>
#include <charconv>

#include "common/errors.hpp"
#include "definitions/signal_names.hpp"

namespace tolvane {
namespace {

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// 0.1 stays "0.1". That is at most 24 characters, which fits the buffer.
std::string seconds_text(double seconds) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, seconds).ptr;
    return std::string(text, end);
}

// The failure of a frame too short for `signal`: what the frame is and what it lacks.
[[noreturn]] void frame_too_short(const FrameOrigin& frame, std::size_t present, std::size_t needed,
                                  const SignalDefinition& signal) {
    SignalDefinition identity;
    identity.message_id = frame.can_id;
    identity.is_extended = frame.is_extended;
    const std::string id = message_identity_text(identity);
    // Channels are counted from 0 inside and from 1 in the message; a frame without a channel is
    // reported as CAN 1.
    const int channel = frame.channel.value_or(0) + 1;
    const std::string time = seconds_text(frame.timestamp);
    throw ValueError("报文长度不足，无法解析 " + signal.key() + "：" + time + " 秒 CAN " + std::to_string(channel) +
                         " 上的报文 " + id + " 只有 " + std::to_string(present) + " 字节，需要 " +
                         std::to_string(needed) + " 字节",
                     {"frame_too_short_at",
                      {{"signal", signal.key()},
                       {"time", time},
                       {"channel", channel},
                       {"id", id},
                       {"present", present},
                       {"needed", needed}}});
}

}  // namespace

std::size_t bytes_needed(const SignalDefinition& signal) {
    // Tested before the casts, since a negative start would wrap to a huge unsigned number. With
    // 0, the callers' length check passes for any payload.
    if (signal.length <= 0 || signal.start_bit < 0) return 0;
    const auto start = static_cast<std::size_t>(signal.start_bit);
    const auto length = static_cast<std::size_t>(signal.length);
    // Rounds the end bit up to whole bytes: start 12 and length 8 end at bit 20, so (20 + 7) / 8 =
    // 3 bytes.
    if (signal.byte_order == ByteOrder::little) return (start + length + 7) / 8;
    // Start 3 with length 8 gives place 4, so the last bit is at 11 and the signal needs 11 / 8 +
    // 1 = 2 bytes.
    const std::size_t first = (start / 8) * 8 + (7 - start % 8);  // the MSB's place in a big-endian bit stream
    return (first + length - 1) / 8 + 1;
}

DecodeContext detail::build_decode_context(const SignalDefinitions& selected, const DecodeOptions& options) {
    DecodeContext context;
    context.skip_short_frames = options.skip_short_frames;
    const SignalDefinitions* definitions = options.definitions;
    // With no loaded definitions, or an empty list, the selection itself supplies the multiplexers
    // and the channels' own files.
    const SignalDefinitions& source = definitions && !definitions->empty() ? *definitions : selected;
    const auto channel_index = [](const SignalDefinition& definition) -> std::optional<std::size_t> {
        // A channel number out of range gets no slot, and since its definition still has a channel
        // set, `serves` refuses it everywhere, slot 0 included.
        if (!definition.channel || *definition.channel < 0 || *definition.channel >= kDefinitionChannels)
            return std::nullopt;
        return static_cast<std::size_t>(*definition.channel);
    };

    // Slots: 0 for the file for every channel, one more for each channel that needs its own.
    std::array<bool, kDefinitionChannels> own_file{};
    // Kept apart from own_file because a signal chosen for one channel needs a slot there without
    // shutting out the definitions for every channel.
    std::array<bool, kDefinitionChannels> needs_slot{};
    for (const SignalDefinition& definition : source)
        if (const auto channel = channel_index(definition)) own_file[*channel] = needs_slot[*channel] = true;
    for (const SignalDefinition& definition : selected)
        if (const auto channel = channel_index(definition)) needs_slot[*channel] = true;
    std::size_t slots = 1;
    // Slots are numbered in channel order: if only channels 1 and 3 need one, they get 1 and 2,
    // and the others keep the initial 0.
    for (std::size_t channel = 0; channel < needs_slot.size(); ++channel)
        if (needs_slot[channel]) context.slot_of_channel[channel] = static_cast<std::uint8_t>(slots++);
    // The channel a slot serves; none for slot 0.
    std::vector<std::optional<std::size_t>> channel_of_slot(slots);
    for (std::size_t channel = 0; channel < needs_slot.size(); ++channel)
        if (needs_slot[channel]) channel_of_slot[context.slot_of_channel[channel]] = channel;
    // Whether `definition` decodes the frames of `slot`: one of a channel serves that channel's
    // slot only; one for every channel serves slot 0 and each channel without a file of its own.
    const auto serves = [&](const SignalDefinition& definition, std::size_t slot) {
        const std::optional<std::size_t> channel = channel_of_slot[slot];
        if (!definition.channel) return !channel || !own_file[*channel];
        return channel.has_value() && channel == channel_index(definition);
    };

    context.by_message.resize(slots);
    context.multiplexers.resize(slots);
    context.index.resize(slots);
    // Taken from the source rather than the selection, so a multiplexed signal decodes even when
    // its multiplexer was not selected. If two multiplexers share an identity in a slot, the later
    // one wins.
    for (const SignalDefinition& definition : source) {
        if (!definition.is_multiplexer) continue;
        for (std::size_t slot = 0; slot < slots; ++slot)
            if (serves(definition, slot))
                context.multiplexers[slot].insert_or_assign(
                    MessageIdentity{definition.message_id, definition.is_extended}, definition);
    }
    const std::vector<std::string> keys = series_keys(selected, definitions);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const SignalDefinition& definition = selected[i];
        // A key met before returns its existing position, so definitions with equal keys share one
        // list.
        const std::size_t position = context.samples.add_key(keys[i]);
        for (std::size_t slot = 0; slot < slots; ++slot)
            if (serves(definition, slot))
                context.by_message[slot][MessageIdentity{definition.message_id, definition.is_extended}]
                    .signals.push_back(SelectedSignal{&definition, position, bytes_needed(definition)});
    }
    // Runs after both maps are filled, because it stores pointers to their values. A message
    // without a multiplexer keeps the null pointer.
    for (std::size_t slot = 0; slot < slots; ++slot) {
        for (auto& [identity, message] : context.by_message[slot]) {
            auto multiplexer = context.multiplexers[slot].find(identity);
            if (multiplexer == context.multiplexers[slot].end()) continue;
            message.multiplexer = &multiplexer->second;
            message.multiplexer_bytes = bytes_needed(multiplexer->second);
        }
        context.index[slot] = MessageIndex<MessageSignals>(context.by_message[slot]);
    }
    return context;
}

void detail::append_decoded_samples(const DecodeContext& context, const FrameOrigin& frame,
                                    std::span<const std::uint8_t> data, const MessageSignals& message,
                                    SampleSeries& samples) {
    // Stays empty when the message has no multiplexer or the payload is too short for it; the flag
    // below tells the two apart.
    std::optional<RawValue> multiplexer_value;
    bool multiplexer_short = false;
    if (message.multiplexer) {
        if (data.size() >= message.multiplexer_bytes)
            multiplexer_value = extract_raw_value(data, *message.multiplexer);
        else if (context.skip_short_frames)
            multiplexer_short = true;  // only the multiplexed signals need it
        else
            frame_too_short(frame, data.size(), message.multiplexer_bytes, *message.multiplexer);
    }
    for (const SelectedSignal& selected : message.signals) {
        const SignalDefinition& signal = *selected.definition;
        if (signal.multiplex_value) {
            if (multiplexer_short) {
                samples.count_left_out(selected.series_position);
                continue;
            }
            // Without a multiplexer value, a multiplexed signal is passed over uncounted. The
            // negative test comes before the cast, which would turn -1 into a large number that a
            // raw value could equal.
            if (!multiplexer_value || *signal.multiplex_value < 0 ||
                *multiplexer_value != RawValue(static_cast<std::uint64_t>(*signal.multiplex_value)))
                continue;
        }
        // Checked after the multiplexer, so a signal absent from this frame causes neither a
        // failure nor a count. When it throws, samples of earlier signals in the frame have
        // already been appended.
        if (data.size() < selected.bytes_needed) {
            if (!context.skip_short_frames) frame_too_short(frame, data.size(), selected.bytes_needed, signal);
            samples.count_left_out(selected.series_position);
            continue;
        }
        samples.at(selected.series_position).push_back(Sample{frame.timestamp, decode_value(data, signal)});
    }
}

SampleSeries decode_frames(FrameSource& frames, const SignalDefinitions& selected, const DecodeOptions& options) {
    DecodeContext context = detail::build_decode_context(selected, options);
    CanFrame frame;
    while (frames.next(frame)) {
        // Filtering comes first, so frames outside the window or channel skip the lookup and
        // cannot fail for being short.
        if (!passes_filters(frame.timestamp, frame.channel, options)) continue;
        const MessageSignals* message = context.find(frame.channel, frame.can_id, frame.is_extended);
        if (!message) continue;
        detail::append_decoded_samples(context,
                                       FrameOrigin{frame.timestamp, frame.channel, frame.can_id, frame.is_extended},
                                       frame.data, *message, context.samples);
    }
    // A member of a local is not moved implicitly on return; without std::move every sample would
    // be copied.
    return std::move(context.samples);
}

}  // namespace tolvane
