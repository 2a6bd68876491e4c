// The line formats of ASC logs: classic data lines, identifiers, payload tokens and CAN FD lines.
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include "common/errors.hpp"
#include "definitions/number_text.hpp"
#include "definitions/signal_definition.hpp"
#include "log_readers/asc_reader.hpp"

namespace tolvane {
namespace {

enum : std::uint8_t { kBlank = 1, kDigit = 2, kHex = 4 };

// Character classes and nibble values by byte, so the hot loops do not branch on data.
struct CharTable {
    std::uint8_t classes[256] = {};
    std::uint8_t nibble[256] = {};
    constexpr CharTable() {
        for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) classes[c] = kBlank;
        for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit | kHex, nibble[c] = static_cast<std::uint8_t>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c) {
            classes[c] = classes[c - 32] = kHex;
            nibble[c] = nibble[c - 32] = static_cast<std::uint8_t>(c - 'a' + 10);
        }
    }
};
constexpr CharTable kChars;

constexpr std::uint8_t char_class(char c) { return kChars.classes[static_cast<unsigned char>(c)]; }
constexpr bool is_digit(char c) { return char_class(c) & kDigit; }
constexpr bool is_hex(char c) { return char_class(c) & kHex; }
constexpr bool is_space(char c) { return char_class(c) & kBlank; }
constexpr std::uint8_t nibble(char c) { return kChars.nibble[static_cast<unsigned char>(c)]; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool iequals(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != lower_word[i]) return false;
    return true;
}

std::size_t skip_blanks(std::string_view s, std::size_t i) {
    const std::size_t n = s.size();
    if constexpr (std::endian::native == std::endian::little) {
        // Column padding is long runs of spaces: skip them eight at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            word ^= 0x2020202020202020ULL;
            if (word) {
                i += static_cast<std::size_t>(std::countr_zero(word)) >> 3;
                break;
            }
            i += 8;
        }
    }
    while (i < n && is_space(s[i])) ++i;
    return i;
}

std::size_t skip_digits(std::string_view s, std::size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    return i;
}

// Case-insensitive literal at s[i]; advances past it.
bool take_word(std::string_view s, std::size_t& i, std::string_view lower_word) {
    if (s.size() - i < lower_word.size() || !iequals(s.substr(i, lower_word.size()), lower_word)) return false;
    i += lower_word.size();
    return true;
}

// "<word> = <digits>" with blanks allowed around "=".
bool take_note_field(std::string_view s, std::size_t& i, std::string_view lower_word) {
    if (!take_word(s, i, lower_word)) return false;
    i = skip_blanks(s, i);
    if (i >= s.size() || s[i] != '=') return false;
    i = skip_blanks(s, i + 1);
    const std::size_t digits = i;
    i = skip_digits(s, i);
    return i > digits;
}

// The statistics note "Length = n BitCount = n ID = n[x]" up to the end of the line.
bool is_statistics_note(std::string_view s, std::size_t i) {
    for (const std::string_view field : {"length", "bitcount", "id"}) {
        if (field != "length") {
            if (i >= s.size() || !is_space(s[i])) return false;
            i = skip_blanks(s, i);
        }
        if (!take_note_field(s, i, field)) return false;
    }
    if (i < s.size() && lower(s[i]) == 'x') ++i;
    return skip_blanks(s, i) == s.size();
}

// What follows the DLC digits, from `i`: blanks, hexadecimal pairs each followed by optional
// blanks, then the end or a statistics note. `data` receives the pairs with their blanks.
bool is_classic_tail(std::string_view s, std::size_t i, std::string_view& data) {
    i = skip_blanks(s, i);
    const std::size_t begin = i;
    const std::size_t n = s.size();
    while (i + 1 < n && (char_class(s[i]) & char_class(s[i + 1]) & kHex)) {
        i += 2;
        while (i < n && is_space(s[i])) ++i;
    }
    data = s.substr(begin, i - begin);
    return i == s.size() || is_statistics_note(s, i);
}

// Hexadecimal digits, optionally followed by one "x".
bool is_hex_run_with_marker(std::string_view t) {
    if (!t.empty() && lower(t.back()) == 'x') t.remove_suffix(1);
    if (t.empty()) return false;
    for (char c : t)
        if (!is_hex(c)) return false;
    return true;
}

