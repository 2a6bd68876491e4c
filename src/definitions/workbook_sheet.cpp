/*
 * Turns one worksheet part into a Worksheet in two passes. First load walks the row elements, and
 * read_row appends their cells to the flat list sheet_.cells_, noting in ranges_ which slice
 * belongs to which row number. Then the ranges are sorted and cut into spans for the header and
 * the data rows. Slices are kept as indexes until then because the list may move in memory while
 * it grows. load moves sheet_ out at the end, so a loader serves a single call.
 */
#include "definitions/workbook_sheet.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "common/white_space.hpp"
#include "definitions/workbook_archive.hpp"
#include "definitions/workbook_xml.hpp"

namespace tolvane::xlsx {
namespace {

// Succeeds when the number takes up the whole text and fits the type: "12a", "" and surrounding
// blanks fail. value may be changed even on failure, as "12a" stores 12 before the end check.
template <typename Number>
bool parse_whole(std::string_view text, Number& value) {
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Splits "AB12" into a zero-based column and a row number; false when malformed or out of range.
bool parse_reference(std::string_view reference, std::uint32_t& column, std::uint32_t& row) {
    // Letters are digits of a base-26 number running from A = 1 to Z = 26. "AB12" gives 1, then 1
    // * 26 + 2 = 28, so column 27 and row 12.
    std::size_t letters = 0;
    std::uint32_t number = 0;
    // Four letters are enough to reject: "AAAA" is already 18279, beyond the 16384 of "XFD", and
    // stopping there keeps number from overflowing on long input.
    while (letters < reference.size() && letters < 4) {
        const char c = reference[letters];
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper < 'A' || upper > 'Z') break;
        number = number * 26 + static_cast<std::uint32_t>(upper - 'A' + 1);
        ++letters;
    }
    if (letters == 0 || number > kMaxColumns) return false;
    std::uint32_t row_number = 0;
    if (!parse_whole(reference.substr(letters), row_number) || row_number == 0 || row_number > kMaxRows) return false;
    // The outputs are written once everything has been checked, so a caller's values survive a
    // failure.
    column = number - 1;
    row = row_number;
    return true;
}

}  // namespace

// Inverse of the letter part of parse_reference. There is no zero digit, hence the n - 1 in each
// step: column 27 gives n = 28, which yields 'B', then n = 1, which yields 'A'.
std::string cell_reference(std::uint32_t column, std::uint32_t row) {
    std::string letters;
    for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters + std::to_string(row);
}

SheetLoader::SheetLoader(const WorkbookArchive& archive, std::string name,
                         std::shared_ptr<const std::vector<std::string>> shared_strings)
    : archive_(archive) {
    sheet_.name_ = std::move(name);
    sheet_.shared_strings_ = std::move(shared_strings);
}

void SheetLoader::fail(const std::string& detail, KeyedText detail_meaning) const {
    archive_.fail("工作表 " + sheet_.name_ + " " + detail,
                  {"sheet_problem", {{"sheet", sheet_.name_}, {"problem", std::move(detail_meaning)}}});
}

Worksheet SheetLoader::load(const std::string& part) {
    {
        XmlPart xml;
        load_xml(archive_, part, xml);
        const pugi::xml_node root = child(xml.document, "worksheet");
        if (!root) archive_.fail("部件 " + part + " 不是工作表", {"part_not_sheet", {{"part", part}}});
        std::uint32_t previous = 0;
        // A missing sheetData gives a null node with no children, and so a sheet without rows.
        for (pugi::xml_node row : child(root, "sheetData").children()) {
            if (row.type() != pugi::node_element || local_name(row.name()) != "row") continue;
            // A row without a number follows the one before it: after r="5" comes 6. The first
            // such row is 1.
            std::uint32_t number = previous + 1;
            if (const pugi::xml_attribute r = attribute(row, "r")) {
                if (!parse_whole(trim_ascii_space(r.value()), number) || number == 0 || number > kMaxRows) {
                    fail("的行号 " + std::string(r.value()) + " 超出范围",
                         {"sheet_row_number_range", {{"row", r.value()}}});
                }
            } else if (number > kMaxRows) {
                fail("的行数超出范围", {"sheet_row_count_range"});
            }
            read_row(row, number);
            previous = number;
        }
    }

    // Rows may be stored in any order. The sort is stable, so rows sharing a number keep their
    // order in the part.
    std::stable_sort(ranges_.begin(), ranges_.end(),
                     [](const RowRange& a, const RowRange& b) { return a.number < b.number; });
    const std::span<const Cell> cells(sheet_.cells_);
    // Spans are taken only now that no more cells are added or erased, either of which could
    // invalidate them.
    for (const RowRange& range : ranges_) {
        Row row(range.number, cells.subspan(range.begin, range.end - range.begin));
        if (range.number == 1) {
            // The first row numbered 1 becomes the header and a repeat of it is dropped; repeats
            // of other numbers stay as separate data rows.
            if (!sheet_.header_) sheet_.header_ = row;
        } else {
            sheet_.data_rows_.push_back(row);
        }
    }
    return std::move(sheet_);
}

// Appends the row's cells to the shared list and records the slice they occupy. The range is
// stored after sort_cells, which may shorten it.
void SheetLoader::read_row(pugi::xml_node row, std::uint32_t number) {
    RowRange range{number, sheet_.cells_.size(), 0};
    // Starting at -1 puts a first cell without a reference in column 0; after "C5" such a cell
    // lands in column 3.
    std::int64_t previous = -1;
    for (pugi::xml_node cell : row.children()) {
        if (cell.type() != pugi::node_element || local_name(cell.name()) != "c") continue;
        std::uint32_t column = static_cast<std::uint32_t>(previous + 1);
        std::string reference;
        if (const pugi::xml_attribute r = attribute(cell, "r")) {
            reference = r.value();
            // The row part of the reference must be well formed, but the cell is filed under the
            // number of its row element.
            std::uint32_t ignored_row = 0;
            if (!parse_reference(trim_ascii_space(reference), column, ignored_row))
                fail("的单元格引用 " + reference + " 超出范围", {"sheet_cell_reference_range", {{"cell", reference}}});
        } else {
            if (column >= kMaxColumns)
                fail("第 " + std::to_string(number) + " 行的单元格超出范围",
                     {"sheet_row_cells_range", {{"row", number}}});
            // Builds the missing reference so that errors from read_value can still name the cell.
            reference = cell_reference(column, number);
        }
        sheet_.cells_.push_back({column, read_value(cell, attribute(cell, "t").value(), reference)});
        previous = column;
    }
    range.end = sheet_.cells_.size();
    sort_cells(range);
    ranges_.push_back(range);
}

// Writers store cells in column order; anything else is put in order, the later of two
// cells in one column winning.
void SheetLoader::sort_cells(RowRange& range) {
    auto& cells = sheet_.cells_;
    const auto first = cells.begin() + static_cast<std::ptrdiff_t>(range.begin);
    const auto last = cells.begin() + static_cast<std::ptrdiff_t>(range.end);
    const auto by_column = [](const Cell& a, const Cell& b) { return a.column < b.column; };
    // The >= finds equal neighbours as well as falling ones, so the early return needs strictly
    // rising columns.
    if (std::adjacent_find(first, last, [](const Cell& a, const Cell& b) { return a.column >= b.column; }) == last) {
        return;
    }
    std::stable_sort(first, last, by_column);
    auto out = first;
    for (auto it = first; it != last; ++it) {
        // The stable sort leaves equal columns in stored order, so skipping a cell whose successor
        // has the same column keeps the last one. Columns 2, 0, 2 sort to 0, 2, 2 and leave two
        // cells.
        if (it + 1 != last && (it + 1)->column == it->column) continue;
        *out++ = *it;
    }
    range.end = static_cast<std::size_t>(out - cells.begin());
    cells.erase(out, last);
}

// Interprets a cell by its type attribute; a type not named here, or none, is read as a number.
// CellValue holds just a view, so text taken from the XML is stored in sheet_.texts_, while shared
// strings are referred to where they are.
CellValue SheetLoader::read_value(pugi::xml_node cell, std::string_view type, const std::string& reference) {
    const pugi::xml_node v = child(cell, "v");
    const std::string_view stored = v.text().get();
    // Handled before the test for v because inline text sits in the "is" element, and such a cell
    // has no need of a v.
    if (type == "inlineStr") {
        const pugi::xml_node item = child(cell, "is");
        if (!item) return {};
        return CellValue::text(sheet_.texts_.emplace_back(string_item_text(item)));
    }
    if (!v) return {};
    if (type == "s") {
        std::size_t index = 0;
        const auto& strings = *sheet_.shared_strings_;
        if (!parse_whole(trim_ascii_space(stored), index) || index >= strings.size()) {
            fail("单元格 " + reference + " 的共享字符串索引 " + std::string(stored) + " 超出范围",
                 {"sheet_shared_string_range", {{"cell", reference}, {"index", std::string(stored)}}});
        }
        return CellValue::text(strings[index]);
    }
    // Dates in text form stay text as stored. An empty v gives empty text here, not an empty cell.
    if (type == "str" || type == "d") return CellValue::text(sheet_.texts_.emplace_back(stored));
    if (type == "e") return CellValue::error(sheet_.texts_.emplace_back(stored));
    if (type == "b") {
        const std::string_view flag = trim_ascii_space(stored);
        if (flag == "1" || flag == "true") return CellValue::boolean(true);
        if (flag == "0" || flag == "false") return CellValue::boolean(false);
        fail("单元格 " + reference + " 的布尔值 " + std::string(stored) + " 无效",
             {"sheet_boolean_invalid", {{"cell", reference}, {"value", std::string(stored)}}});
    }
    if (stored.empty()) return {};
    return read_number(stored, reference);
}

// Integers stay integers when the stored text is one; anything with a point or an
// exponent is floating-point, so a stored "291.0" stays a float.
CellValue SheetLoader::read_number(std::string_view stored, const std::string& reference) const {
    std::string_view text = trim_ascii_space(stored);
    // std::from_chars rejects a leading plus, so it is dropped. It is kept in "+-5", which would
    // otherwise pass as -5, and in a lone "+", so both fail.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t integer = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), integer);
        // The empty test matters for a v of blanks: with nothing to parse, the pointer already
        // equals the end and the text would look fully consumed.
        if (result.ptr == text.data() + text.size() && !text.empty()) {
            if (result.ec == std::errc()) return CellValue::integer(integer);
            // Beyond 64 bits: keep the magnitude as floating-point.
            double approximate = 0;
            std::from_chars(text.data(), text.data() + text.size(), approximate);
            return CellValue::floating(approximate);
        }
    } else {
        double value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ptr == text.data() + text.size() && !text.empty()) {
            if (result.ec == std::errc()) return CellValue::floating(value);
            // The text is a valid number outside the range of double, and value was left unset.
            // The exponent's sign tells which way: "1e-400" becomes 0 and "-1e400" becomes
            // negative infinity.
            const bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
            const bool negative = text.front() == '-';
            const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            return CellValue::floating(negative ? -magnitude : magnitude);
        }
    }
    fail("单元格 " + reference + " 的数值 " + std::string(stored) + " 无效",
         {"sheet_number_invalid", {{"cell", reference}, {"value", std::string(stored)}}});
}

}  // namespace tolvane::xlsx
