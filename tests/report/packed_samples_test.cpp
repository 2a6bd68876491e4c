// The packed form of large traces, read back by a reader of the documented layout: every
// time and value comes back bit for bit, in the narrowest form that holds them exactly.
#include "report/packed_samples.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/dates.hpp"

namespace tolvane {
namespace {

// Undoes both layers of a packed string: base64 first, then zlib. Each character adds six bits,
// and a byte is taken as soon as eight are waiting. For "QU", 16 and 20 make 1044 with 12 bits;
// shifted right by the 4 left over, that gives 65. Older bits stay in group, but the cast to a
// byte drops them.
std::vector<unsigned char> inflate_base64(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned char> bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=') break;
        group = (group << 6) | static_cast<std::uint32_t>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>(group >> bits));
        }
    }
    // The stream does not tell its unpacked size, so 64 MiB are set aside and cut down afterwards
    // to the size the library reports. Anything larger would fail the check below.
    std::vector<unsigned char> raw(64 << 20);
    std::size_t size = 0;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    const auto result = libdeflate_zlib_decompress(inflater, bytes.data(), bytes.size(), raw.data(), raw.size(), &size);
    libdeflate_free_decompressor(inflater);
    EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
    raw.resize(size);
    return raw;
}

// Numbers are stored in byte planes: the lowest byte of all count numbers, then the next byte of
// all, and so on. With count 3 and width 2, number 1 has its low byte at offset + 1 and its high
// byte at offset + 4. The loop starts at the highest plane, and at() throws if the block is too
// short.
std::uint64_t unsigned_at(const std::vector<unsigned char>& bytes, std::size_t offset, std::size_t count,
                          std::size_t width, std::size_t i) {
    std::uint64_t value = 0;
    for (std::size_t plane = width; plane-- > 0;) value = (value << 8) | bytes.at(offset + plane * count + i);
    return value;
}

// Rebuilds the bit pattern rather than converting a number, so NaN and the sign of zero survive.
double double_at(const std::vector<unsigned char>& bytes, std::size_t offset, std::size_t count, std::size_t i) {
    return std::bit_cast<double>(unsigned_at(bytes, offset, count, 8, i));
}

// Times as the plain column holds them (seconds, or microseconds since 1970 with an origin)
// and values.
struct Unpacked {
    nlohmann::json descriptor;
    // Stays empty for a trace with an origin, and for one with times_of unless unpack is handed
    // the other trace's seconds.
    std::vector<double> seconds;
    std::vector<std::int64_t> microseconds;
    std::vector<double> values;
};

