#pragma once
// The conversion job: converts the log, or the parts of one recording into one output log, on
// a worker (the job runner's) and returns the output and its frame count.
#include <string>
#include <vector>

#include "app/core/job_runner.hpp"
#include "app/core/window_events.hpp"

namespace tolvane::app {

// Throws on a failure; leaves through WorkerStopped, without an output, once a stop is
// requested.
ConversionOutput run_conversion_job(const std::vector<std::string>& source_paths, const std::string& output_path,
                                    const JobContext& context);

}  // namespace tolvane::app