// "(?:0x)?[0-9a-f]+x?", whole token, any letter case.
bool is_classic_can_id(std::string_view t) {
    if (t.size() >= 2 && t[0] == '0' && lower(t[1]) == 'x' && is_hex_run_with_marker(t.substr(2))) return true;
    return is_hex_run_with_marker(t);
}

bool try_parse_can_id(std::string_view token, std::uint32_t& id, bool& extended) {
    extended = !token.empty() && lower(token.back()) == 'x';
    std::string_view rest = token;
    if (rest.starts_with("0x")) rest.remove_prefix(2);
    if (rest.starts_with("0X")) rest.remove_prefix(2);
    if (rest.ends_with('x')) rest.remove_suffix(1);
    if (rest.ends_with('X')) rest.remove_suffix(1);
    if (rest.empty()) {
        id = 0;
        return token == "0x" || token == "0X";
    }
    std::uint32_t value = 0;
    bool plain = true;
    for (std::size_t i = 0; plain && i < rest.size(); ++i) {
        const char c = rest[i];
        if (!is_hex(c)) plain = false;
        else value = (value << 4) | nibble(c);
    }
    if (!plain) {
        const auto number = read_integer(rest, 16);
        if (!number) return false;
        value = number->low_32_bits();
    }
    id = normalize_message_id(value);
    return true;
}

std::string where(const std::string& path, std::uint64_t line_number) {
    return path + ":" + std::to_string(line_number);
}

[[noreturn]] void fail_fd(const std::string& path, std::uint64_t line_number, std::string_view what) {
    throw ValueError(where(path, line_number) + " 的 CAN FD " + std::string(what));
}

bool is_flag(std::string_view token) { return token == "0" || token == "1"; }

bool is_direction(std::string_view token) { return iequals(token, "rx") || iequals(token, "tx"); }

bool is_message_name(std::string_view token) {
    const auto letter = [](char c) { return (lower(c) >= 'a' && lower(c) <= 'z') || c == '_'; };
    if (token.empty() || !letter(token[0])) return false;
    for (char c : token)
        if (!letter(c) && !is_digit(c)) return false;
    return true;
}

bool all_digits(std::string_view token) {
    if (token.empty()) return false;
    for (char c : token)
        if (!is_digit(c)) return false;
    return true;
}

// A digit run without its leading zeros ("0" stays).
std::string_view without_leading_zeros(std::string_view digits) {
    while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
    return digits;
}

// A digit run's value, or a value above every payload length when it is too long to hold.
std::uint64_t digits_value(std::string_view digits) {
    digits = without_leading_zeros(digits);
    if (digits.size() > 18) return std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

// The time column "\d+(\.\d+)?" as a number; beyond the double range it is infinity or zero.
double timestamp_value(std::string_view text) {
    // Up to 15 characters (so at most 15 digits, fewer than 2^53): one exact integer divided by an exact
    // power of ten, which rounds correctly. Longer texts go the general way.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (text.size() <= 15) {
        std::uint64_t mantissa = 0;
        std::size_t fraction_digits = 0;
        bool after_point = false;
        for (char c : text) {
            if (c == '.') {
                after_point = true;
                continue;
            }
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            fraction_digits += after_point;
        }
        return static_cast<double>(mantissa) / kPowers[fraction_digits];
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc()) return value;
    return read_float(text).value_or(0.0);
}

// Channel digits counted from 1 as a channel counted from 0 (0 and 1 both give 0).
int channel_value(std::string_view digits) {
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max() - 1;
    }
    return value > 0 ? static_cast<int>(value - 1) : 0;
}

}  // namespace