// Reads the descriptor, then the table if there is one, then the blocks in order. Within a block
// all times come before all values, so offset must stand just behind the times when the values are
// read.
Unpacked unpack(const std::string& text, const std::vector<double>* shared_seconds = nullptr) {
    Unpacked out;
    out.descriptor = nlohmann::json::parse(text);
    const auto& d = out.descriptor;
    const std::size_t count = d.at("count");
    std::vector<double> table;
    // The table is a compressed string of its own, shared by all blocks, holding its doubles in
    // eight byte planes.
    if (d.at("values") == "table") {
        const auto bytes = inflate_base64(d.at("table"));
        for (std::size_t i = 0; i < bytes.size() / 8; ++i) table.push_back(double_at(bytes, 0, bytes.size() / 8, i));
    }
    // Kept across blocks and never reset: the first difference in a block counts from the last
    // tick of the block before, so blocks can't be decoded out of order.
    std::int64_t tick = 0;
    for (std::size_t block = 0; block < d.at("blocks").size(); ++block) {
        const auto bytes = inflate_base64(d.at("blocks")[block]);
        // Only the last block may be short: kPackedBlockSamples + 3 samples give one full block
        // and one of three. The planes of that block are n bytes long, not a full block's length.
        const std::size_t n = std::min(kPackedBlockSamples, count - block * kPackedBlockSamples);
        std::size_t offset = 0;
        // Such a block has no time bytes at all, so offset stays 0 and the values start at once.
        if (d.contains("times_of")) {
            // the times of another trace
        } else if (d.at("time") == "microseconds") {
            for (std::size_t i = 0; i < n; ++i) {
                std::uint64_t code = 0;
                // Seven bits per byte, lowest first; a set top bit means another byte follows.
                // Bytes 0xD0 0x0F give 80 + 15 * 128 = 2000.
                for (int shift = 0;; shift += 7) {
                    const unsigned char byte = bytes.at(offset++);
                    code |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
                    if (!(byte & 0x80)) break;
                }
                // The lowest bit carries the sign, so small steps either way stay short: codes 0,
                // 1, 2, 3 mean 0, -1, 1, -2. The code 2000 is a step of 1000 ticks, one
                // millisecond.
                tick += static_cast<std::int64_t>(code >> 1) ^ -static_cast<std::int64_t>(code & 1);
                if (d.contains("origin"))
                    out.microseconds.push_back(d.at("origin").get<std::int64_t>() + tick);
                else
                    out.seconds.push_back(static_cast<double>(tick) / 1e6);
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) out.seconds.push_back(double_at(bytes, 0, n, i));
            offset = 8 * n;
        }
        // Doubles take eight bytes. A table index takes one byte up to 256 entries and two from
        // 257 on.
        std::size_t width = 8;
        if (d.at("values") == "table") width = table.size() > 256 ? 2 : 1;
        if (d.at("values") == "scaled") width = d.at("width");
        // Times and values must fill the block exactly, with no bytes missing or left over.
        EXPECT_EQ(bytes.size(), offset + width * n);
        for (std::size_t i = 0; i < n; ++i) {
            if (d.at("values") == "table") {
                out.values.push_back(table.at(unsigned_at(bytes, offset, n, width, i)));
            } else if (d.at("values") == "scaled") {
                // Offsets are unsigned and base is signed, which is how negative raw numbers fit:
                // with base -40,000 and scale 0.01, offset 5 gives -39,995 and the value -399.95.
                const auto k = d.at("base").get<std::int64_t>() +
                               static_cast<std::int64_t>(unsigned_at(bytes, offset, n, width, i));
                out.values.push_back(static_cast<double>(k) * d.at("scale").get<double>());
            } else {
                out.values.push_back(double_at(bytes, offset, n, i));
            }
        }
    }
    if (shared_seconds) out.seconds = *shared_seconds;
    return out;
}

// times_of is only a number for the descriptor here. Whoever unpacks such a text must supply the
// matching seconds.
std::string packed_text(const SampleList& samples, std::optional<DateTime> origin = std::nullopt,
                        std::optional<std::size_t> times_of = std::nullopt) {
    std::string text;
    BufferedOutput out(append_to(text));
    append_packed_samples(TraceData{&samples, origin}, times_of, out);
    out.flush();
    return text;
}

// Values are compared by bit pattern because NaN is unequal to itself and -0.0 equals 0.0, so ==
// would fail on the one and miss the other.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

void expect_same_values(const Unpacked& unpacked, const SampleList& samples, const std::string& name) {
    // The sizes must agree before the loop, which indexes the unpacked values without a bounds
    // check.
    ASSERT_EQ(unpacked.values.size(), samples.size()) << name;
    std::size_t i = 0;
    for (const Sample& sample : samples) {
        ASSERT_EQ(bits(unpacked.values[i]), bits(sample.value)) << name << " value " << i;
        ++i;
    }
}

SampleList make_samples(std::size_t count, double (*time)(std::size_t), double (*value)(std::size_t)) {
    SampleList samples;
    for (std::size_t i = 0; i < count; ++i) samples.push_back({time(i), value(i)});
    return samples;
}

