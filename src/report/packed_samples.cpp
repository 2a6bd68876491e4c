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
#include <span>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/worker_threads.hpp"
#include "report/blocks_in_order.hpp"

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

std::size_t base64_size(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// Writes the base64 text of `bytes` at `cursor`; returns its end.
char* write_base64(std::span<const unsigned char> bytes, char* cursor) {
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        *cursor++ = kBase64[group >> 18];
        *cursor++ = kBase64[(group >> 12) & 63];
        *cursor++ = kBase64[(group >> 6) & 63];
        *cursor++ = kBase64[group & 63];
    }
    if (i < bytes.size()) {  // the last one or two bytes
        const bool two = i + 1 < bytes.size();
        const std::uint32_t group = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
        *cursor++ = kBase64[group >> 18];
        *cursor++ = kBase64[(group >> 12) & 63];
        *cursor++ = two ? kBase64[(group >> 6) & 63] : '=';
        *cursor++ = '=';
    }
    return cursor;
}

// Appends `bytes` as a quoted base64 text.
void append_quoted_base64(std::span<const unsigned char> bytes, BufferedOutput& out) {
    constexpr std::size_t kGroups = 16 * 1024;  // 3 bytes in, 4 characters out
    out += '"';
    for (std::size_t i = 0; i < bytes.size(); i += 3 * kGroups)
        out.commit(write_base64(bytes.subspan(i, std::min(3 * kGroups, bytes.size() - i)), out.reserve(4 * kGroups)));
    out += '"';
}

using Cursor = SampleList::const_iterator;

// Where a block starts, and the tick its first time difference is taken from (the last
// tick of the block before).
struct BlockStart {
    Cursor first;
    std::int64_t previous_tick = 0;
};

// Fills blocks of samples and deflates them (zlib format), with buffers kept from block to block.
class BlockPacker {
public:
    BlockPacker(const Plan& plan, bool absolute, bool with_times)
        : plan_(plan),
          absolute_(absolute),
          with_times_(with_times),
          compressor_(libdeflate_alloc_compressor(kDeflateLevel)) {
        if (!compressor_) throw RuntimeError("Report: out of memory for deflating the packed samples");
    }

    std::span<const unsigned char> pack_table() {
        raw_.clear();
        append_doubles(raw_, plan_.table.size(), [&](std::size_t i) { return plan_.table[i]; });
        return deflate();
    }

    // The `count` samples from `start`: their times, then their values.
    std::span<const unsigned char> pack(const BlockStart& start, std::size_t count) {
        raw_.clear();
        if (with_times_) write_times(start, count);
        write_values(start.first, count);
        return deflate();
    }

private:
    void write_times(const BlockStart& start, std::size_t count) {
        Cursor at = start.first;
        if (!plan_.microsecond_ticks) {
            append_doubles(raw_, count, [&](std::size_t) { return (at++)->time; });
            return;
        }
        std::int64_t previous_tick = start.previous_tick;
        for (std::size_t i = 0; i < count; ++i, ++at) {
            std::int64_t tick = 0;
            tick_of(at->time, absolute_, tick);
            append_varint(raw_, tick - previous_tick);
            previous_tick = tick;
        }
    }

    void write_values(Cursor at, std::size_t count) {
        const std::size_t start = raw_.size();
        if (!plan_.table.empty()) {
            const bool wide_index = plan_.table.size() > 256;
            raw_.resize(start + (wide_index ? 2 : 1) * count);
            for (std::size_t i = 0; i < count; ++i, ++at) {
                const std::uint32_t index = plan_.index.position_of(at->value);
                raw_[start + i] = static_cast<unsigned char>(index);
                if (wide_index) raw_[start + count + i] = static_cast<unsigned char>(index >> 8);
            }
        } else if (plan_.width != 0) {
            raw_.resize(start + plan_.width * count);
            for (std::size_t i = 0; i < count; ++i, ++at) {
                std::int64_t k = 0;
                scaled_integer(at->value, plan_.scale, k);
                const auto stored = static_cast<std::uint64_t>(k - plan_.base);
                for (std::size_t plane = 0; plane < plan_.width; ++plane)
                    raw_[start + plane * count + i] = static_cast<unsigned char>(stored >> (8 * plane));
            }
        } else {
            append_doubles(raw_, count, [&](std::size_t) { return (at++)->value; });
        }
    }

    std::span<const unsigned char> deflate() {
        deflated_.resize(libdeflate_zlib_compress_bound(compressor_.get(), raw_.size()));
        const std::size_t size =
            libdeflate_zlib_compress(compressor_.get(), raw_.data(), raw_.size(), deflated_.data(), deflated_.size());
        if (size == 0) throw RuntimeError("Report: deflating the packed samples failed");
        return std::span(deflated_.data(), size);
    }

    const Plan& plan_;
    bool absolute_;
    bool with_times_;
    Compressor compressor_;
    std::vector<unsigned char> raw_;
    std::vector<unsigned char> deflated_;
};

// The start of every block, found in one walk over the samples.
std::vector<BlockStart> block_starts(const TraceData& data, const Plan& plan) {
    const std::size_t size = data.samples->size();
    std::vector<BlockStart> starts;
    starts.reserve((size + kPackedBlockSamples - 1) / kPackedBlockSamples);
    BlockStart start{data.samples->begin(), 0};
    for (std::size_t done = 0; done < size; done += kPackedBlockSamples) {
        starts.push_back(start);
        if (size - done <= kPackedBlockSamples) break;
        std::advance(start.first, kPackedBlockSamples - 1);
        if (plan.microsecond_ticks) tick_of(start.first->time, data.time_origin.has_value(), start.previous_tick);
        ++start.first;
    }
    return starts;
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
    append_packed_samples(data, times_of, out, worker_threads());
}

void append_packed_samples(const TraceData& data, std::optional<std::size_t> times_of, BufferedOutput& out,
                           unsigned threads) {
    const Plan plan = plan_for(data);
    const bool absolute = data.time_origin.has_value();
    BlockPacker packer(plan, absolute, !times_of);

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
        append_quoted_base64(packer.pack_table(), out);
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

    const std::vector<BlockStart> starts = block_starts(data, plan);
    const auto count_of = [&](std::size_t block) {
        return std::min(kPackedBlockSamples, data.samples->size() - block * kPackedBlockSamples);
    };
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, starts.size()));
    if (threads < 2) {
        for (std::size_t block = 0; block < starts.size(); ++block) {
            if (block != 0) out += ',';
            append_quoted_base64(packer.pack(starts[block], count_of(block)), out);
        }
    } else {
        // The first worker takes the caller's packer (the caller only writes); each further worker has its own.
        std::vector<BlockPacker> packers;
        packers.reserve(threads - 1);
        for (unsigned worker = 1; worker < threads; ++worker) packers.emplace_back(plan, absolute, !times_of);
        make_blocks_in_order(
            starts.size(), threads,
            [&](unsigned worker, std::size_t block, std::string& text) {
                BlockPacker& own = worker == 0 ? packer : packers[worker - 1];
                const std::span<const unsigned char> deflated = own.pack(starts[block], count_of(block));
                text.resize(base64_size(deflated.size()));
                write_base64(deflated, text.data());
            },
            [&](std::size_t block, std::string_view text) {
                if (block != 0) out += ',';
                out += '"';
                out += text;
                out += '"';
            });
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
