#pragma once
// The conversion job: converts the log on a worker and tells the window its outcome.
#include <stop_token>
#include <string>

#include "app/core/report_job.hpp"

namespace tolvane::app {

// Exactly one ConversionComplete or ConversionFailed, except when `stop` is requested:
// the converter then leaves without a result.
void run_conversion_job(const std::string& source_path, const std::string& output_path, const std::stop_token& stop,
                        const EventSink& post);

}  // namespace tolvane::app
