#pragma once
// With a recording start time every frame time becomes a date-time on the time axis.
#include "common/dates.hpp"
#include "report/report_figure.hpp"

namespace tolvane {

// Raises a ValueError naming the first frame time of `populated` that, added to `start`,
// leaves the years 1 to 9999 that a date-time holds, so that no time is ever plotted at a
// false date. Times that are no number stay gaps and pass.
void check_absolute_times(const PlottedSeries& populated, const DateTime& start);

}  // namespace tolvane
