#pragma once
// The one place where the processors this process may run on are counted.

namespace tolvane::platform {

// Processors the process may use: its affinity where the system has one (taskset, container
// limits), else the hardware's thread count; at least 1.
unsigned available_processors();

}  // namespace tolvane::platform
