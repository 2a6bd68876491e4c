/*
 * Reads required numbers from cell values: integer and number pass the value to the converters
 * integer_value and float_value, and when these yield nothing, fail throws a ValueError naming the
 * row's place and the column.
 */
#include "definitions/xlsx_cell_reader.hpp"

#include "common/errors.hpp"
#include "definitions/xlsx_values.hpp"

namespace tolvane::xlsx {

void RowNumbers::fail(const CellValue& value, std::string_view column, std::string_view kind,
                      std::string_view kind_key) const {
    const std::string name(column);
    // Checked first because cell_text gives "" for an empty cell, which would leave the other
    // message without a value to show.
    if (value.is_empty())
        throw ValueError(context_ + name + " 不能为空", {"cell_empty", {{"place", place_}, {"column", name}}});
    const std::string text = cell_text(value);
    throw ValueError(context_ + name + " 不是有效的" + std::string(kind) + "：" + text,
                     {kind_key, {{"place", place_}, {"column", name}, {"value", text}}});
}

std::int64_t RowNumbers::integer(const CellValue& value, std::string_view column, std::int64_t minimum,
                                 std::int64_t maximum) const {
    // The bounds go to the converter, so whatever makes it yield nothing is reported with the same
    // message.
    if (const auto integer = integer_value(value, minimum, maximum)) return *integer;
    fail(value, column, "整数", "cell_not_integer");
}

double RowNumbers::number(const CellValue& value, std::string_view column) const {
    if (const auto number = float_value(value)) return *number;
    fail(value, column, "数值", "cell_not_number");
}

}  // namespace tolvane::xlsx
