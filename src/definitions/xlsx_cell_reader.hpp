#pragma once
// Numbers that a definition row must hold, with messages naming the row and column.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/errors.hpp"
#include "definitions/workbook_cell.hpp"

namespace tolvane::xlsx {

// Bit positions and lengths stay well inside `int` so that conversions cannot overflow.
inline constexpr std::int64_t kMinBitNumber = INT_MIN / 2;
inline constexpr std::int64_t kMaxBitNumber = INT_MAX / 2;

class RowNumbers {
public:
    // `context` opens every message, e.g. "XLSX 第 7 行 " or "协议矩阵第 7 行 "; `place`
    // is the same row as a catalogue phrase.
    RowNumbers(std::string context, KeyedText place) : context_(std::move(context)), place_(std::move(place)) {}

    std::int64_t integer(const CellValue& value, std::string_view column, std::int64_t minimum = INT64_MIN,
                         std::int64_t maximum = INT64_MAX) const;
    int bit_number(const CellValue& value, std::string_view column) const {
        return static_cast<int>(integer(value, column, kMinBitNumber, kMaxBitNumber));
    }
    double number(const CellValue& value, std::string_view column) const;

private:
    [[noreturn]] void fail(const CellValue& value, std::string_view column, std::string_view kind,
                           std::string_view kind_key) const;
    std::string context_;
    KeyedText place_;
};

}  // namespace tolvane::xlsx
