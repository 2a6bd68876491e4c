#include "decoding/decoder.hpp"

#include <algorithm>

#include "common/errors.hpp"

namespace tolvane {

DecodeContext detail::build_decode_context(const SignalDefinitions& selected, const SignalDefinitions* definitions) {
    DecodeContext context;
    const SignalDefinitions& multiplexer_source = definitions && !definitions->empty() ? *definitions : selected;
    for (const SignalDefinition& definition : multiplexer_source) {
        if (definition.is_multiplexer)
            context.multiplexers.insert_or_assign(MessageIdentity{definition.message_id, definition.is_extended},
                                                  definition);
    }
    const std::vector<std::string> keys = series_keys(selected, definitions);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const SignalDefinition& definition = selected[i];
        const std::size_t position = context.samples.add_key(keys[i]);
        context.by_message[MessageIdentity{definition.message_id, definition.is_extended}].signals.push_back(
            SelectedSignal{&definition, position});
    }
    for (auto& [identity, message] : context.by_message) {
        auto multiplexer = context.multiplexers.find(identity);
        if (multiplexer != context.multiplexers.end()) message.multiplexer = &multiplexer->second;
    }
    context.index = MessageIndex<MessageSignals>(context.by_message);
    return context;
}

void detail::append_decoded_samples(double timestamp, std::span<const std::uint8_t> data, const MessageSignals& message,
                                    SampleSeries& samples) {
    std::optional<RawValue> multiplexer_value;
    if (message.multiplexer) multiplexer_value = extract_raw_value(data, *message.multiplexer);
    for (const SelectedSignal& selected : message.signals) {
        const SignalDefinition& signal = *selected.definition;
        if (signal.multiplex_value) {
            if (!multiplexer_value || *signal.multiplex_value < 0 ||
                *multiplexer_value != RawValue(static_cast<std::uint64_t>(*signal.multiplex_value)))
                continue;
        }
        samples.at(selected.series_position).push_back(Sample{timestamp, decode_value(data, signal)});
    }
}

SampleSeries decode_frames(FrameSource& frames, const SignalDefinitions& selected, const DecodeOptions& options) {
    DecodeContext context = detail::build_decode_context(selected, options.definitions);
    CanFrame frame;
    while (frames.next(frame)) {
        if (!passes_filters(frame.timestamp, frame.channel, options)) continue;
        const MessageSignals* message = context.find(frame.can_id, frame.is_extended);
        if (!message) continue;
        detail::append_decoded_samples(frame.timestamp, frame.data, *message, context.samples);
    }
    return std::move(context.samples);
}

}  // namespace tolvane
