#pragma once
// How a large trace is packed (packed_samples.hpp): which traces are packed, the form of
// their times and values, found in passes over the samples that read them in place.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "report/figure.hpp"

namespace tolvane {

// Traces of more samples than this are packed (the chart draws traces of up to this many
// samples whole, see chart_reduction.js).
inline constexpr std::size_t kLargestPlainTrace = 10'000;
inline constexpr std::size_t kLargestTable = 65'536;

// A trace that is written packed: more than kLargestPlainTrace samples, every time finite.
bool is_packed(const TraceData& data);

// The two lists have the same times, bit for bit, in the same order.
bool same_times(const SampleList& a, const SampleList& b);

namespace detail {

inline std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

// The tick of a time: as the plain column writes it for absolute times; for times in
// seconds only when tick / 1e6 gives the very double back.
bool tick_of(double time, bool absolute, std::int64_t& tick);

// The integer k with k × factor giving exactly `value` (bit for bit), if there is one.
bool scaled_integer(double value, double factor, std::int64_t& k);

// The table positions of distinct doubles (by their bits), in an open addressed table of at
// least twice as many slots: one probe or two per sample, no allocation per value.
class ValueIndex {
public:
    // Room for `capacity` values (at most kLargestTable).
    explicit ValueIndex(std::size_t capacity = kLargestTable);

    // The position of `value`, added as `next` when new; kEmpty when new and `next` is kLargestTable.
    std::uint32_t find_or_add(double value, std::uint32_t next) {
        const std::uint64_t key = bits_of(value);
        for (std::size_t slot = first_slot(key);; slot = (slot + 1) & mask_) {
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
        while (keys_[slot] != key || positions_[slot] == kEmpty) slot = (slot + 1) & mask_;
        return positions_[slot];
    }

    static constexpr std::uint32_t kEmpty = 0xFFFF'FFFF;

private:
    std::size_t first_slot(std::uint64_t key) const { return (key * 0x9E3779B97F4A7C15ULL) >> (64 - slot_bits_); }

    int slot_bits_;
    std::size_t mask_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> positions_;
};

}  // namespace detail

// How one packed trace is stored.
struct PackedPlan {
    bool microsecond_ticks = true;
    std::int64_t origin = 0;      // microseconds since 1970, absolute times only
    std::vector<double> table;    // distinct values in order of appearance, for "table"
    detail::ValueIndex index{0};  // the positions in `table`
    double scale = 0.0;           // for "scaled": value = (base + stored) × scale
    std::int64_t base = 0;
    std::size_t width = 0;  // bytes of a stored integer
};

// The plan of a trace that is_packed: ticks when every time has one, values in the first
// form that holds them exactly (a table of up to kLargestTable distinct values, integers
// times one factor, or doubles). Its index is no larger than its table needs, so plans of
// many traces can be kept at once.
PackedPlan plan_packed(const TraceData& data);

}  // namespace tolvane
