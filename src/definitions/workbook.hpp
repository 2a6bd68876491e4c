#pragma once
// A read-only view of an .xlsx workbook: its worksheets in workbook order, the active
// one, and per worksheet row 1 and the rows below it, with cell values as last calculated.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "definitions/workbook_cell.hpp"

namespace tolvane::xlsx {

class WorkbookArchive;

struct Cell {
    std::uint32_t column = 0;  // 0 is column A
    CellValue value;
};

// One stored row; cells that the file leaves out read as empty.
class Row {
public:
    Row(std::uint32_t number, std::span<const Cell> cells) : number_(number), cells_(cells) {}

    std::uint32_t number() const { return number_; }  // 1 is the first row
    // One past the last stored cell's column: the row's length as a list.
    std::size_t size() const { return cells_.empty() ? 0 : cells_.back().column + std::size_t{1}; }
    // The value in `column`; empty between stored cells and past the end.
    const CellValue& operator[](std::size_t column) const;
    bool all_empty() const;
    // The row as a list of `size()` values.
    std::vector<CellValue> values() const;

private:
    std::uint32_t number_;
    std::span<const Cell> cells_;
};

class Worksheet {
public:
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;
    Worksheet(Worksheet&&) = default;
    Worksheet& operator=(Worksheet&&) = default;

    const std::string& name() const { return name_; }
    // The values of row 1; none when the sheet stores no row 1.
    std::optional<std::vector<CellValue>> header() const;
    // The stored rows from row 2 on, in ascending order (rows the file leaves out are empty).
    const std::vector<Row>& data_rows() const { return data_rows_; }

private:
    friend class Workbook;
    friend class SheetLoader;
    Worksheet() = default;

    std::string name_;
    std::shared_ptr<const std::vector<std::string>> shared_strings_;
    std::deque<std::string> texts_;  // inline and formula texts the cells refer to
    std::vector<Cell> cells_;
    std::optional<Row> header_;
    std::vector<Row> data_rows_;
};

class Workbook {
public:
    // Opens the workbook at `path` read-only. File-system failures raise IoError (or
    // FileNotFoundError); a file that is no readable workbook raises ValueError.
    explicit Workbook(const std::string& path);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const std::string& path() const;
    std::size_t sheet_count() const { return sheets_.size(); }
    const std::string& sheet_name(std::size_t index) const { return sheets_.at(index).name; }
    // Index of the active worksheet (the workbook view's active tab, else the first).
    std::size_t active_sheet() const { return active_; }
    // Reads worksheet `index`; the result stays valid after the workbook is closed.
    Worksheet sheet(std::size_t index) const;

private:
    struct SheetEntry {
        std::string name;
        std::string part;
    };
    std::unique_ptr<WorkbookArchive> archive_;
    std::vector<SheetEntry> sheets_;
    std::size_t active_ = 0;
    std::shared_ptr<const std::vector<std::string>> shared_strings_;
};

}  // namespace tolvane::xlsx
