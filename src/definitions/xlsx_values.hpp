#pragma once
// Reading spreadsheet cell values as the definition readers need them: text forms,
// integers and floating-point numbers with the leniency people type into spreadsheets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "definitions/workbook_cell.hpp"

namespace tolvane::xlsx {

// The text form trimmed; and trimmed and lower-cased.
std::string trimmed_text(const CellValue& value);
std::string normalized_text(const CellValue& value);

// Empty, or a text value that is exactly the empty text.
bool is_blank_cell(const CellValue& value);
// Empty, the empty text, zero or false.
bool is_falsy(const CellValue& value);

// A message-name cell's name, trimmed; when that leaves nothing (an empty cell, blanks
// only, zero or false), "CAN_" followed by the message-ID cell's text form.
std::string message_name_or_default(const CellValue& name, const CellValue& message_id);

// The value as an integer: numbers truncated toward zero, booleans as 0/1, texts that hold
// a decimal integer. None for anything else, or outside [minimum, maximum].
std::optional<std::int64_t> integer_value(const CellValue& value, std::int64_t minimum, std::int64_t maximum);

// The value as a floating-point number: numbers, booleans, texts in decimal notation.
std::optional<double> float_value(const CellValue& value);

}  // namespace tolvane::xlsx
