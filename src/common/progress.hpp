#pragma once
#include <functional>

namespace tolvane {

// Receives read progress as a fraction from 0.0 to 1.0, on the reading thread.
using ProgressCallback = std::function<void(double)>;

}  // namespace tolvane
