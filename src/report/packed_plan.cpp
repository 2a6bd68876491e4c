#include "report/packed_plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace tolvane {
namespace detail {
namespace {

// The page reads ticks and their varint differences as doubles: ticks stay below 2^51, so a
// difference's zigzag code stays below 2^53, and origin + tick below 2^53.
constexpr double kLargestTick = 2'251'799'813'685'248.0;       // 2^51
constexpr double kLargestExactTick = 9'007'199'254'740'992.0;  // 2^53

// Factors of scaled values, largest first: a trace whose every value is an integer times one
// of them (as a decoder's raw × factor gives) stores the integers.
constexpr double kScaleFactors[] = {1,       0.5,    0.25,     0.2,     0.125,   0.1,     0.0625,  0.05,  0.03125,
                                    0.025,   0.02,   0.015625, 0.01,    0.005,   0.0025,  0.002,   0.001, 0.0005,
                                    0.00025, 0.0002, 0.0001,   0.00005, 0.00002, 0.00001, 0.000001};

// Whether `visit(sample)` holds for every sample, stopping at the first that fails it. The
// samples are read chunk by chunk, which is quicker than through the list's iterator.
template <typename Visit>
bool every_sample(const SampleList& samples, Visit visit) {
    for (const std::span<const Sample> chunk : samples.chunks())
        for (const Sample& sample : chunk)
            if (!visit(sample)) return false;
    return true;
}

int slot_bits_for(std::size_t capacity) {
    int bits = 1;
    while ((std::size_t{1} << bits) < 2 * capacity) ++bits;
    return bits;
}

void plan_values(const SampleList& samples, PackedPlan& plan) {
    ValueIndex index;
    const bool fits = every_sample(samples, [&](const Sample& sample) {
        const auto size = static_cast<std::uint32_t>(plan.table.size());
        const std::uint32_t position = index.find_or_add(sample.value, size);
        if (position == ValueIndex::kEmpty) return false;
        if (position == size) plan.table.push_back(sample.value);
        return true;
    });
    if (fits) {
        plan.index = ValueIndex(plan.table.size());
        for (std::uint32_t i = 0; i < plan.table.size(); ++i) plan.index.find_or_add(plan.table[i], i);
        return;
    }
    plan.table.clear();
    plan.table.shrink_to_fit();

    // The largest factor that holds every value: a factor is tried on the samples until one
    // fails it, and the next factor starts again from the first sample; most fail at once.
    for (const double factor : kScaleFactors) {
        std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
        std::int64_t highest = std::numeric_limits<std::int64_t>::min();
        const bool holds = every_sample(samples, [&](const Sample& sample) {
            std::int64_t k = 0;
            if (!scaled_integer(sample.value, factor, k)) return false;
            lowest = std::min(lowest, k);
            highest = std::max(highest, k);
            return true;
        });
        if (!holds) continue;
        plan.scale = factor;
        plan.base = lowest;
        const auto span = static_cast<std::uint64_t>(highest - lowest);
        plan.width = 1;
        while (plan.width < 7 && (span >> (8 * plan.width)) != 0) ++plan.width;
        return;
    }
}

}  // namespace

bool tick_of(double time, bool absolute, std::int64_t& tick) {
    const double scaled = std::round(time * 1e6);
    if (!(std::fabs(scaled) < kLargestTick)) return false;
    tick = static_cast<std::int64_t>(scaled);
    return absolute || static_cast<double>(tick) / 1e6 == time;
}

bool scaled_integer(double value, double factor, std::int64_t& k) {
    const double whole = std::round(value / factor);
    if (!(std::fabs(whole) < kLargestTick)) return false;
    k = static_cast<std::int64_t>(whole);
    return bits_of(whole * factor) == bits_of(value);
}

ValueIndex::ValueIndex(std::size_t capacity)
    : slot_bits_(slot_bits_for(std::min(capacity, kLargestTable))),
      mask_((std::size_t{1} << slot_bits_) - 1),
      keys_(mask_ + 1),
      positions_(mask_ + 1, kEmpty) {}

}  // namespace detail

bool is_packed(const TraceData& data) {
    if (data.samples->size() <= kLargestPlainTrace) return false;
    const bool absolute = data.time_origin.has_value();
    const double origin = absolute ? static_cast<double>(to_epoch_microseconds(*data.time_origin)) : 0.0;
    return detail::every_sample(*data.samples, [&](const Sample& sample) {
        if (!std::isfinite(sample.time)) return false;  // the plain column's null has no tick
        std::int64_t tick = 0;
        return !absolute || (detail::tick_of(sample.time, true, tick) &&
                             std::fabs(origin + static_cast<double>(tick)) < detail::kLargestExactTick);
    });
}

bool same_times(const SampleList& a, const SampleList& b) {
    if (a.size() != b.size()) return false;
    auto other = b.begin();
    return detail::every_sample(
        a, [&](const Sample& sample) { return detail::bits_of(sample.time) == detail::bits_of((other++)->time); });
}

PackedPlan plan_packed(const TraceData& data) {
    PackedPlan plan;
    const bool absolute = data.time_origin.has_value();
    if (absolute) plan.origin = to_epoch_microseconds(*data.time_origin);
    plan.microsecond_ticks = detail::every_sample(*data.samples, [&](const Sample& sample) {
        std::int64_t tick = 0;
        return detail::tick_of(sample.time, absolute, tick);
    });
    detail::plan_values(*data.samples, plan);
    return plan;
}

}  // namespace tolvane