bool match_classic_asc_line(std::string_view s, ClassicAscLine& g) {
    const std::size_t n = s.size();
    std::size_t i = skip_blanks(s, 0);

    std::size_t begin = i;
    i = skip_digits(s, i);
    if (i == begin) return false;
    if (i < n && s[i] == '.') {
        const std::size_t fraction = i + 1;
        i = skip_digits(s, fraction);
        if (i == fraction) return false;
    }
    g.timestamp = s.substr(begin, i - begin);
    if (i >= n || !is_space(s[i])) return false;

    begin = i = skip_blanks(s, i);
    i = skip_digits(s, i);
    if (i == begin || i >= n || !is_space(s[i])) return false;
    g.channel = s.substr(begin, i - begin);

    begin = i = skip_blanks(s, i);
    while (i < n && !is_space(s[i])) ++i;
    g.can_id = s.substr(begin, i - begin);
    if (i >= n || !is_classic_can_id(g.can_id)) return false;

    i = skip_blanks(s, i);
    if (n - i < 3 || !is_direction(s.substr(i, 2)) || !is_space(s[i + 2])) return false;
    g.direction = s.substr(i, 2);

    i = skip_blanks(s, i + 2);
    if (n - i < 2 || lower(s[i]) != 'd' || !is_space(s[i + 1])) return false;

    begin = i = skip_blanks(s, i + 1);
    i = skip_digits(s, i);
    if (i == begin) return false;
    // The DLC digits are also hexadecimal: when the whole run fails, the pattern would retry
    // with its last digit as the first data character; shorter runs repeat these two cases.
    if (is_classic_tail(s, i, g.data)) {
        g.dlc = s.substr(begin, i - begin);
        return true;
    }
    if (i - begin >= 2 && i < n && is_hex(s[i]) && is_classic_tail(s, i - 1, g.data)) {
        g.dlc = s.substr(begin, i - 1 - begin);
        return true;
    }
    return false;
}

bool parse_classic_asc_line(std::string_view line, const std::string& path, std::uint64_t line_number,
                            CanFrame& frame, ClassicAscLine& g) {
    if (!match_classic_asc_line(line, g)) return false;
    // Size first and trim after: the payload vector keeps its capacity from frame to frame.
    std::vector<std::uint8_t>& data = frame.data;
    data.resize(g.data.size() / 2);
    std::size_t count = 0;
    for (std::size_t i = 0; i < g.data.size();) {
        if (is_space(g.data[i])) {
            ++i;
            continue;
        }
        data[count++] = static_cast<std::uint8_t>(nibble(g.data[i]) << 4 | nibble(g.data[i + 1]));
        i += 2;
    }
    data.resize(count);
    const std::string_view dlc = without_leading_zeros(g.dlc);
    if (digits_value(dlc) != frame.data.size())
        throw ValueError(where(path, line_number) + " 的 DLC 为 " + std::string(dlc) + "，但数据字节数为 " +
                         std::to_string(frame.data.size()));
    std::uint32_t id = 0;
    bool extended = false;
    try_parse_can_id(g.can_id, id, extended);  // the pattern admits only readable identifiers
    frame.timestamp = timestamp_value(g.timestamp);
    frame.can_id = id;
    frame.is_extended = extended;
    frame.channel = channel_value(g.channel);
    frame.is_fd = false;
    frame.is_rx = lower(g.direction[0]) == 'r';
    frame.bitrate_switch = false;
    frame.error_state_indicator = false;
    return true;
}

bool parse_classic_asc_line(std::string_view line, const std::string& path, std::uint64_t line_number,
                            CanFrame& frame) {
    ClassicAscLine groups;
    return parse_classic_asc_line(line, path, line_number, frame, groups);
}

std::pair<std::uint32_t, bool> parse_can_id(std::string_view raw_can_id) {
    std::uint32_t id = 0;
    bool extended = false;
    if (!try_parse_can_id(raw_can_id, id, extended))
        throw ValueError("CAN 标识符“" + std::string(raw_can_id) + "”不是十六进制数");
    return {id, extended};
}

void parse_hex_data(std::span<const std::string_view> tokens, std::size_t expected_length, const std::string& path,
                    std::uint64_t line_number, std::vector<std::uint8_t>& out) {
    if (tokens.size() < expected_length)
        throw ValueError(where(path, line_number) + " 的数据长度为 " + std::to_string(expected_length) +
                         "，但数据字节不足");
    out.clear();
    bool out_of_range = false;
    for (std::size_t k = 0; k < expected_length; ++k) {
        const std::string_view token = tokens[k];
        if (token.size() == 2 && is_hex(token[0]) && is_hex(token[1])) {
            out.push_back(static_cast<std::uint8_t>(nibble(token[0]) << 4 | nibble(token[1])));
            continue;
        }
        const auto number = read_integer(token, 16);
        if (!number) throw ValueError(where(path, line_number) + " 包含无效十六进制数据");
        if ((number->negative && number->low_bits != 0) || number->exceeds_64_bits || number->low_bits > 255)
            out_of_range = true;
        out.push_back(static_cast<std::uint8_t>(number->low_bits));
    }
    if (out_of_range) throw ValueError(where(path, line_number) + " 包含超出范围的数据字节");
}

