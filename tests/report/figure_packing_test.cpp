// A figure of several large traces, planned and packed on any number of threads, gives the
// very text it gives on the calling thread alone, with each trace in the form its samples call for.
#include "report/figure_packing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/dates.hpp"
#include "report/packed_samples.hpp"

namespace tolvane {
namespace {

// Runs the packer over the whole figure with large traces packed, and returns the text. The flush
// has to come before the return, because bytes still held in the buffer are not yet in the string.
std::string figure_text(const Figure& figure, unsigned threads) {
    std::string text;
    BufferedOutput out(append_to(text));
    append_figure_data(figure, out, SampleForm::packed_when_large, threads);
    out.flush();
    return text;
}

// Takes plain function pointers, so only lambdas that capture nothing can be passed.
SampleList make_samples(std::size_t count, double (*time)(std::size_t), double (*value)(std::size_t)) {
    SampleList samples;
    for (std::size_t i = 0; i < count; ++i) samples.push_back({time(i), value(i)});
    return samples;
}

TEST(FigurePacking, AnyNumberOfThreadsGivesTheSameFigureWithEachTraceInItsForm) {
    // Each time is a whole number of microseconds divided by 1e6: sample 3 is 3000 / 1e6 = 0.003
    // s. That is why the traces using it are expected in the "microseconds" form.
    const auto every_ms = [](std::size_t i) { return static_cast<double>(i * 1000) / 1e6; };
    // Sample 1 lies at 12.346 microseconds, which is no whole tick, so these times can only be
    // kept exactly as doubles.
    const auto nanoseconds = [](std::size_t i) { return static_cast<double>(i) * 1.2345e-5 + 1e-9; };
    // Every fifth sample lies about 90,000 s ahead and the others start near -3 s: sample 0 is at
    // 90,000 s, sample 1 at -2.99 s. The differences between ticks are therefore large and of both
    // signs.
    const auto jumping_ticks = [](std::size_t i) {
        return (i % 5 == 0 ? 9e10 + static_cast<double>(i) : static_cast<double>(i) * 10'000 - 3e6) / 1e6;
    };
    const auto gap_at_half = [](std::size_t i) {
        return i == 15'000 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(i * 1000) / 1e6;
    };
    const auto few_levels = [](std::size_t i) { return static_cast<double>(i % 7); };
    // 257 levels are one more than a single index byte can tell apart, hence the "wide" table.
    const auto many_levels = [](std::size_t i) { return static_cast<double>(i % 257) * 0.1; };
    // 7919 is prime and does not divide the modulus, so every sample has a different raw number
    // and a trace of kLarge samples outgrows the table.
    const auto raw_milli = [](std::size_t i) { return static_cast<double>(i * 7919 % 4'000'000'000ULL) * 0.001; };
    const auto doubles = [](std::size_t i) { return std::sin(static_cast<double>(i)) * 1e3; };

    const DateTime start{2025, 3, 1, 14, 5, 9, 123'456};
    const DateTime other_start{2025, 3, 2, 0, 0, 0, 0};
    struct Case {
        const char* name;
        // The figure is given the address of this list, so the cases must outlive it and must not
        // move once the traces are added.
        SampleList samples;
        std::optional<DateTime> origin;
        // The expected form: "plain", or the packed descriptor's "time" and "values".
        const char* time;
        const char* values;
        // Position of the earlier trace whose times are reused, counted over all cases, plain ones
        // included. Empty means the key must be absent.
        std::optional<std::size_t> times_of;
    };
    constexpr std::size_t kLarge = kLargestTable + 5'000;  // more distinct values than a table holds
    // The position of a case is its trace's number in the figure, so adding or moving one shifts
    // the numbers in times_of and the two fixed indexes checked below.
    const std::vector<Case> cases = [&] {
        std::vector<Case> c;
        c.push_back({"ticks, table", make_samples(kLarge, every_ms, few_levels), {}, "microseconds", "table", {}});
        c.push_back({"small", make_samples(100, every_ms, doubles), {}, "plain", "", {}});
        c.push_back(
            {"times of 0, wide table", make_samples(kLarge, every_ms, many_levels), {}, "microseconds", "table", 0});
        c.push_back(
            {"float64 times, scaled", make_samples(kLarge, nanoseconds, raw_milli), {}, "float64", "scaled", {}});
        // Far above the size limit, yet plain: the single NaN time at sample 15,000 has no packed
        // form.
        c.push_back({"a time that is no number", make_samples(30'000, gap_at_half, few_levels), {}, "plain", "", {}});
        c.push_back({"absolute ticks, float64 values",
                     make_samples(kLarge, jumping_ticks, doubles),
                     start,
                     "microseconds",
                     "float64",
                     {}});
        // The times equal those of trace 0, but the origin differs, so they are stored again.
        // Reuse needs the same times and the same origin.
        c.push_back({"times of 0 from another origin",
                     make_samples(kLarge, every_ms, raw_milli),
                     other_start,
                     "microseconds",
                     "scaled",
                     {}});
        c.push_back({"times of 5", make_samples(kLarge, jumping_ticks, few_levels), start, "microseconds", "table", 5});
        c.push_back({"small between", make_samples(10, nanoseconds, few_levels), {}, "plain", "", {}});
        c.push_back({"times of 3", make_samples(kLarge, nanoseconds, doubles), {}, "float64", "float64", 3});
        // Traces 0, 2 and 6 all have these times, but only trace 6 has this origin too, so it is
        // the one referred to.
        c.push_back(
            {"times of 6", make_samples(kLarge, every_ms, many_levels), other_start, "microseconds", "table", 6});
        return c;
    }();
    Figure figure;
    for (const Case& c : cases) {
        Trace trace;
        trace.attributes["name"] = c.name;
        trace.data = {&c.samples, c.origin};
        figure.add_trace(std::move(trace));
    }

    // The text made on one thread is both checked for its forms and used as the yardstick for the
    // other thread counts.
    const std::string serial = figure_text(figure, 1);
    const ordered_json data = ordered_json::parse(serial);
    ASSERT_EQ(data.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const ordered_json& trace = data[i];
        if (std::string(c.time) == "plain") {
            EXPECT_FALSE(trace.contains("packed")) << c.name;
            EXPECT_EQ(trace.at("x").size(), c.samples.size()) << c.name;
            continue;
        }
        const ordered_json& packed = trace.at("packed");
        EXPECT_EQ(packed.at("time"), c.time) << c.name;
        EXPECT_EQ(packed.at("values"), c.values) << c.name;
        EXPECT_EQ(packed.contains("origin"), c.origin.has_value()) << c.name;
        // SIZE_MAX stands in for a missing key, so a trace without times_of fails here with its
        // name instead of throwing.
        if (c.times_of) {
            EXPECT_EQ(packed.value("times_of", SIZE_MAX), *c.times_of) << c.name;
        } else {
            EXPECT_FALSE(packed.contains("times_of")) << c.name;
        }
    }
    // Traces 2 and 10 draw on the same 257 levels, so their encoded tables must be equally long.
    EXPECT_EQ(data[2].at("packed").at("table").get<std::string>().size(),
              data[10].at("packed").at("table").get<std::string>().size())
        << "the same wide table, whichever thread makes it";

    for (const unsigned threads : {2u, 3u, 8u})
        EXPECT_EQ(figure_text(figure, threads), serial) << threads << " threads";
}

// One sample above the plain limit would be packed under packed_when_large. Here the caller's
// choice of form wins over the size, on one thread and on several.
TEST(FigurePacking, PlainFormPacksNothing) {
    const SampleList samples = make_samples(
        kLargestPlainTrace + 1, [](std::size_t i) { return static_cast<double>(i); }, [](std::size_t) { return 1.0; });
    Figure figure;
    figure.add_trace(Trace{ordered_json::object(), {&samples, std::nullopt}});
    for (const unsigned threads : {1u, 3u}) {
        std::string text;
        BufferedOutput out(append_to(text));
        append_figure_data(figure, out, SampleForm::plain, threads);
        out.flush();
        const ordered_json data = ordered_json::parse(text);
        EXPECT_FALSE(data[0].contains("packed"));
        EXPECT_EQ(data[0].at("x").size(), samples.size());
    }
}

}  // namespace
}  // namespace tolvane
