#pragma once
#include <string>

#include "definitions/signal_definition.hpp"

namespace tolvane {

// Reads a definition file chosen by its last extension (".dbc" or ".xlsx"), as the command line does.
SignalDefinitions load_definitions(const std::string& path);

namespace app {
// The desktop window's entry: the same dispatch with the window's own refusal text.
SignalDefinitions load_definitions(const std::string& path);
}  // namespace app

}  // namespace tolvane