// The limit itself still counts as plain and one sample more is packed. An origin makes no
// difference, but one NaN time keeps even a large trace plain.
TEST(PackedSamples, OnlyTracesAboveTenThousandSamplesWithFiniteTimesArePacked) {
    const auto every_ms = [](std::size_t i) { return static_cast<double>(i) * 0.001; };
    const auto level = [](std::size_t i) { return static_cast<double>(i % 7); };
    const SampleList at_limit = make_samples(kLargestPlainTrace, every_ms, level);
    const SampleList above = make_samples(kLargestPlainTrace + 1, every_ms, level);
    SampleList with_gap = above;
    with_gap.push_back({std::numeric_limits<double>::quiet_NaN(), 1.0});
    EXPECT_FALSE(is_packed({&at_limit, std::nullopt}));
    EXPECT_TRUE(is_packed({&above, std::nullopt}));
    EXPECT_TRUE(is_packed({&above, DateTime{2025, 3, 1, 14, 5, 9, 0}}));
    EXPECT_FALSE(is_packed({&with_gap, std::nullopt})) << "the plain column's null has no tick";
}

TEST(PackedSamples, ValuesComeBackBitForBitInTheNarrowestExactForm) {
    const auto every_ms = [](std::size_t i) { return static_cast<double>(i) * 0.001; };
    struct Case {
        const char* name;
        std::size_t count;
        double (*value)(std::size_t);
        const char* form;
        std::size_t table_size;  // for "table"
        double scale;            // for "scaled"
        std::size_t width;       // for "scaled"
    };
    // The scaled and float64 cases use 70,000 samples, all different, because 65,536 distinct
    // values would still go into a table. Widths follow from the spread of the raw numbers: 40,000
    // below zero to 29,999 above spans 69,999, too much for two bytes, while 69,999 * 7919 =
    // 554,322,081 needs four.
    const Case cases[] = {
        {"256 distinct: one-byte indexes", 20'000, [](std::size_t i) { return static_cast<double>(i % 256) - 40; },
         "table", 256, 0, 0},
        {"257 distinct: two-byte indexes", 20'000, [](std::size_t i) { return static_cast<double>(i % 257) * 0.1; },
         "table", 257, 0, 0},
        {"NaN, -0 and +0 keep their bits", 20'000,
         [](std::size_t i) { return i % 3 == 0   ? std::numeric_limits<double>::quiet_NaN()
                                    : i % 3 == 1 ? -0.0
                                                 : 0.0; },
         "table", 3, 0, 0},
        {"65,536 distinct still a table", 70'000, [](std::size_t i) { return static_cast<double>(i % 65'536) * 0.25; },
         "table", 65'536, 0, 0},
        {"raw x 0.001", 70'000, [](std::size_t i) { return static_cast<double>(i * 7919 % 4'000'000'000ULL) * 0.001; },
         "scaled", 0, 0.001, 4},
        {"negative raw x 0.01", 70'000, [](std::size_t i) { return (static_cast<double>(i) - 40'000.0) * 0.01; },
         "scaled", 0, 0.01, 3},
        {"whole numbers", 70'000, [](std::size_t i) { return static_cast<double>(i) * 3.0; }, "scaled", 0, 1, 3},
        {"raw x 0.3 + 0.7: doubles", 70'000, [](std::size_t i) { return static_cast<double>(i) * 0.3 + 0.7; },
         "float64", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const SampleList samples = make_samples(c.count, every_ms, c.value);
        const Unpacked unpacked = unpack(packed_text(samples));
        EXPECT_EQ(unpacked.descriptor.at("values"), c.form) << c.name;
        if (std::string(c.form) == "table") {
            // Each entry is a double of eight bytes, so 257 levels give 2056. The NaN and zero
            // case expects three entries, which means the table tells values apart by their bits.
            EXPECT_EQ(inflate_base64(unpacked.descriptor.at("table")).size(), 8 * c.table_size) << c.name;
        }
        if (std::string(c.form) == "scaled") {
            EXPECT_EQ(unpacked.descriptor.at("scale").get<double>(), c.scale) << c.name;
            EXPECT_EQ(unpacked.descriptor.at("width"), c.width) << c.name;
        }
        expect_same_values(unpacked, samples, c.name);
        // Division rounded up: a count that is no multiple of the block size adds one short block.
        EXPECT_EQ(unpacked.descriptor.at("blocks").size(), (c.count + kPackedBlockSamples - 1) / kPackedBlockSamples);
    }
}

