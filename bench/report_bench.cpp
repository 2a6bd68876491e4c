// Writing a report of 6 signals x 1,000,000 samples, with times in seconds and as dates, with
// large traces packed (as reports are written) and in plain columns (as they were before).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "report/write_html.hpp"

namespace {

const tolvane::SampleSeries& large_series() {
    static const tolvane::SampleSeries series = [] {
        tolvane::SampleSeries samples;
        for (int signal = 0; signal < 6; ++signal) {
            auto& pairs = samples.at(samples.add_key("Message" + std::to_string(signal) + ".Signal"));
            for (int i = 0; i < 1'000'000; ++i) {
                // Irregular times and fractional values, as decoded logs give them.
                pairs.push_back(
                    {i * 0.001 + signal * 0.000137, std::round(std::sin(i * 0.0007 + signal) * 1e4) / 100.0});
            }
        }
        return samples;
    }();
    return series;
}

void write_report(benchmark::State& state, const std::optional<tolvane::DateTime>& start) {
    const auto& samples = large_series();
    const auto form = state.range(0) == 0 ? tolvane::SampleForm::packed_when_large : tolvane::SampleForm::plain;
    state.SetLabel(state.range(0) == 0 ? "packed" : "plain");
    const std::string path = (std::filesystem::temp_directory_path() / "tolvane_report_bench.html").string();
    for (auto _ : state)
        tolvane::write_html(path, samples, "CAN signals: bench.asc", start, tolvane::Language::en, {}, form);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["samples/s"] = benchmark::Counter(6e6, benchmark::Counter::kIsIterationInvariantRate);
    std::remove(path.c_str());
}

void BM_WriteReportRelativeTime(benchmark::State& state) { write_report(state, std::nullopt); }
void BM_WriteReportAbsoluteTime(benchmark::State& state) {
    write_report(state, tolvane::DateTime{2025, 3, 1, 14, 5, 9, 123000});
}

}  // namespace

BENCHMARK(BM_WriteReportRelativeTime)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);
BENCHMARK(BM_WriteReportAbsoluteTime)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);
