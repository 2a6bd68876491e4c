#include "definitions/xlsx_cell_reader.hpp"

#include "common/errors.hpp"
#include "definitions/xlsx_values.hpp"

namespace tolvane::xlsx {

void RowNumbers::fail(const CellValue& value, std::string_view column, std::string_view kind) const {
    if (value.is_empty()) throw ValueError(context_ + std::string(column) + " 不能为空");
    throw ValueError(context_ + std::string(column) + " 不是有效的" + std::string(kind) + "：" + cell_text(value));
}

std::int64_t RowNumbers::integer(const CellValue& value, std::string_view column, std::int64_t minimum,
                                 std::int64_t maximum) const {
    if (const auto integer = integer_value(value, minimum, maximum)) return *integer;
    fail(value, column, "整数");
}

double RowNumbers::number(const CellValue& value, std::string_view column) const {
    if (const auto number = float_value(value)) return *number;
    fail(value, column, "数值");
}

}  // namespace tolvane::xlsx
