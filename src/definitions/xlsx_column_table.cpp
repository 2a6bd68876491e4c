/*
 * Turns a worksheet with one heading row and one signal per row into signal definitions. The
 * headings become lookup keys, each row that is not wholly empty is loaded into a map under those
 * keys, and its columns are then checked and converted by name, so their order in the sheet does
 * not matter. The first value that fails a check ends the parse by exception, so no partial list
 * is returned.
 */
#include <algorithm>

#include "common/errors.hpp"
#include "common/white_space.hpp"
#include "definitions/xlsx_cell_reader.hpp"
#include "definitions/xlsx_definitions.hpp"
#include "definitions/xlsx_values.hpp"

namespace tolvane {
namespace {

// Needs static storage because optional_column returns a reference to it.
const CellValue kEmptyCell{};

// A missing column reads like an empty cell, so callers handle both with one test. A reference
// into `row` lasts only until the row is cleared.
const CellValue& optional_column(const XlsxRow& row, std::string_view name) {
    const auto found = row.find(name);
    return found == row.end() ? kEmptyCell : found->second;
}

std::string row_prefix(std::size_t row_number) { return "XLSX 第 " + std::to_string(row_number) + " 行"; }

}  // namespace

// Text of blanks only counts as missing, while zero and false pass. The end test must come first,
// since the others read through the iterator.
const CellValue& require_column(const XlsxRow& row, std::string_view name, std::size_t row_number) {
    const auto found = row.find(name);
    if (found == row.end() || found->second.is_empty() ||
        (found->second.is_text() && trim_white_space(found->second.as_text()).empty())) {
        throw ValueError(row_prefix(row_number) + "缺少必填列 " + std::string(name),
                         {"xlsx_row_missing_column", {{"row", row_number}, {"column", std::string(name)}}});
    }
    return found->second;
}

SignalDefinitions parse_column_table_xlsx(const xlsx::Worksheet& sheet) {
    const auto header = sheet.header();
    if (!header || header->empty()) throw ValueError("XLSX 没有表头", {"xlsx_no_header"});
    std::vector<std::string> names;
    // Normalizing lets a heading typed as "Start_Bit " match the key "start_bit".
    for (const CellValue& heading : *header) names.push_back(xlsx::normalized_text(heading));

    SignalDefinitions definitions;
    XlsxRow row;
    for (const xlsx::Row& cells : sheet.data_rows()) {
        if (cells.all_empty()) continue;
        const std::size_t n = cells.number();
        row.clear();
        // With 12 headings and 9 cells, columns 9 to 11 stay absent from the map; cells beyond the
        // last heading are dropped.
        for (std::size_t column = 0; column < std::min(names.size(), cells.size()); ++column) {
            // Of two equal headings, the rightmost one that has a cell wins.
            row.insert_or_assign(names[column], cells[column]);
        }
        const xlsx::RowNumbers numbers(row_prefix(n) + " ", {"xlsx_row", {{"row", n}}});

        const std::string byte_order = xlsx::normalized_text(require_column(row, "byte_order", n));
        if (byte_order != "little" && byte_order != "big") {
            throw ValueError(row_prefix(n) + " byte_order 只能是 little 或 big", {"xlsx_row_byte_order", {{"row", n}}});
        }
        const CellValue& message_id = require_column(row, "message_id", n);
        const int start_bit = numbers.bit_number(require_column(row, "start_bit", n), "start_bit");
        const int length = numbers.bit_number(require_column(row, "length", n), "length");
        // bit_number lets negative values through, so the sign is checked here.
        if (start_bit < 0 || length <= 0) {
            throw ValueError(row_prefix(n) + " start_bit 必须非负且 length 必须大于 0",
                             {"xlsx_row_bit_range", {{"row", n}}});
        }

        SignalDefinition definition;
        definition.message_id = parse_numeric_id(message_id);
        definition.is_extended = parse_bool(optional_column(row, "is_extended"));
        const CellValue& message_name = optional_column(row, "message_name");
        definition.message_name = xlsx::message_name_or_default(message_name, message_id);
        definition.name = xlsx::trimmed_text(require_column(row, "signal_name", n));
        definition.start_bit = start_bit;
        definition.length = length;
        definition.byte_order = byte_order == "little" ? ByteOrder::little : ByteOrder::big;
        definition.is_signed = parse_bool(optional_column(row, "is_signed"));
        const CellValue& factor = optional_column(row, "factor");
        definition.factor = factor.is_empty() ? 1.0 : numbers.number(factor, "factor");
        const CellValue& offset = optional_column(row, "offset");
        definition.offset = offset.is_empty() ? 0.0 : numbers.number(offset, "offset");
        const CellValue& multiplex = optional_column(row, "multiplex_value");
        // A blank cell leaves the value unset, which is different from a multiplex value of 0.
        if (!xlsx::is_blank_cell(multiplex)) definition.multiplex_value = numbers.integer(multiplex, "multiplex_value");
        definition.is_multiplexer = parse_bool(optional_column(row, "is_multiplexer"));
        definition.unit = xlsx::trimmed_text(optional_column(row, "unit"));
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

}  // namespace tolvane
