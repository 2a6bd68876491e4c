/*
 * Chooses how a workbook is read and supplies the conversions that both sheet layouts share.
 * parse_xlsx looks through the worksheets in order, hands the first one with a "msg id" heading to
 * the matrix parser, and falls back to the column-table parser on the active sheet. Both parsers
 * call back into the helpers here for message IDs; flags, heading lookup and Motorola bit
 * positions are also resolved here.
 */
#include "definitions/xlsx_definitions.hpp"

#include <cmath>
#include <optional>

#include "common/errors.hpp"
#include "definitions/xlsx_values.hpp"

namespace tolvane {
namespace {

// 29 one-bits, the width of an extended CAN identifier.
constexpr std::uint32_t kIdMask = 0x1FFFFFFFu;

// Low 29 bits of a whole floating-point number, in two's complement when negative.
std::uint32_t low_bits_of_whole(double value) {
    const double magnitude = std::fabs(value);
    std::uint64_t low = 0;
    // Below this bound the value fits in 64 bits and converts directly. Larger values would make
    // the cast undefined, so they are taken apart instead.
    if (magnitude < 9.0e18) {
        low = static_cast<std::uint64_t>(magnitude);
    } else {
        // magnitude = mantissa * 2^shift with a 53-bit mantissa and shift >= 10.
        int exponent = 0;
        const double fraction = std::frexp(magnitude, &exponent);
        const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
        const int shift = exponent - 53;
        // From a shift of 29 upward the low 29 bits are all zero, and the test also avoids
        // shifting by 64 or more. Smaller shifts may push high bits out, which does not matter
        // since only the low ones are kept.
        low = shift >= 29 ? 0 : mantissa << shift;
    }
    low &= kIdMask;
    // Unsigned subtraction gives the two's complement: -1 has low = 1 and becomes 0x1FFFFFFF.
    return static_cast<std::uint32_t>(value < 0 ? (0 - low) & kIdMask : low);
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Larger than any base in use, so the caller's `digit >= base` test also rejects characters
    // that are no digits.
    return 99;
}

// An integer literal whose base follows its prefix (0x, 0o, 0b, else decimal without a
// leading zero), with sign and underscores between digits; its low 29 bits.
std::optional<std::uint32_t> literal_low_bits(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() >= 2 && text[0] == '0') {
        // Setting bit 0x20 lower-cases an ASCII letter, so 0X and 0x are treated alike.
        const char mark = static_cast<char>(text[1] | 0x20);
        base = mark == 'x' ? 16 : mark == 'o' ? 8 : mark == 'b' ? 2 : 10;
        if (base != 10) {
            text.remove_prefix(2);
            // One underscore may follow the prefix, as in 0x_1F. It has to go here because the
            // loop accepts an underscore only after a digit.
            if (!text.empty() && text.front() == '_') text.remove_prefix(1);
        }
    }
    std::uint64_t low = 0;
    bool after_digit = false;
    bool nonzero = false;
    for (const char c : text) {
        if (c == '_') {
            if (!after_digit) return std::nullopt;
            after_digit = false;
            continue;
        }
        const int digit = digit_value(c);
        if (digit >= base) return std::nullopt;
        nonzero = nonzero || digit != 0;
        // Masking at each step gives the same low bits as masking at the end and keeps the product
        // far from overflow, so a literal of any length wraps to 29 bits instead of failing.
        low = (low * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit)) & kIdMask;
        after_digit = true;
    }
    // Catches a text without digits, such as a bare sign or "0x", and a trailing underscore.
    if (!after_digit) return std::nullopt;
    // The sign is already removed, so "007" and "-007" are refused while "0" and "000" pass as
    // zero.
    if (base == 10 && text.front() == '0' && nonzero) return std::nullopt;
    return static_cast<std::uint32_t>(negative ? (0 - low) & kIdMask : low);
}

bool starts_with_msg_id(const std::vector<CellValue>& headers) {
    for (const CellValue& heading : headers) {
        if (!heading.is_empty() && xlsx::normalized_text(heading).starts_with("msg id")) return true;
    }
    return false;
}

}  // namespace

