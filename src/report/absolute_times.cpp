/*
 * Goes through the series sample by sample and throws at the first finite time that cannot be
 * added to the start.
 */
#include "report/absolute_times.hpp"

#include <cmath>

namespace tolvane {

void check_absolute_times(const PlottedSeries& populated, const DateTime& start) {
    for (const SampleSeries::Entry* entry : populated)
        for (const Sample& sample : entry->second)
            if (std::isfinite(sample.time) && !is_representable_after(start, sample.time))
                throw_absolute_time_range(sample.time, start);
}

}  // namespace tolvane