// Relative times must come back as the same doubles, in whichever form holds them. With an origin
// the form is microseconds in every case, since those times are rounded to whole ticks.
TEST(PackedSamples, TimesComeBackAsThePlainColumnWritesThem) {
    const DateTime origin{2025, 3, 1, 14, 5, 9, 123'456};
    struct Case {
        const char* name;
        double (*time)(std::size_t);
        const char* relative_form;
    };
    const Case cases[] = {
        {"logger times of whole microseconds",
         [](std::size_t i) { return static_cast<double>(i * 1237 % 1'000'000'007ULL) / 1e6; }, "microseconds"},
        {"times that go back, and a gap of days",
         [](std::size_t i) {
             const double tick = i % 5 == 0 ? 9e10 + static_cast<double>(i) : static_cast<double>(i) * 10'000 - 3e6;
             return tick / 1e6;
         },
         "microseconds"},
        {"nanosecond times", [](std::size_t i) { return static_cast<double>(i) * 1.2345e-5 + 1e-9; }, "float64"},
    };
    for (const Case& c : cases) {
        // Three samples beyond a full block force a second one, so the tick carried over the
        // border is checked as well.
        const SampleList samples = make_samples(kPackedBlockSamples + 3, c.time, [](std::size_t) { return 1.0; });
        const Unpacked relative = unpack(packed_text(samples));
        EXPECT_EQ(relative.descriptor.at("time"), c.relative_form) << c.name;
        ASSERT_EQ(relative.seconds.size(), samples.size()) << c.name;
        const Unpacked absolute = unpack(packed_text(samples, origin));
        EXPECT_EQ(absolute.descriptor.at("time"), "microseconds") << c.name;
        ASSERT_EQ(absolute.microseconds.size(), samples.size()) << c.name;
        std::size_t i = 0;
        for (const Sample& sample : samples) {
            ASSERT_EQ(bits(relative.seconds[i]), bits(sample.time)) << c.name << " time " << i;
            // The origin is converted and the sample time rounded separately, then the two are
            // added. Sample 1 of the nanosecond case, at 12.346 microseconds, lands 12 ticks after
            // the origin.
            const auto expected =
                to_epoch_microseconds(origin) + static_cast<std::int64_t>(std::round(sample.time * 1e6));
            ASSERT_EQ(absolute.microseconds[i], expected) << c.name << " date-time " << i;
            ++i;
        }
    }
}

TEST(PackedSamples, ATraceWithAnEarlierTracesTimesStoresNone) {
    const auto time = [](std::size_t i) { return static_cast<double>(i) * 0.002 + 0.000137; };
    const SampleList first = make_samples(30'000, time, [](std::size_t i) { return static_cast<double>(i % 9); });
    const SampleList second =
        make_samples(30'000, time, [](std::size_t i) { return static_cast<double>(i % 4) * 0.5; });
    // Agrees with the first trace in all 30,000 times but has one sample more, so a comparison
    // that stopped at the shorter list would wrongly call them equal.
    SampleList shifted = make_samples(30'000, time, [](std::size_t i) { return static_cast<double>(i % 4) * 0.5; });
    shifted.push_back({100.0, 1.0});
    EXPECT_TRUE(same_times(first, second));
    EXPECT_FALSE(same_times(first, shifted));
    EXPECT_FALSE(same_times(first, make_samples(
                                       30'000, [](std::size_t i) { return static_cast<double>(i) * 0.002; },
                                       [](std::size_t) { return 0.0; })));

    // The first trace is unpacked before the second, whose text holds no times and needs these to
    // be read.
    const Unpacked own = unpack(packed_text(first));
    const std::string shared_text = packed_text(second, std::nullopt, 0);
    // Both texts hold the same values, so the saving of more than half comes from the times alone.
    EXPECT_LT(shared_text.size() * 2, packed_text(second).size());
    const Unpacked shared = unpack(shared_text, &own.seconds);
    EXPECT_EQ(shared.descriptor.at("times_of"), 0);
    expect_same_values(shared, second, "shared times");
}

}  // namespace
}  // namespace tolvane