std::uint32_t parse_numeric_id(const CellValue& value) {
    // Whole floats such as 256.0 skip the text route, where a decimal point would be refused.
    // Fractions, infinities and NaN fall through to it.
    if (value.kind() == CellValue::Kind::floating && std::isfinite(value.as_floating()) &&
        std::trunc(value.as_floating()) == value.as_floating()) {
        return low_bits_of_whole(value.as_floating());
    }
    const std::string text = xlsx::trimmed_text(value);
    if (text.empty()) throw ValueError("报文 ID 不能为空", {"message_id_empty"});
    const std::optional<std::uint32_t> id = literal_low_bits(text);
    if (!id) throw ValueError("报文 ID 无效：" + text, {"message_id_invalid", {{"value", text}}});
    return *id;
}

// Unrecognized text counts as false and raises no error.
bool parse_bool(const CellValue& value) {
    const std::string text = xlsx::normalized_text(value);
    return text == "是" || text == "1" || text == "y" || text == "yes" || text == "true" || text == "signed";
}

// `prefix` must be lower case, because it is compared with lower-cased headings. A heading may
// carry more text after it, and the leftmost match wins.
std::optional<std::size_t> protocol_optional_column_index(const std::vector<CellValue>& headers,
                                                          std::string_view prefix) {
    for (std::size_t index = 0; index < headers.size(); ++index) {
        if (!headers[index].is_empty() && xlsx::normalized_text(headers[index]).starts_with(prefix)) return index;
    }
    return std::nullopt;
}

std::size_t protocol_column_index(const std::vector<CellValue>& headers, std::string_view prefix) {
    if (const auto index = protocol_optional_column_index(headers, prefix)) return *index;
    throw ValueError("协议矩阵缺少 " + std::string(prefix) + " 列",
                     {"matrix_missing_column", {{"column", std::string(prefix)}}});
}

// Works in forward numbering, where a signal's bits are consecutive, then mirrors back. For
// start_bit 8 and length 16, lsb is 15, msb is 0 and the result is 7. For start_bit 0 and length
// 16, msb is -8, before the frame begins, and an error is raised.
int motorola_lsb_to_dbc_start_bit(int start_bit, int length) {
    if (start_bit < 0 || length <= 0) throw ValueError("起始位必须非负且长度必须大于 0", {"bit_range_invalid"});
    // Forward (MSB-first) numbering mirrors the bit within each byte.
    const std::int64_t lsb = std::int64_t{start_bit} - start_bit % 8 + 7 - start_bit % 8;
    const std::int64_t msb = lsb + 1 - length;
    if (msb < 0) throw ValueError("Motorola LSB 信号超出报文起始边界", {"motorola_lsb_out_of_frame"});
    return static_cast<int>(msb - msb % 8 + 7 - msb % 8);
}

SignalDefinitions parse_xlsx(const std::string& path) {
    SignalDefinitions definitions;
    {
        const xlsx::Workbook workbook(path);
        // Sheets are loaded as the search reaches them. If no matrix is found, the loop has loaded
        // them all, so the active sheet can be dereferenced below.
        std::vector<std::optional<xlsx::Worksheet>> sheets(workbook.sheet_count());
        for (std::size_t index = 0; index < sheets.size(); ++index) {
            sheets[index] = workbook.sheet(index);
            const auto header = sheets[index]->header();
            if (header && starts_with_msg_id(*header)) {
                definitions = parse_protocol_xlsx(*sheets[index]);
                // A matrix sheet without signals is an error; the search does not go on to later
                // sheets or to the column table.
                if (definitions.empty())
                    throw ValueError("未在 " + path + " 的协议矩阵中找到信号定义",
                                     {"matrix_no_signals", {{"path", path}}});
                return definitions;
            }
        }
        definitions = parse_column_table_xlsx(*sheets[workbook.active_sheet()]);
    }
    if (definitions.empty())
        throw ValueError("未在 " + path + " 中找到信号定义", {"xlsx_no_signals", {{"path", path}}});
    return definitions;
}

}  // namespace tolvane
