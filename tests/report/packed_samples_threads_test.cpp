// A trace packed on several threads gives the very text it gives on the calling thread
// alone, in every form of times and values and for any number of blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "common/dates.hpp"
#include "report/packed_samples.hpp"

namespace tolvane {
namespace {

// Differs from a plain packing only in the thread count handed on, so any difference between two
// results for the same samples comes from the threads.
std::string packed_text(const SampleList& samples, const std::optional<DateTime>& origin,
                        std::optional<std::size_t> times_of, unsigned threads) {
    std::string text;
    BufferedOutput out(append_to(text));
    append_packed_samples(TraceData{&samples, origin}, times_of, out, threads);
    out.flush();
    return text;
}

TEST(PackedSamplesThreads, AnyNumberOfThreadsGivesTheSameText) {
    const DateTime origin{2025, 3, 1, 14, 5, 9, 123'456};
    struct Case {
        const char* name;
        std::size_t count;
        double (*time)(std::size_t);
        double (*value)(std::size_t);
        // True gives the trace the origin above, so its times are packed as date-times.
        bool absolute;
        std::optional<std::size_t> times_of;
    };
    // Ticks that jump back and by days, so a block's first difference depends on the block before.
    const auto jumping_ticks = [](std::size_t i) {
        // Sample 4 has tick -2,960,000 and sample 5 tick 90,000,000,005. A thread that began its
        // block from 0 instead of the previous block's last tick would write another first
        // difference.
        return (i % 5 == 0 ? 9e10 + static_cast<double>(i) : static_cast<double>(i) * 10'000 - 3e6) / 1e6;
    };
    const auto every_ms = [](std::size_t i) { return static_cast<double>(i) * 0.001; };
    const auto nanoseconds = [](std::size_t i) { return static_cast<double>(i) * 1.2345e-5 + 1e-9; };
    const auto few_levels = [](std::size_t i) { return static_cast<double>(i % 7); };
    const auto many_levels = [](std::size_t i) { return static_cast<double>(i % 257) * 0.1; };
    const auto raw_times_milli = [](std::size_t i) { return static_cast<double>(i * 7919 % 4'000'000'000ULL) * 0.001; };
    const auto doubles = [](std::size_t i) { return std::sin(static_cast<double>(i)) * 1e3; };
    // The counts lie on and around the block borders: part of a block, exactly one, exactly two,
    // and three with a single sample over. The case with times_of 0 has no trace 0 beside it; the
    // packer is simply given the number and leaves the times out.
    const Case cases[] = {
        {"many blocks of ticks and a table", 200'000, jumping_ticks, few_levels, false, {}},
        {"many blocks of date-time ticks, scaled", 200'000, jumping_ticks, raw_times_milli, true, {}},
        {"float64 times, wide table", 70'000, nanoseconds, many_levels, false, {}},
        {"float64 times and values", 50'000, nanoseconds, doubles, false, {}},
        {"times of an earlier trace", 100'000, every_ms, doubles, false, 0},
        {"exactly one block", kPackedBlockSamples, every_ms, raw_times_milli, false, {}},
        {"exactly two blocks", 2 * kPackedBlockSamples, jumping_ticks, few_levels, true, {}},
        {"one partial block", kLargestPlainTrace + 1, jumping_ticks, many_levels, false, {}},
        {"full blocks and a last sample", 3 * kPackedBlockSamples + 1, every_ms, doubles, true, {}},
    };
    for (const Case& c : cases) {
        SampleList samples;
        for (std::size_t i = 0; i < c.count; ++i) samples.push_back({c.time(i), c.value(i)});
        // Wrapping origin in an optional gives both branches a common type, which a bare DateTime
        // and nullopt lack.
        const std::optional<DateTime> trace_origin = c.absolute ? std::optional(origin) : std::nullopt;
        // One thread sets the expected text; the packed form itself is not unpacked here.
        const std::string serial = packed_text(samples, trace_origin, c.times_of, 1);
        // Eight threads are more than the blocks of the small cases, so some find no block to work
        // on.
        for (const unsigned threads : {2u, 3u, 8u})
            EXPECT_EQ(packed_text(samples, trace_origin, c.times_of, threads), serial) << c.name << ", " << threads;
    }
}

}  // namespace
}  // namespace tolvane
