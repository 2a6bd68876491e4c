#include "report/packed_samples.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "common/errors.hpp"

namespace tolvane {
namespace {

constexpr std::size_t kLargestTable = 65'536;
constexpr int kDeflateLevel = 1;
// The page reads ticks and their varint differences as doubles: ticks stay below 2^51, so a
// difference's zigzag code stays below 2^53, and origin + tick below 2^53.
constexpr double kLargestTick = 2'251'799'813'685'248.0;       // 2^51
constexpr double kLargestExactTick = 9'007'199'254'740'992.0;  // 2^53

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const noexcept { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

// Factors of scaled values, largest first: a trace whose every value is an integer times one
// of them (as a decoder's raw × factor gives) stores the integers.
constexpr double kScaleFactors[] = {1,       0.5,    0.25,     0.2,     0.125,   0.1,     0.0625,  0.05,  0.03125,
                                    0.025,   0.02,   0.015625, 0.01,    0.005,   0.0025,  0.002,   0.001, 0.0005,
                                    0.00025, 0.0002, 0.0001,   0.00005, 0.00002, 0.00001, 0.000001};

std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

// The table positions of up to kLargestTable distinct doubles (by their bits), in an open
// addressed table of twice as many slots: one probe or two per sample, no allocation per value.
class ValueIndex {
public:
    ValueIndex() : keys_(kSlots), positions_(kSlots, kEmpty) {}

    // The position of `value`, added as `next` when new; kEmpty when new and the table is full.
    std::uint32_t find_or_add(double value, std::uint32_t next) {
        const std::uint64_t key = bits_of(value);
        for (std::size_t slot = first_slot(key);; slot = (slot + 1) & (kSlots - 1)) {
            if (positions_[slot] == kEmpty) {
                if (next >= kLargestTable) return kEmpty;
                keys_[slot] = key;
                positions_[slot] = next;
                return next;
            }
            if (keys_[slot] == key) return positions_[slot];
        }
    }

    // The position of a value added before.
    std::uint32_t position_of(double value) const {
        const std::uint64_t key = bits_of(value);
        std::size_t slot = first_slot(key);
        while (keys_[slot] != key || positions_[slot] == kEmpty) slot = (slot + 1) & (kSlots - 1);
        return positions_[slot];
    }

    static constexpr std::uint32_t kEmpty = 0xFFFF'FFFF;

private:
    static std::size_t first_slot(std::uint64_t key) { return (key * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits); }

    static constexpr int kSlotBits = 17;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    static_assert(kSlots >= 2 * kLargestTable);
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> positions_;
};

// How one trace is packed, found in passes over its samples.
struct Plan {
    bool microsecond_ticks = true;
    std::int64_t origin = 0;    // microseconds since 1970, absolute times only
    std::vector<double> table;  // distinct values in order of appearance, for "table"
    ValueIndex index;
    double scale = 0.0;  // for "scaled": value = (base + stored) × scale
    std::int64_t base = 0;
    std::size_t width = 0;  // bytes of a stored integer
};

// The tick of a time: as the plain column writes it for absolute times; for times in
// seconds only when tick / 1e6 gives the very double back.
bool tick_of(double time, bool absolute, std::int64_t& tick) {
    const double scaled = std::round(time * 1e6);
    if (!(std::fabs(scaled) < kLargestTick)) return false;
    tick = static_cast<std::int64_t>(scaled);
    return absolute || static_cast<double>(tick) / 1e6 == time;
}

// The integer k with k × factor giving exactly `value` (bit for bit), if there is one.
bool scaled_integer(double value, double factor, std::int64_t& k) {
    const double whole = std::round(value / factor);
    if (!(std::fabs(whole) < kLargestTick)) return false;
    k = static_cast<std::int64_t>(whole);
    return bits_of(whole * factor) == bits_of(value);
}

// Values in the first form that holds them exactly: a table of up to 65,536 distinct values,
// integers times one factor, or doubles.
void plan_values(const SampleList& samples, Plan& plan) {
    for (const Sample& sample : samples) {
        const auto size = static_cast<std::uint32_t>(plan.table.size());
        const std::uint32_t position = plan.index.find_or_add(sample.value, size);
        if (position == ValueIndex::kEmpty) {
            plan.table.clear();
            break;
        }
        if (position == size) plan.table.push_back(sample.value);
    }
    if (!plan.table.empty()) return;

    // The largest factor that holds every value: a factor is tried on the samples until one
    // fails it, and the next factor starts again from the first sample; most fail at once.
    for (const double factor : kScaleFactors) {
        std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
        std::int64_t highest = std::numeric_limits<std::int64_t>::min();
        bool holds = true;
        for (const Sample& sample : samples) {
            std::int64_t k = 0;
            if (!scaled_integer(sample.value, factor, k)) {
                holds = false;
                break;
            }
            lowest = std::min(lowest, k);
            highest = std::max(highest, k);
        }
        if (!holds) continue;
        plan.scale = factor;
        plan.base = lowest;
        const auto span = static_cast<std::uint64_t>(highest - lowest);
        plan.width = 1;
        while (plan.width < 7 && (span >> (8 * plan.width)) != 0) ++plan.width;
        return;
    }
}

Plan plan_for(const TraceData& data) {
    Plan plan;
    const bool absolute = data.time_origin.has_value();
    if (absolute) plan.origin = to_epoch_microseconds(*data.time_origin);
    for (const Sample& sample : *data.samples) {
        std::int64_t tick = 0;
        if (!tick_of(sample.time, absolute, tick)) {
            plan.microsecond_ticks = false;
            break;
        }
    }
    plan_values(*data.samples, plan);
    return plan;
}

void append_varint(std::vector<unsigned char>& out, std::int64_t value) {
    auto zigzag = (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
    while (zigzag >= 0x80) {
        out.push_back(static_cast<unsigned char>(zigzag | 0x80));
        zigzag >>= 7;
    }
    out.push_back(static_cast<unsigned char>(zigzag));
}

// Appends the doubles produced by `value(i)` for i < count, by byte planes.
template <typename Value>
void append_doubles(std::vector<unsigned char>& out, std::size_t count, Value value) {
    const std::size_t start = out.size();
    out.resize(start + 8 * count);
    unsigned char* planes = out.data() + start;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t bits = bits_of(value(i));
        for (std::size_t plane = 0; plane < 8; ++plane)
            planes[plane * count + i] = static_cast<unsigned char>(bits >> (8 * plane));
    }
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void append_base64(std::span<const unsigned char> bytes, BufferedOutput& out) {
    constexpr std::size_t kGroups = 16 * 1024;  // 3 bytes in, 4 characters out
    std::size_t i = 0;
    while (i < bytes.size()) {
        char* cursor = out.reserve(4 * kGroups);
        const std::size_t end = std::min(bytes.size(), i + 3 * kGroups);
        for (; i + 3 <= end; i += 3) {
            const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
            *cursor++ = kBase64[group >> 18];
            *cursor++ = kBase64[(group >> 12) & 63];
            *cursor++ = kBase64[(group >> 6) & 63];
            *cursor++ = kBase64[group & 63];
        }
        if (i < end) {  // the last one or two bytes
            const std::uint32_t group = (bytes[i] << 16) | (i + 1 < end ? bytes[i + 1] << 8 : 0);
            *cursor++ = kBase64[group >> 18];
            *cursor++ = kBase64[(group >> 12) & 63];
            *cursor++ = i + 1 < end ? kBase64[(group >> 6) & 63] : '=';
            *cursor++ = '=';
            i = end;
        }
        out.commit(cursor);
    }
}

// Deflates `raw` (zlib format) and appends it as a quoted base64 text.
void append_block(libdeflate_compressor* compressor, const std::vector<unsigned char>& raw,
                  std::vector<unsigned char>& deflated, BufferedOutput& out) {
    deflated.resize(libdeflate_zlib_compress_bound(compressor, raw.size()));
    const std::size_t size =
        libdeflate_zlib_compress(compressor, raw.data(), raw.size(), deflated.data(), deflated.size());
    if (size == 0) throw RuntimeError("Report: deflating the packed samples failed");
    out += '"';
    append_base64(std::span(deflated.data(), size), out);
    out += '"';
}

}  // namespace

bool is_packed(const TraceData& data) {
    if (data.samples->size() <= kLargestPlainTrace) return false;
    const bool absolute = data.time_origin.has_value();
    const double origin = absolute ? static_cast<double>(to_epoch_microseconds(*data.time_origin)) : 0.0;
    for (const Sample& sample : *data.samples) {
        if (!std::isfinite(sample.time)) return false;  // the plain column's null has no tick
        std::int64_t tick = 0;
        if (absolute &&
            !(tick_of(sample.time, true, tick) && std::fabs(origin + static_cast<double>(tick)) < kLargestExactTick))
            return false;
    }
    return true;
}

void append_packed_samples(const TraceData& data, std::optional<std::size_t> times_of, BufferedOutput& out) {
    const Plan plan = plan_for(data);
    const bool absolute = data.time_origin.has_value();
    const Compressor compressor(libdeflate_alloc_compressor(kDeflateLevel));
    if (!compressor) throw RuntimeError("Report: out of memory for deflating the packed samples");
    std::vector<unsigned char> raw;
    std::vector<unsigned char> deflated;

    out += "{\"count\":";
    out += std::to_string(data.samples->size());
    if (absolute) {
        out += ",\"origin\":";
        out += std::to_string(plan.origin);
    }
    out += plan.microsecond_ticks ? ",\"time\":\"microseconds\"" : ",\"time\":\"float64\"";
    if (times_of) {
        out += ",\"times_of\":";
        out += std::to_string(*times_of);
    }
    if (!plan.table.empty()) {
        out += ",\"values\":\"table\",\"table\":";
        append_doubles(raw, plan.table.size(), [&](std::size_t i) { return plan.table[i]; });
        append_block(compressor.get(), raw, deflated, out);
    } else if (plan.width != 0) {
        out += ",\"values\":\"scaled\",\"scale\":";
        out += script_safe_json(plan.scale);
        out += ",\"base\":";
        out += std::to_string(plan.base);
        out += ",\"width\":";
        out += std::to_string(plan.width);
    } else {
        out += ",\"values\":\"float64\"";
    }
    out += ",\"blocks\":[";

    const bool wide_index = plan.table.size() > 256;
    std::int64_t previous_tick = 0;
    // The samples of a block are read twice, times then values, from its first sample on.
    using Cursor = SampleList::const_iterator;
    const auto write_times = [&](Cursor at, std::size_t count) {
        if (times_of) return;  // the times of an earlier trace
        if (!plan.microsecond_ticks) {
            append_doubles(raw, count, [&](std::size_t) { return (at++)->time; });
            return;
        }
        for (std::size_t i = 0; i < count; ++i, ++at) {
            std::int64_t tick = 0;
            tick_of(at->time, absolute, tick);
            append_varint(raw, tick - previous_tick);
            previous_tick = tick;
        }
    };
    const auto write_values = [&](Cursor at, std::size_t count) {
        const std::size_t start = raw.size();
        if (!plan.table.empty()) {
            raw.resize(start + (wide_index ? 2 : 1) * count);
            for (std::size_t i = 0; i < count; ++i, ++at) {
                const std::uint32_t index = plan.index.position_of(at->value);
                raw[start + i] = static_cast<unsigned char>(index);
                if (wide_index) raw[start + count + i] = static_cast<unsigned char>(index >> 8);
            }
        } else if (plan.width != 0) {
            raw.resize(start + plan.width * count);
            for (std::size_t i = 0; i < count; ++i, ++at) {
                std::int64_t k = 0;
                scaled_integer(at->value, plan.scale, k);
                const auto stored = static_cast<std::uint64_t>(k - plan.base);
                for (std::size_t plane = 0; plane < plan.width; ++plane)
                    raw[start + plane * count + i] = static_cast<unsigned char>(stored >> (8 * plane));
            }
        } else {
            append_doubles(raw, count, [&](std::size_t) { return (at++)->value; });
        }
    };
    Cursor block = data.samples->begin();
    for (std::size_t done = 0; done < data.samples->size();) {
        const std::size_t count = std::min(kPackedBlockSamples, data.samples->size() - done);
        raw.clear();
        write_times(block, count);
        write_values(block, count);
        if (done != 0) out += ',';
        append_block(compressor.get(), raw, deflated, out);
        std::advance(block, count);
        done += count;
    }
    out += "]}";
}

bool same_times(const SampleList& a, const SampleList& b) {
    if (a.size() != b.size()) return false;
    auto other = b.begin();
    for (const Sample& sample : a) {
        if (bits_of(sample.time) != bits_of(other->time)) return false;
        ++other;
    }
    return true;
}

}  // namespace tolvane
