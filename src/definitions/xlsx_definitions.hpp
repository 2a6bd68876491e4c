#pragma once
#include <string>

#include "definitions/signal_definition.hpp"

namespace tolvane {

// Signals of an XLSX workbook: a column table or a protocol matrix.
SignalDefinitions parse_xlsx(const std::string& path);

}  // namespace tolvane
