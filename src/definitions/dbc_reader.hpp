#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "definitions/signal_definition.hpp"

namespace tolvane {

// A message line: identifier, name, payload length, transmitter. Matched at the start of a line.
inline constexpr std::string_view kDbcMessagePattern = R"(^BO_\s+(\d+)\s+(\S+)\s*:\s*(\d+)\s+(\S+))";

// A signal line: name, multiplexer token, start bit, length, byte order, sign, factor, offset.
inline constexpr std::string_view kDbcSignalPattern =
    R"(^\s*SG_\s+(\S+)(?:\s+(M|m\d+))?\s*:\s*(\d+)\|(\d+)@(0|1)([+-])\s*\(([^,]+),([^\)]+)\))";

// A value type line: message identifier, signal, type (0 integer, 1 IEEE float, 2 IEEE double).
inline constexpr std::string_view kDbcValueTypePattern = R"(^\s*SIG_VALTYPE_\s+(\d+)\s+(\S+)\s*:\s*(\d+)\s*;)";

// The largest DBC file read; larger ones fail before a byte is read. Real ones stay far below.
inline constexpr std::uint64_t kMaxDbcFileSize = 256ull << 20;

// Every signal of a DBC file in file order; never empty.
SignalDefinitions parse_dbc(const std::string& path);

}  // namespace tolvane
