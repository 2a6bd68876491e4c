#include "decoding/decoder.hpp"

#include <algorithm>

#include "common/errors.hpp"

namespace tolvane {

SignalDefinitions select_signals(const SignalDefinitions& definitions, const std::vector<std::string>& requested) {
    SignalDefinitions selected;
    // A record met again is a repeat even when it compares unequal to itself (a NaN factor).
    std::vector<const SignalDefinition*> taken;
    for (const std::string& query : requested) {
        bool found = false;
        for (const SignalDefinition& definition : definitions) {
            if (definition.name != query && definition.key() != query) continue;
            found = true;
            if (std::find(taken.begin(), taken.end(), &definition) != taken.end() ||
                std::find(selected.begin(), selected.end(), definition) != selected.end())
                continue;
            taken.push_back(&definition);
            selected.push_back(definition);
        }
        if (!found) throw ValueError("未找到信号 " + query + "，请使用 --list-signals 查看可选名称");
    }
    return selected;
}

DecodeContext _build_decode_context(const SignalDefinitions& selected, const SignalDefinitions* definitions) {
    DecodeContext context;
    const SignalDefinitions& multiplexer_source = definitions && !definitions->empty() ? *definitions : selected;
    for (const SignalDefinition& definition : multiplexer_source) {
        if (definition.is_multiplexer)
            context.multiplexers.insert_or_assign(MessageIdentity{definition.message_id, definition.is_extended}, definition);
    }
    for (const SignalDefinition& definition : selected) {
        const std::size_t position = context.samples.add_key(definition.key());
        context.by_message[MessageIdentity{definition.message_id, definition.is_extended}].signals.push_back(
            SelectedSignal{&definition, position});
    }
    for (auto& [identity, message] : context.by_message) {
        auto multiplexer = context.multiplexers.find(identity);
        if (multiplexer != context.multiplexers.end()) message.multiplexer = &multiplexer->second;
    }
    return context;
}

void _append_decoded_samples(double timestamp, std::span<const std::uint8_t> data, const MessageSignals& message,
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
    DecodeContext context = _build_decode_context(selected, options.definitions);
    CanFrame frame;
    while (frames.next(frame)) {
        if (!passes_filters(frame.timestamp, frame.channel, options)) continue;
        const MessageSignals* message = context.find(frame.can_id, frame.is_extended);
        if (!message) continue;
        _append_decoded_samples(frame.timestamp, frame.data, *message, context.samples);
    }
    return std::move(context.samples);
}

}  // namespace tolvane
