#pragma once
// The display labels of the signals in a report: short names where they are unique.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/sample_series.hpp"

namespace tolvane {

// Signal key -> label, in the order of the sample series.
using SignalLabels = std::vector<std::pair<std::string, std::string>>;

// The short label of one signal name: three fixed labels, otherwise the name
// without one leading "VDC_" or "VIU_".
std::string compact_signal_label(std::string_view signal_name);

// Every key of the series (with or without samples) -> its short label when no other
// key shares it, else the full key. Unescaped. Keys of one channel's signals
// ("CAN 2: Engine.Speed", distinct_signal_names) show "CAN 2 · " before the label when the
// series holds signals of more than one channel's file.
SignalLabels display_signal_labels(const SampleSeries& samples);

// The label of `key`; the key itself when it has none.
const std::string& label_of(const SignalLabels& labels, const std::string& key);

}  // namespace tolvane
