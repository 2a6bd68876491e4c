/*
 * Writes one trace as a JSON descriptor whose samples are deflated, base64-encoded blocks. The
 * plan fixes the form of times and values; block_starts then walks the samples so that a block
 * knows its first sample and the tick before it and can be packed without the others. BlockPacker
 * turns a block into raw bytes and deflates them, and append_packed_samples writes the table and
 * blocks in item order, directly or through worker threads. A span returned by a packer points
 * into that packer's buffer, so it must be encoded before the packer is used again.
 */
#include "report/packed_samples.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "report/blocks_in_order.hpp"

namespace tolvane {
namespace {

// The fastest libdeflate level that still compresses; higher levels trade time for size.
constexpr int kDeflateLevel = 1;

using detail::bits_of;
using detail::scaled_integer;
using detail::tick_of;

// Lets unique_ptr release the C handle, also when a constructor or a later step throws.
struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const noexcept { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

// Zigzag moves the sign to the lowest bit, so small differences of either sign stay short: -3
// becomes 5 and takes one byte. 150 becomes 300 and is written as 0xAC 0x02, the low seven bits
// first.
void append_varint(std::vector<unsigned char>& out, std::int64_t value) {
    auto zigzag = (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
    while (zigzag >= 0x80) {
        // The cast keeps the low seven bits with the top bit set, which tells the reader that
        // another byte follows.
        out.push_back(static_cast<unsigned char>(zigzag | 0x80));
        zigzag >>= 7;
    }
    out.push_back(static_cast<unsigned char>(zigzag));
}

// Appends the doubles produced by `value(i)` for i < count, by byte planes.
template <typename Value>
void append_doubles(std::vector<unsigned char>& out, std::size_t count, Value value) {
    // Earlier content of `out` stays in front. The pointer is taken after the resize, which may
    // move the buffer. `value` is called once per index in rising order, which callers that
    // advance an iterator in it rely on. With count 3, sample 1 has its lowest byte at offset 1
    // and its highest at 7 * 3 + 1 = 22.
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

// The exact length with padding, as each started group of three bytes gives four characters: 4
// bytes give 8, and 0 bytes give 0.
std::size_t base64_size(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// Writes the base64 text of `bytes` at `cursor`; returns its end.
char* write_base64(std::span<const unsigned char> bytes, char* cursor) {
    // The caller provides base64_size(bytes.size()) characters at `cursor`; nothing here checks
    // the room, and no terminator is written.
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        *cursor++ = kBase64[group >> 18];
        *cursor++ = kBase64[(group >> 12) & 63];
        *cursor++ = kBase64[(group >> 6) & 63];
        *cursor++ = kBase64[group & 63];
    }
    // One byte left gives two characters and "==", two bytes give three characters and "=".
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
    // A piece is 49,152 bytes and becomes 65,536 characters. Its size must stay a multiple of 3,
    // or padding would appear in the middle of the text.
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
    // Stays 0 for the first block, so its first difference is the tick itself.
    std::int64_t previous_tick = 0;
};

// Fills blocks of samples and deflates them (zlib format), with buffers kept from block to block.
class BlockPacker {
public:
    // The plan is kept by reference and must outlive the packer. `with_times` is false for a trace
    // that shares the times of an earlier one.
    BlockPacker(const PackedPlan& plan, bool absolute, bool with_times)
        : plan_(plan),
          absolute_(absolute),
          with_times_(with_times),
          compressor_(libdeflate_alloc_compressor(kDeflateLevel)) {
        if (!compressor_) throw RuntimeError("Report: out of memory for deflating the packed samples");
    }

    // Uses the same buffers as pack(), so the result is valid only until the next call of either.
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
        // The lambda ignores its index and advances the iterator instead, so the samples are read
        // in sequence without indexing the list.
        if (!plan_.microsecond_ticks) {
            append_doubles(raw_, count, [&](std::size_t) { return (at++)->time; });
            return;
        }
        std::int64_t previous_tick = start.previous_tick;
        for (std::size_t i = 0; i < count; ++i, ++at) {
            std::int64_t tick = 0;
            // The result is not tested because microsecond_ticks is set only when every time has a
            // tick. After a previous tick of 1000, the ticks 1500 and 1400 are stored as 500 and
            // -100.
            tick_of(at->time, absolute_, tick);
            append_varint(raw_, tick - previous_tick);
            previous_tick = tick;
        }
    }

    void write_values(Cursor at, std::size_t count) {
        // The values follow the times already in the buffer, so every offset below counts from
        // here.
        const std::size_t start = raw_.size();
        if (!plan_.table.empty()) {
            // 256 distinct values have the positions 0 to 255, which still fit one byte; the 257th
            // needs the second plane.
            const bool wide_index = plan_.table.size() > 256;
            raw_.resize(start + (wide_index ? 2 : 1) * count);
            for (std::size_t i = 0; i < count; ++i, ++at) {
                // position_of searches until it finds the value, so it must be in the index; the
                // plan built the index from these same samples.
                const std::uint32_t index = plan_.index.position_of(at->value);
                raw_[start + i] = static_cast<unsigned char>(index);
                if (wide_index) raw_[start + count + i] = static_cast<unsigned char>(index >> 8);
            }
        } else if (plan_.width != 0) {
            raw_.resize(start + plan_.width * count);
            for (std::size_t i = 0; i < count; ++i, ++at) {
                std::int64_t k = 0;
                scaled_integer(at->value, plan_.scale, k);
                // Subtracting the base leaves an unsigned number that fits `width` bytes. With
                // base 100 and k 356 it is 256, stored at width 2 as 0x00 in the first plane and
                // 0x01 in the second.
                const auto stored = static_cast<std::uint64_t>(k - plan_.base);
                for (std::size_t plane = 0; plane < plan_.width; ++plane)
                    raw_[start + plane * count + i] = static_cast<unsigned char>(stored >> (8 * plane));
            }
        } else {
            append_doubles(raw_, count, [&](std::size_t) { return (at++)->value; });
        }
    }

    std::span<const unsigned char> deflate() {
        // With an output buffer of the bound's size the compressor has room for any input, so a
        // result of 0 is an error and not a buffer to enlarge.
        deflated_.resize(libdeflate_zlib_compress_bound(compressor_.get(), raw_.size()));
        const std::size_t size =
            libdeflate_zlib_compress(compressor_.get(), raw_.data(), raw_.size(), deflated_.data(), deflated_.size());
        if (size == 0) throw RuntimeError("Report: deflating the packed samples failed");
        return std::span(deflated_.data(), size);
    }

    const PackedPlan& plan_;
    bool absolute_;
    bool with_times_;
    // A libdeflate compressor must not be used by two threads at once, which is why workers do not
    // share a packer.
    Compressor compressor_;
    std::vector<unsigned char> raw_;
    std::vector<unsigned char> deflated_;
};

// The start of every block, found in one walk over the samples.
std::vector<BlockStart> block_starts(const TraceData& data, const PackedPlan& plan) {
    const std::size_t size = data.samples->size();
    std::vector<BlockStart> starts;
    // The number of blocks, rounded up: 40,000 samples give 3.
    starts.reserve((size + kPackedBlockSamples - 1) / kPackedBlockSamples);
    BlockStart start{data.samples->begin(), 0};
    for (std::size_t done = 0; done < size; done += kPackedBlockSamples) {
        starts.push_back(start);
        // Stops at the last block, full or partial, before the iterator could be moved past the
        // end.
        if (size - done <= kPackedBlockSamples) break;
        // Halts on the last sample of this block to read its tick, then steps to the first sample
        // of the next one. This is what lets blocks be packed in any order with the same bytes.
        std::advance(start.first, kPackedBlockSamples - 1);
        if (plan.microsecond_ticks) tick_of(start.first->time, data.time_origin.has_value(), start.previous_tick);
        ++start.first;
    }
    return starts;
}

}  // namespace

void append_packed_samples(const TraceData& data, std::optional<std::size_t> times_of, BufferedOutput& out,
                           unsigned threads) {
    append_packed_samples(data, plan_packed(data), times_of, out, threads);
}

// `plan` must have been made from this same `data`: its index, scale and tick form are applied to
// the samples without further tests.
void append_packed_samples(const TraceData& data, const PackedPlan& plan, std::optional<std::size_t> times_of,
                           BufferedOutput& out, unsigned threads) {
    const bool absolute = data.time_origin.has_value();
    const bool with_table = !plan.table.empty();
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
    if (with_table) {
        out += ",\"values\":\"table\",\"table\":";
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

    // The items: the table when there is one, then the blocks.
    const std::vector<BlockStart> starts = block_starts(data, plan);
    // With a table, item 0 is the table and block b is item b + 1; otherwise item and block
    // numbers agree.
    const std::size_t first_block = with_table ? 1 : 0;
    const std::size_t items = first_block + starts.size();
    const auto pack_item = [&](BlockPacker& own, std::size_t item) {
        if (item < first_block) return own.pack_table();
        const std::size_t block = item - first_block;
        // The last block takes what remains: of 40,000 samples, 40,000 - 2 * 16,384 = 7,232.
        return own.pack(starts[block],
                        std::min(kPackedBlockSamples, data.samples->size() - block * kPackedBlockSamples));
    };
    // Must be called in item order. The table gets no separator because the header already ends in
    // its key; the first block opens the array and later ones follow a comma.
    const auto write_item = [&](std::size_t item, const auto& write_text) {
        if (item == first_block) {
            out += ",\"blocks\":[";
        } else if (item > first_block) {
            out += ',';
        }
        write_text();
    };
    // No more workers than items. With no items this gives 0 and the loop below does nothing.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, items));
    if (threads < 2) {
        for (std::size_t item = 0; item < items; ++item)
            write_item(item, [&] { append_quoted_base64(pack_item(packer, item), out); });
    } else {
        // The first worker takes the caller's packer (the caller only writes); each further worker has its own.
        std::vector<BlockPacker> packers;
        packers.reserve(threads - 1);
        for (unsigned worker = 1; worker < threads; ++worker) packers.emplace_back(plan, absolute, !times_of);
        make_blocks_in_order(
            items, threads,
            [&](unsigned worker, std::size_t item, std::string& text) {
                // The span is encoded into `text` before this worker packs again and overwrites
                // the buffer. Plan, samples and starts are only read, so workers can share them.
                const std::span<const unsigned char> deflated =
                    pack_item(worker == 0 ? packer : packers[worker - 1], item);
                text.resize(base64_size(deflated.size()));
                write_base64(deflated, text.data());
            },
            [&](std::size_t item, std::string_view text) {
                write_item(item, [&] {
                    out += '"';
                    out += text;
                    out += '"';
                });
            });
    }
    // Without blocks write_item never reached the item that opens the array, so it is opened here
    // to keep the JSON well formed.
    if (starts.empty()) out += ",\"blocks\":[";
    out += "]}";
}

}  // namespace tolvane
