#pragma once
// Which of a figure's traces are packed and how, planned a window of large traces at a time
// on worker threads (one trace a task) while the figure is written in trace order: the plans
// of one window are kept at once, never those of every trace.
#include <cstddef>
#include <optional>
#include <vector>

#include "report/figure.hpp"
#include "report/packed_plan.hpp"

namespace tolvane {

struct TracePacking {
    PackedPlan plan;
    // An earlier packed trace with the same origin and the very same times (same_times).
    std::optional<std::size_t> times_of;
};

class FigurePacking {
public:
    // Plans on up to `threads` threads (1: the calling thread alone).
    FigurePacking(const std::vector<Trace>& traces, unsigned threads);

    // The packing of trace `i`, or nullptr when it is written in plain columns. Asked for
    // each trace in order; the answer lasts until the next trace is asked for.
    const TracePacking* packing_of(std::size_t i);

private:
    void plan_window(std::size_t first);

    const std::vector<Trace>& traces_;
    unsigned threads_;
    std::vector<std::optional<TracePacking>> packings_;  // by trace, of the window being written
    std::vector<std::size_t> window_;                    // its large traces
    std::size_t window_end_ = 0;
    std::vector<std::size_t> packed_;  // the packed traces so far, in order
};

}  // namespace tolvane
