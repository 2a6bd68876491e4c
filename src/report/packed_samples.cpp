#include "report/packed_samples.hpp"

#include <libdeflate.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/errors.hpp"

namespace tolvane {
namespace {

constexpr std::size_t kLargestTable = 65'536;
constexpr int kDeflateLevel = 6;
// The page reads ticks and their varint differences as doubles: ticks stay below 2^51, so a
// difference's zigzag code stays below 2^53, and origin + tick below 2^53.
constexpr double kLargestTick = 2'251'799'813'685'248.0;       // 2^51
constexpr double kLargestExactTick = 9'007'199'254'740'992.0;  // 2^53

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const noexcept { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

// How one trace is packed, found in one pass over its samples.
struct Plan {
    bool microsecond_ticks = true;
    std::int64_t origin = 0;  // microseconds since 1970, absolute times only
    std::vector<double> table;  // distinct values in order of appearance; empty: "float64"
    std::unordered_map<std::uint64_t, std::uint32_t> index;
};

std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

// The tick of a time: as the plain column writes it for absolute times; for times in
// seconds only when tick / 1e6 gives the very double back.
bool tick_of(double time, bool absolute, std::int64_t& tick) {
    const double scaled = std::round(time * 1e6);
    if (!(std::fabs(scaled) < kLargestTick)) return false;
    tick = static_cast<std::int64_t>(scaled);
    return absolute || static_cast<double>(tick) / 1e6 == time;
}

Plan plan_for(const TraceData& data) {
    Plan plan;
    const bool absolute = data.time_origin.has_value();
    if (absolute) plan.origin = to_epoch_microseconds(*data.time_origin);
    bool tabled = true;
    for (const std::span<const Sample> chunk : data.samples->chunks()) {
        for (const Sample& sample : chunk) {
            std::int64_t tick = 0;
            if (plan.microsecond_ticks && !tick_of(sample.time, absolute, tick)) plan.microsecond_ticks = false;
            if (!tabled) continue;
            const auto [found, added] = plan.index.try_emplace(bits_of(sample.value), plan.table.size());
            if (!added) continue;
            if (plan.table.size() == kLargestTable) {
                tabled = false;
                plan.table.clear();
                plan.index.clear();
                continue;
            }
            plan.table.push_back(sample.value);
        }
    }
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
    const std::size_t size = libdeflate_zlib_compress(compressor, raw.data(), raw.size(), deflated.data(), deflated.size());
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
        if (absolute && !(tick_of(sample.time, true, tick) && std::fabs(origin + static_cast<double>(tick)) < kLargestExactTick))
            return false;
    }
    return true;
}

void append_packed_samples(const TraceData& data, BufferedOutput& out) {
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
    if (!plan.table.empty()) {
        out += ",\"values\":\"table\",\"table\":";
        append_doubles(raw, plan.table.size(), [&](std::size_t i) { return plan.table[i]; });
        append_block(compressor.get(), raw, deflated, out);
    } else {
        out += ",\"values\":\"float64\"";
    }
    out += ",\"blocks\":[";

    const bool wide_index = plan.table.size() > 256;
    std::vector<Sample> block;
    block.reserve(kPackedBlockSamples);
    std::int64_t previous_tick = 0;
    bool first_block = true;
    const auto write_block = [&] {
        raw.clear();
        if (plan.microsecond_ticks) {
            for (const Sample& sample : block) {
                std::int64_t tick = 0;
                tick_of(sample.time, absolute, tick);
                append_varint(raw, tick - previous_tick);
                previous_tick = tick;
            }
        } else {
            append_doubles(raw, block.size(), [&](std::size_t i) { return block[i].time; });
        }
        if (plan.table.empty()) {
            append_doubles(raw, block.size(), [&](std::size_t i) { return block[i].value; });
        } else {
            for (const Sample& sample : block) {
                const std::uint32_t index = plan.index.at(bits_of(sample.value));
                raw.push_back(static_cast<unsigned char>(index));
                if (wide_index) raw.push_back(static_cast<unsigned char>(index >> 8));
            }
        }
        if (!first_block) out += ',';
        first_block = false;
        append_block(compressor.get(), raw, deflated, out);
        block.clear();
    };
    for (const std::span<const Sample> chunk : data.samples->chunks()) {
        for (const Sample& sample : chunk) {
            block.push_back(sample);
            if (block.size() == kPackedBlockSamples) write_block();
        }
    }
    if (!block.empty()) write_block();
    out += "]}";
}

}  // namespace tolvane
