/*
 * Plans the packing of large traces in windows, each started when a trace beyond the previous
 * window is asked for. A window first plans its traces in parallel, then looks for earlier packed
 * traces with equal times, which needs the complete list of packed traces up to that point.
 */
#include "report/figure_packing.hpp"

#include <algorithm>

#include "report/tasks_on_threads.hpp"

namespace tolvane {

// At least one thread, because with none a window would hold no large trace and every trace would
// be written plain.
FigurePacking::FigurePacking(const std::vector<Trace>& traces, unsigned threads)
    : traces_(traces), threads_(std::max(threads, 1U)), packings_(traces.size()) {}

const TracePacking* FigurePacking::packing_of(std::size_t i) {
    if (i >= window_end_) plan_window(i);
    return packings_[i] ? &*packings_[i] : nullptr;
}

void FigurePacking::plan_window(std::size_t first) {
    // Ends the life of the pointers handed out for the previous window.
    for (const std::size_t done : window_) packings_[done].reset();
    window_.clear();
    window_end_ = first;
    // Small traces are passed over without counting: for large, small, small, large and two
    // threads the window covers all four.
    while (window_end_ < traces_.size() && window_.size() < threads_) {
        if (traces_[window_end_].data.samples->size() > kLargestPlainTrace) window_.push_back(window_end_);
        ++window_end_;
    }

    run_tasks_on_threads(window_.size(), threads_, [&](std::size_t task) {
        const TraceData& data = traces_[window_[task]].data;
        // Each task fills only its own element of a vector that is never resized, so no lock is
        // needed.
        if (is_packed(data)) packings_[window_[task]].emplace(TracePacking{plan_packed(data), std::nullopt});
    });

    // Signals of one message share their times: the first packed trace with them carries them.
    std::vector<std::size_t> packed_here;
    for (const std::size_t i : window_)
        if (packings_[i]) packed_here.push_back(i);
    const std::size_t packed_before = packed_.size();
    packed_.insert(packed_.end(), packed_here.begin(), packed_here.end());
    run_tasks_on_threads(packed_here.size(), threads_, [&](std::size_t task) {
        const std::size_t i = packed_here[task];
        const TraceData& data = traces_[i].data;
        // Searching from the front finds the first carrier, which therefore never refers to
        // another trace itself.
        for (std::size_t k = 0; k < packed_before + task; ++k) {
            const TraceData& earlier = traces_[packed_[k]].data;
            if (earlier.time_origin == data.time_origin && same_times(*earlier.samples, *data.samples)) {
                packings_[i]->times_of = packed_[k];
                return;
            }
        }
    });
}

}  // namespace tolvane
