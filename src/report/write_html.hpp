#pragma once
#include <optional>
#include <string>

#include "common/dates.hpp"
#include "decoding/sample_series.hpp"

namespace tolvane {

// Writes the self-contained interactive HTML report, replacing `path`.
void write_html(const std::string& path, const SampleSeries& samples, const std::string& title,
                const std::optional<DateTime>& start_time, const std::string& language = "zh-CN");

}  // namespace tolvane
