#pragma once
#include <string>

#include "definitions/signal_definition.hpp"

namespace tolvane {

// Every signal of a DBC file in file order; never empty.
SignalDefinitions parse_dbc(const std::string& path);

}  // namespace tolvane
