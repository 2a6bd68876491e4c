#pragma once
// Signal definitions from XLSX workbooks: a protocol matrix (found by a "msg id" heading
// on any worksheet) or a simple column table on the active worksheet.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/signal_definition.hpp"
#include "definitions/workbook.hpp"
#include "definitions/workbook_cell.hpp"

namespace tolvane {

using xlsx::CellValue;

// One column-table row: column name (trimmed, lower-cased heading) -> cell value.
using XlsxRow = std::map<std::string, CellValue, std::less<>>;

// Signals of an XLSX workbook: a column table or a protocol matrix; never empty.
SignalDefinitions parse_xlsx(const std::string& path);

// Signals of a protocol-matrix worksheet in row order; possibly empty.
SignalDefinitions parse_protocol_xlsx(const xlsx::Worksheet& sheet);

// Signals of a column-table worksheet in row order; possibly empty.
SignalDefinitions parse_column_table_xlsx(const xlsx::Worksheet& sheet);

// A message identifier from a cell: a whole float, or an integer literal with an optional
// 0x/0o/0b prefix, reduced to 29 bits.
std::uint32_t parse_numeric_id(const CellValue& value);

// The cell of a required column; raises when the column is missing or its cell is blank.
const CellValue& require_column(const XlsxRow& row, std::string_view name, std::size_t row_number);

// True for "是", "1", "y", "yes", "true" and "signed" (trimmed, any case).
bool parse_bool(const CellValue& value);

// Index of the first non-empty heading that starts with `prefix` (headings trimmed and
// lower-cased); the first raises "协议矩阵缺少 {prefix} 列", the second gives none.
std::size_t protocol_column_index(const std::vector<CellValue>& headers, std::string_view prefix);
std::optional<std::size_t> protocol_optional_column_index(const std::vector<CellValue>& headers,
                                                          std::string_view prefix);

// DBC start bit (most significant bit) of a Motorola signal whose least significant bit is
// at `start_bit` in DBC bit numbering.
int motorola_lsb_to_dbc_start_bit(int start_bit, int length);

}  // namespace tolvane
