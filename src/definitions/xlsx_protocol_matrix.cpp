/*
 * Reads a protocol matrix, in which a message's ID, name and frame format are given once and the
 * signal rows below belong to that message. The headings are first resolved to column positions,
 * then the rows are walked in order while the current message is carried from one to the next. Row
 * order therefore matters: sorting the rows before the loop would attach signals to the wrong
 * message. A check that fails raises at once and drops what was collected so far.
 */
#include "common/errors.hpp"
#include "definitions/xlsx_cell_reader.hpp"
#include "definitions/xlsx_definitions.hpp"
#include "definitions/xlsx_values.hpp"

namespace tolvane {
namespace {

// Zero-based positions in the heading row, used unchanged to index the data rows. Only the start
// byte and the unit may be absent.
struct MatrixColumns {
    std::size_t message_name, message_id, frame_format, signal_name, byte_order;
    std::optional<std::size_t> start_byte;
    std::size_t start_bit, bit_length, data_type, resolution, offset;
    std::optional<std::size_t> unit;
};

struct CurrentMessage {
    std::uint32_t id = 0;
    bool is_extended = false;
    std::string name;
};

// Rounds toward minus infinity, where plain division rounds toward zero: -1 gives -((1 + 7) / 8) =
// -1 and -9 gives -2. Negating the lowest int64 would overflow, but bit_number's range keeps it
// out.
std::int64_t floor_div8(std::int64_t value) { return value >= 0 ? value / 8 : -((-value + 7) / 8); }

}  // namespace

SignalDefinitions parse_protocol_xlsx(const xlsx::Worksheet& sheet) {
    // Without a heading row the list is empty, so the first required lookup raises.
    const std::vector<CellValue> headers = sheet.header().value_or(std::vector<CellValue>{});
    // Looked up in this order so that the first missing column is the one reported.
    MatrixColumns columns{};
    columns.message_name = protocol_column_index(headers, "msg name");
    columns.message_id = protocol_column_index(headers, "msg id");
    columns.frame_format = protocol_column_index(headers, "frame format");
    columns.signal_name = protocol_column_index(headers, "signalname");
    columns.byte_order = protocol_column_index(headers, "byte order");
    columns.start_byte = protocol_optional_column_index(headers, "start byte");
    columns.start_bit = protocol_column_index(headers, "start bit");
    columns.bit_length = protocol_column_index(headers, "bit length");
    columns.data_type = protocol_column_index(headers, "date type");
    columns.resolution = protocol_column_index(headers, "resolution");
    columns.offset = protocol_column_index(headers, "offset");
    columns.unit = protocol_optional_column_index(headers, "unit");

    SignalDefinitions definitions;
    std::optional<CurrentMessage> message;
    for (const xlsx::Row& row : sheet.data_rows()) {
        const std::string prefix = "协议矩阵第 " + std::to_string(row.number()) + " 行";
        // A row shorter than the heading row reads as empty past its end.
        const CellValue& id_cell = row[columns.message_id];
        // A blank ID cell keeps the message of an earlier row.
        if (!xlsx::is_blank_cell(id_cell)) {
            CurrentMessage next;
            next.id = parse_numeric_id(id_cell);
            const CellValue& name_cell = row[columns.message_name];
            next.name = xlsx::message_name_or_default(name_cell, id_cell);
            // 2047 (0x7FF) is the largest 11-bit identifier, so a higher ID is extended whatever
            // the frame format cell says.
            next.is_extended =
                xlsx::normalized_text(row[columns.frame_format]).starts_with("extended") || next.id > 2047;
            message = std::move(next);
        }
        const CellValue& signal_cell = row[columns.signal_name];
        // Tested after the message update, so a row with an ID but no signal still opens a message
        // for the rows below.
        if (xlsx::is_blank_cell(signal_cell)) continue;
        if (!message)
            throw ValueError(prefix + "信号缺少所属报文 ID", {"matrix_row_no_message", {{"row", row.number()}}});

        const xlsx::RowNumbers numbers(prefix + " ", {"matrix_row", {{"row", row.number()}}});
        int start_bit = numbers.bit_number(row[columns.start_bit], "Start Bit");
        const int length = numbers.bit_number(row[columns.bit_length], "Bit Length");
        // Compared before any Motorola conversion, since Start Byte goes with the bit as written
        // in the sheet: Start Bit 12 needs Start Byte 1.
        if (columns.start_byte && !xlsx::is_blank_cell(row[*columns.start_byte])) {
            const std::int64_t start_byte = numbers.integer(row[*columns.start_byte], "Start Byte");
            if (start_byte != floor_div8(start_bit)) {
                throw ValueError(prefix + " Start Byte=" + std::to_string(start_byte) +
                                     " 与 Start Bit=" + std::to_string(start_bit) + " 不一致",
                                 {"matrix_row_start_byte",
                                  {{"row", row.number()}, {"start_byte", start_byte}, {"start_bit", start_bit}}});
            }
        }
        const std::string byte_order = xlsx::normalized_text(row[columns.byte_order]);
        const bool motorola = byte_order.starts_with("motorola");
        // An LSB at bit 8 with length 16 fills bytes 1 and 0, so the start bit becomes 7. The
        // range check below applies to the other notations only.
        if (byte_order.starts_with("motorola lsb")) {
            start_bit = motorola_lsb_to_dbc_start_bit(start_bit, length);
        } else if (start_bit < 0 || length <= 0) {
            // The decoder needs a real bit position and width.
            throw ValueError(prefix + " Start Bit 必须非负且 Bit Length 必须大于 0",
                             {"matrix_row_bit_range", {{"row", row.number()}}});
        }

        SignalDefinition definition;
        definition.message_id = message->id;
        definition.is_extended = message->is_extended;
        definition.message_name = message->name;
        definition.name = xlsx::trimmed_text(signal_cell);
        definition.start_bit = start_bit;
        definition.length = length;
        // Whatever does not start with "motorola", a blank cell included, is taken as
        // little-endian.
        definition.byte_order = motorola ? ByteOrder::big : ByteOrder::little;
        definition.is_signed = xlsx::normalized_text(row[columns.data_type]) == "signed";
        definition.factor = numbers.number(row[columns.resolution], "Resolution");
        definition.offset = numbers.number(row[columns.offset], "Offset");
        if (columns.unit) definition.unit = xlsx::trimmed_text(row[*columns.unit]);
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

}  // namespace tolvane
