// Selecting signals by name from a definition list of 100,000 signals.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "decoding/decoder.hpp"

namespace {

// Times `select_signals` alone: the definitions are built once, on the first call, and the wanted
// names are gathered before the timing loop starts. Ten consecutive definitions share a message,
// and both signal names and keys are unique, so each wanted name has one match.
const tolvane::SignalDefinitions& many_definitions() {
    static const tolvane::SignalDefinitions definitions = [] {
        tolvane::SignalDefinitions list;
        list.reserve(100'000);
        for (int i = 0; i < 100'000; ++i) {
            tolvane::SignalDefinition definition;
            definition.message_id = static_cast<std::uint32_t>(i / 10);
            definition.message_name = "Message" + std::to_string(i / 10);
            definition.name = "Signal" + std::to_string(i);
            // The tenth signal of a message takes bits 54 to 59, so the ten fit in 8 bytes without
            // overlap.
            definition.start_bit = i % 10 * 6;
            definition.length = 6;
            definition.byte_order = tolvane::ByteOrder::little;
            list.push_back(std::move(definition));
        }
        return list;
    }();
    return definitions;
}

// `count` names spread over the list; every other one by key.
void BM_SelectSignals(benchmark::State& state) {
    const auto& definitions = many_definitions();
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> names;
    for (std::size_t n = 0; n < count; ++n) {
        // Multiplying before dividing spreads the picks evenly: with 12,000 names the indices run
        // 0, 8, 16, 25 and end at 99,991. They stay distinct as long as `count` is no larger than
        // the list.
        const auto& definition = definitions[n * definitions.size() / count];
        names.push_back(n % 2 ? definition.key() : definition.name);
    }
    for (auto _ : state) benchmark::DoNotOptimize(tolvane::select_signals(definitions, names));
    // The counter is scaled by the iterations and divided by the time, giving names per second.
    state.counters["names/s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_SelectSignals)->Arg(1'000)->Arg(12'000)->Unit(benchmark::kMillisecond);
