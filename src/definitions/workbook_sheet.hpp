#pragma once
// Reads the cells of one worksheet part into a Worksheet.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "common/errors.hpp"
#include "definitions/workbook.hpp"

namespace tolvane::xlsx {

class WorkbookArchive;

// Largest row number and column count of a worksheet (row 1048576, column XFD).
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;

class SheetLoader {
public:
    SheetLoader(const WorkbookArchive& archive, std::string name,
                std::shared_ptr<const std::vector<std::string>> shared_strings);
    Worksheet load(const std::string& part);

private:
    struct RowRange {
        std::uint32_t number;
        std::size_t begin;
        std::size_t end;
    };

    void read_row(pugi::xml_node row, std::uint32_t number);
    CellValue read_value(pugi::xml_node cell, std::string_view type, const std::string& reference);
    CellValue read_number(std::string_view text, const std::string& reference) const;
    void sort_cells(RowRange& range);
    [[noreturn]] void fail(const std::string& detail, KeyedText detail_meaning) const;

    const WorkbookArchive& archive_;
    Worksheet sheet_;
    std::vector<RowRange> ranges_;
};

// "A1"-style reference of a zero-based column and a row number.
std::string cell_reference(std::uint32_t column, std::uint32_t row);

}  // namespace tolvane::xlsx
