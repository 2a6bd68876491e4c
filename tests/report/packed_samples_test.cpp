// The packed form of large traces as the writer chooses and writes it. The page's unpacker
// (chart_samples.js) is the one reader of the form: the goldens in
// tests/data/report/packed_goldens.json pin the writer's exact text for small fixed sample
// lists, one for each form it chooses, and the browser tests unpack those goldens and whole
// reports against their plain form. The rules here need no reader.
#include "report/packed_samples.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/dates.hpp"
#include "common/file_io.hpp"
#include "temp_dir.hpp"

namespace tolvane {
namespace {

// Runs the real writer into a string. A times_of index means that the trace takes its times from
// an earlier trace.
std::string packed_text(const SampleList& samples, std::optional<DateTime> origin = std::nullopt,
                        std::optional<std::size_t> times_of = std::nullopt) {
    std::string text;
    BufferedOutput out(append_to(text));
    append_packed_samples(TraceData{&samples, origin}, times_of, out);
    // Without the flush the end of the text could still be in the buffer when the string is
    // returned.
    out.flush();
    return text;
}

// Parsing also proves that the packed text is well-formed JSON, as parse throws otherwise.
nlohmann::json descriptor_of(const SampleList& samples, std::optional<DateTime> origin = std::nullopt,
                             std::optional<std::size_t> times_of = std::nullopt) {
    return nlohmann::json::parse(packed_text(samples, origin, times_of));
}

// The parameters are plain function pointers, so only lambdas that capture nothing can be passed.
SampleList make_samples(std::size_t count, double (*time)(std::size_t), double (*value)(std::size_t)) {
    SampleList samples;
    for (std::size_t i = 0; i < count; ++i) samples.push_back({time(i), value(i)});
    return samples;
}

// A number of the goldens' file: a JSON number, or "NaN" or "-0".
double golden_number(const nlohmann::json& value) {
    // JSON has no NaN, and a bare -0 would be parsed as the integer 0 and lose its sign, so the
    // file spells both as strings.
    if (value == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (value == "-0") return -0.0;
    return value.get<double>();
}

// A golden either lists its samples as pairs or describes a long regular list as a ramp, which
// keeps the file small.
SampleList golden_samples(const nlohmann::json& golden) {
    SampleList samples;
    if (golden.contains("samples")) {
        for (const auto& pair : golden.at("samples"))
            samples.push_back({golden_number(pair[0]), golden_number(pair[1])});
        return samples;
    }
    const auto& ramp = golden.at("ramp");
    const std::size_t count = ramp.at("count");
    const std::size_t distinct = ramp.at("distinct");
    const double microseconds_step = ramp.at("microseconds_step");
    const double first = ramp.at("first");
    const double step = ramp.at("step");
    // Times rise evenly while the values repeat after `distinct` samples. With a microseconds_step
    // of 1000, distinct 2, first 10 and step 0.5, sample 3 is at 0.003 s with the value (10 + 1) *
    // 0.5 = 5.5.
    for (std::size_t i = 0; i < count; ++i)
        samples.push_back(
            {static_cast<double>(i) * microseconds_step / 1e6, (first + static_cast<double>(i % distinct)) * step});
    return samples;
}

std::optional<DateTime> golden_origin(const nlohmann::json& golden) {
    if (!golden.contains("origin")) return std::nullopt;
    const auto& o = golden.at("origin");
    // The seven numbers stand in DateTime's own field order, from the year down to the
    // microsecond.
    return DateTime{o[0], o[1], o[2], o[3], o[4], o[5], o[6]};
}

TEST(PackedSamples, OnlyTracesAboveTenThousandSamplesWithFiniteTimesArePacked) {
    const auto every_ms = [](std::size_t i) { return static_cast<double>(i) * 0.001; };
    const auto level = [](std::size_t i) { return static_cast<double>(i % 7); };
    // The limit is inclusive: exactly kLargestPlainTrace samples stay plain, and one more is
    // packed.
    const SampleList at_limit = make_samples(kLargestPlainTrace, every_ms, level);
    const SampleList above = make_samples(kLargestPlainTrace + 1, every_ms, level);
    // A copy of the list that was long enough, with one NaN time added, so only that time can be
    // the cause of the refusal.
    SampleList with_gap = above;
    with_gap.push_back({std::numeric_limits<double>::quiet_NaN(), 1.0});
    EXPECT_FALSE(is_packed({&at_limit, std::nullopt}));
    EXPECT_TRUE(is_packed({&above, std::nullopt}));
    EXPECT_TRUE(is_packed({&above, DateTime{2025, 3, 1, 14, 5, 9, 0}}));
    EXPECT_FALSE(is_packed({&with_gap, std::nullopt})) << "the plain column's null has no tick";
}

// Each golden is written exactly as pinned, in the form it names; the date-time texts that the
// page compares its unpacked times with are the plain column's.
TEST(PackedSamples, EachGoldenIsWrittenExactly) {
    const nlohmann::json file = nlohmann::json::parse(read_file(test::data_path("report/packed_goldens.json")));
    // A lower bound keeps the test from passing on an emptied or shortened file, where the loop
    // would check little or nothing.
    ASSERT_GE(file.at("goldens").size(), 9u);
    for (const auto& golden : file.at("goldens")) {
        const std::string name = golden.at("name");
        const SampleList samples = golden_samples(golden);
        const std::optional<DateTime> origin = golden_origin(golden);
        const std::optional<std::size_t> times_of =
            golden.contains("times_of") ? std::optional<std::size_t>(golden.at("times_of")) : std::nullopt;
        const std::string text = packed_text(samples, origin, times_of);
        // The whole text is compared first; the checks on single fields after it make it easier to
        // see which part of the form has changed.
        EXPECT_EQ(text, golden.at("packed").get<std::string>()) << name;
        const nlohmann::json descriptor = nlohmann::json::parse(text);
        EXPECT_EQ(descriptor.at("count"), samples.size()) << name;
        EXPECT_EQ(descriptor.at("values"), golden.at("values")) << name;
        EXPECT_EQ(descriptor.at("time"), golden.at("time")) << name;
        if (times_of) {
            EXPECT_EQ(descriptor.at("times_of"), *times_of) << name;
        }
        if (origin) {
            std::vector<std::string> texts;
            TimeEntryWriter writer(origin);
            for (const Sample& sample : samples) {
                char entry[kMaxColumnEntry];
                const char* end = writer.write(sample.time, entry);
                // The entry begins and ends with a quote and `end` points just past the last one.
                // For a 21-character entry the text starts at index 1 and is 19 characters long.
                texts.emplace_back(entry + 1, static_cast<std::size_t>(end - entry - 2));  // without the quotes
            }
            EXPECT_EQ(nlohmann::json(texts), golden.at("x_texts")) << name;
        }
    }
}

// The cases walk through the choice of form: a table for up to 65,536 distinct values, then whole
// numbers times a scale, and full doubles when no scale gives the values back exactly.
TEST(PackedSamples, ValuesTakeTheNarrowestExactForm) {
    const auto every_ms = [](std::size_t i) { return static_cast<double>(i) * 0.001; };
    struct Case {
        const char* name;
        std::size_t count;
        double (*value)(std::size_t);
        const char* form;
        // Whole numbers take the scale 1 even when they share a larger factor: the multiples of 3
        // are stored as they are.
        double scale;       // for "scaled"
        // Bytes for each stored number. In the 0.001 case the largest raw value is 69,999 * 7919 =
        // 554,322,081, which is too large for three bytes and fits in four.
        std::size_t width;  // for "scaled"
        // The smallest raw value, which the stored numbers are counted from. In the 0.01 case the
        // raw values run from -40,000 to 29,999, so the distances reach 69,999, just too much for
        // two bytes, and the width is 3.
        std::int64_t base;  // for "scaled"
    };
    const Case cases[] = {
        {"256 distinct", 20'000, [](std::size_t i) { return static_cast<double>(i % 256) - 40; }, "table", 0, 0, 0},
        {"NaN, -0 and +0 are three values", 20'000,
         [](std::size_t i) { return i % 3 == 0   ? std::numeric_limits<double>::quiet_NaN()
                                    : i % 3 == 1 ? -0.0
                                                 : 0.0; },
         "table", 0, 0, 0},
        {"65,536 distinct still a table", 70'000, [](std::size_t i) { return static_cast<double>(i % 65'536) * 0.25; },
         "table", 0, 0, 0},
        {"raw x 0.001", 70'000, [](std::size_t i) { return static_cast<double>(i * 7919 % 4'000'000'000ULL) * 0.001; },
         "scaled", 0.001, 4, 0},
        {"negative raw x 0.01", 70'000, [](std::size_t i) { return (static_cast<double>(i) - 40'000.0) * 0.01; },
         "scaled", 0.01, 3, -40'000},
        {"whole numbers", 70'000, [](std::size_t i) { return static_cast<double>(i) * 3.0; }, "scaled", 1, 3, 0},
        {"raw x 0.3 + 0.7: doubles", 70'000, [](std::size_t i) { return static_cast<double>(i) * 0.3 + 0.7; },
         "float64", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const nlohmann::json descriptor = descriptor_of(make_samples(c.count, every_ms, c.value));
        EXPECT_EQ(descriptor.at("values"), c.form) << c.name;
        EXPECT_EQ(descriptor.contains("table"), std::string(c.form) == "table") << c.name;
        if (std::string(c.form) == "scaled") {
            // The scale is compared exactly, since a neighbouring double would unpack to slightly
            // different values.
            EXPECT_EQ(descriptor.at("scale").get<double>(), c.scale) << c.name;
            EXPECT_EQ(descriptor.at("width"), c.width) << c.name;
            EXPECT_EQ(descriptor.at("base"), c.base) << c.name;
        }
        // Division rounded up: a last block that is only partly filled still counts as one.
        EXPECT_EQ(descriptor.at("blocks").size(), (c.count + kPackedBlockSamples - 1) / kPackedBlockSamples) << c.name;
    }
}

TEST(PackedSamples, TimesAreTicksWhenEveryTimeHasOne) {
    const DateTime origin{2025, 3, 1, 14, 5, 9, 123'456};
    struct Case {
        const char* name;
        double (*time)(std::size_t);
        // The form expected without an origin. With an origin all the cases end up as
        // microseconds, so that needs no field of its own.
        const char* relative_form;
    };
    const Case cases[] = {
        {"logger times of whole microseconds",
         [](std::size_t i) { return static_cast<double>(i * 1237 % 1'000'000'007ULL) / 1e6; }, "microseconds"},
        {"times that go back, and a gap of days",
         [](std::size_t i) {
             // Every fifth sample jumps to about 90,000 s, more than a day ahead, and the others
             // start at -3 s. Sample 1 is tick -2,990,000 and sample 5 is tick 90,000,000,005, so
             // ticks can be negative, go backwards and differ by more than 32 bits hold.
             const double tick = i % 5 == 0 ? 9e10 + static_cast<double>(i) : static_cast<double>(i) * 10'000 - 3e6;
             return tick / 1e6;
         },
         "microseconds"},
        {"nanosecond times", [](std::size_t i) { return static_cast<double>(i) * 1.2345e-5 + 1e-9; }, "float64"},
    };
    for (const Case& c : cases) {
        // Three samples more than one block holds, so that the ticks also have to carry on into a
        // second block.
        const SampleList samples = make_samples(kPackedBlockSamples + 3, c.time, [](std::size_t) { return 1.0; });
        const nlohmann::json relative = descriptor_of(samples);
        // Relative times must come back exactly. The nanosecond case starts at 1e-9 s, a
        // thousandth of a tick, so it has to keep its doubles.
        EXPECT_EQ(relative.at("time"), c.relative_form) << c.name;
        EXPECT_FALSE(relative.contains("origin")) << c.name;
        // Date-times are rounded to the microsecond, as the plain column writes them.
        const nlohmann::json absolute = descriptor_of(samples, origin);
        EXPECT_EQ(absolute.at("time"), "microseconds") << c.name;
        // The origin is stored with its fraction of a second, here 123,456 microseconds.
        EXPECT_EQ(absolute.at("origin"), to_epoch_microseconds(origin)) << c.name;
        EXPECT_EQ(absolute.at("blocks").size(), 2u) << c.name;
    }
}

TEST(PackedSamples, ATraceWithAnEarlierTracesTimesStoresNone) {
    const auto time = [](std::size_t i) { return static_cast<double>(i) * 0.002 + 0.000137; };
    const SampleList first = make_samples(30'000, time, [](std::size_t i) { return static_cast<double>(i % 9); });
    const SampleList second =
        make_samples(30'000, time, [](std::size_t i) { return static_cast<double>(i % 4) * 0.5; });
    // Its first 30,000 times match those of the first trace and only the extra sample differs, so
    // the comparison has to take the length into account.
    SampleList shifted = make_samples(30'000, time, [](std::size_t i) { return static_cast<double>(i % 4) * 0.5; });
    shifted.push_back({100.0, 1.0});
    EXPECT_TRUE(same_times(first, second));
    EXPECT_FALSE(same_times(first, shifted));
    // The length is the same here, but the constant 0.000137 s is missing from the times.
    EXPECT_FALSE(same_times(first, make_samples(
                                       30'000, [](std::size_t i) { return static_cast<double>(i) * 0.002; },
                                       [](std::size_t) { return 0.0; })));

    const std::string shared_text = packed_text(second, std::nullopt, 0);
    // Leaving out the times must make the text less than half as long. The values take few bytes,
    // as they repeat only four numbers, so the times make up most of the full form.
    EXPECT_LT(shared_text.size() * 2, packed_text(second).size());
    const nlohmann::json shared = nlohmann::json::parse(shared_text);
    // The index 0 names the first trace as the owner of the times, while the count is still the
    // trace's own.
    EXPECT_EQ(shared.at("times_of"), 0);
    EXPECT_EQ(shared.at("count"), 30'000);
}

}  // namespace
}  // namespace tolvane
