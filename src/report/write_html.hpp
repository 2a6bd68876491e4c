#pragma once
#include <optional>
#include <string>

#include "common/dates.hpp"
#include "decoding/sample_series.hpp"
#include "report/figure.hpp"
#include "report/value_labels.hpp"

namespace tolvane {

// Writes the self-contained interactive HTML report, replacing `path`. Signals with value
// labels (value_labels_of the selected definitions) show their value texts. Large traces are
// packed (packed_samples.hpp); SampleForm::plain writes every trace in plain columns, the
// form the packed one is checked against.
void write_html(const std::string& path, const SampleSeries& samples, const std::string& title,
                const std::optional<DateTime>& start_time, const std::string& language = "zh-CN",
                const ValueLabels& value_labels = {}, SampleForm sample_form = SampleForm::packed_when_large);

}  // namespace tolvane