std::vector<std::uint8_t> parse_hex_data(std::span<const std::string_view> tokens, std::size_t expected_length,
                                         const std::string& path, std::uint64_t line_number) {
    std::vector<std::uint8_t> data;
    parse_hex_data(tokens, expected_length, path, line_number, data);
    return data;
}

bool parse_can_fd_asc_line(std::string_view line, const std::string& path, std::uint64_t line_number, CanFrame& frame,
                           std::vector<std::string_view>& tokens) {
    tokens.clear();
    for (std::size_t i = skip_blanks(line, 0); i < line.size(); i = skip_blanks(line, i)) {
        const std::size_t begin = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        tokens.push_back(line.substr(begin, i - begin));
    }
    const std::size_t count = tokens.size();
    if (count < 9 || !iequals(tokens[1], "canfd")) fail_fd(path, line_number, "行格式无效");

    bool direction_first;
    if (is_direction(tokens[3])) direction_first = true;
    else if (is_direction(tokens[4])) direction_first = false;
    else fail_fd(path, line_number, "方向无效");
    const std::string_view direction = tokens[direction_first ? 3 : 4];
    const std::string_view can_id = tokens[direction_first ? 4 : 3];
    if (iequals(can_id, "errorframe")) return false;

    std::size_t k = 5;  // the BRS token
    if (direction_first && !is_flag(tokens[5])) {
        if (!is_message_name(tokens[5]) || count < 10) fail_fd(path, line_number, "报文名称或 BRS 字段无效");
        k = 6;
    }
    if (count < k + 4 || !is_flag(tokens[k]) || !is_flag(tokens[k + 1]))
        fail_fd(path, line_number, "BRS/ESI 字段无效");
    if (!direction_first && (count < 10 || !iequals(tokens[7], "d"))) fail_fd(path, line_number, "数据帧标识无效");

    const std::size_t dlc_index = direction_first ? k + 2 : 8;
    const std::size_t length_index = direction_first ? k + 3 : 9;
    const int dlc_base = direction_first ? 16 : 10;
    const std::string_view length_token = tokens[length_index];
    const auto dlc_number = read_integer(tokens[dlc_index], dlc_base);
    if (!all_digits(length_token) || !dlc_number) fail_fd(path, line_number, "DLC 或数据长度无效");
    if (dlc_number->negative || dlc_number->exceeds_64_bits || dlc_number->low_bits >= CAN_FD_DLC_LENGTHS.size())
        fail_fd(path, line_number, "DLC " + integer_decimal_text(tokens[dlc_index], dlc_base) + " 超出范围");
    const auto dlc = static_cast<std::size_t>(dlc_number->low_bits);
    const std::size_t expected_length = CAN_FD_DLC_LENGTHS[dlc];
    const std::uint64_t data_length = digits_value(length_token);
    if (data_length == 0 && dlc != 0) return false;  // a remote frame
    if (data_length != expected_length)
        fail_fd(path, line_number,
                "DLC=" + std::to_string(dlc) + " 对应 " + std::to_string(expected_length) + " 字节，实际标记为 " +
                    std::string(without_leading_zeros(length_token)) + " 字节");

    const auto timestamp = read_float(tokens[0]);
    if (!timestamp) fail_fd(path, line_number, "时间戳无效");
    std::uint32_t id = 0;
    bool extended = false;
    if (!try_parse_can_id(can_id, id, extended)) fail_fd(path, line_number, "标识符无效");
    parse_hex_data(std::span(tokens).subspan(length_index + 1), expected_length, path, line_number, frame.data);
    const auto channel = read_integer(tokens[2], 10);
    if (!channel) fail_fd(path, line_number, "通道无效");

    frame.timestamp = *timestamp;
    frame.can_id = id;
    frame.is_extended = extended;
    frame.channel = static_cast<int>(channel->clamped(1, std::numeric_limits<int>::max()) - 1);
    frame.is_fd = true;
    frame.is_rx = iequals(direction, "rx");
    frame.bitrate_switch = tokens[k] == "1";
    frame.error_state_indicator = tokens[k + 1] == "1";
    return true;
}

std::optional<CanFrame> parse_can_fd_asc_line(std::string_view line, const std::string& path,
                                              std::uint64_t line_number) {
    CanFrame frame;
    std::vector<std::string_view> tokens;
    if (!parse_can_fd_asc_line(line, path, line_number, frame, tokens)) return std::nullopt;
    return frame;
}

}  // namespace tolvane
