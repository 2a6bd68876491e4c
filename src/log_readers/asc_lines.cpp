// The line formats of ASC logs: classic data lines, identifiers, payload tokens and CAN FD lines.
#include <algorithm>
#include <array>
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

enum : std::uint8_t { blank = 1, digit = 2, hex = 4 };

// Character classes and nibble values by byte, so the hot loops do not branch on data.
struct CharTable {
    std::uint8_t classes[256] = {};
    std::uint8_t nibble[256] = {};
    constexpr CharTable() {
        for (const unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) classes[c] = blank;
        for (int c = '0'; c <= '9'; ++c) classes[c] = digit | hex, nibble[c] = static_cast<std::uint8_t>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c) {
            classes[c] = classes[c - 32] = hex;
            nibble[c] = nibble[c - 32] = static_cast<std::uint8_t>(c - 'a' + 10);
        }
    }
};
constexpr CharTable kChars;

constexpr std::uint8_t char_class(char c) { return kChars.classes[static_cast<unsigned char>(c)]; }
constexpr bool is_digit(char c) { return char_class(c) & digit; }
constexpr bool is_hex(char c) { return char_class(c) & hex; }
constexpr bool is_space(char c) { return char_class(c) & blank; }
constexpr std::uint8_t nibble(char c) { return kChars.nibble[static_cast<unsigned char>(c)]; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool iequals(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != lower_word[i]) return false;
    return true;
}

// Inlined into each caller: it runs a few times for every line.
[[gnu::always_inline]] inline std::size_t skip_blanks(std::string_view s, std::size_t i) {
    const std::size_t n = s.size();
    // Most runs are a few blanks, which a plain loop skips fastest (its branches are learnt);
    // column padding is long runs of spaces: skip those eight at a time.
    for (const std::size_t stop = std::min(n, i + 4); i < stop; ++i)
        if (!is_space(s[i])) return i;
    if constexpr (std::endian::native == std::endian::little) {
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

// Payload bytes of a classic line are gathered here first; the common payloads fit, and the
// frame's vector is then only copied into, never grown and trimmed.
constexpr std::size_t kTailBytes = 64;

// What follows the DLC digits, from `i`: blanks, hexadecimal pairs each followed by optional
// blanks, then the end or a statistics note. `data` receives the pairs with their blanks, `count`
// their number, and `bytes` the values of the first kTailBytes, so the payload is read in this pass.
bool is_classic_tail(std::string_view s, std::size_t i, std::string_view& data, std::uint8_t* bytes,
                     std::size_t& count) {
    i = skip_blanks(s, i);
    const std::size_t begin = i;
    const std::size_t n = s.size();
    std::size_t pairs = 0;
    while (i + 1 < n && (char_class(s[i]) & char_class(s[i + 1]) & hex)) {
        if (pairs < kTailBytes) bytes[pairs] = static_cast<std::uint8_t>(nibble(s[i]) << 4 | nibble(s[i + 1]));
        ++pairs;
        i += 2;
        if (i + 2 < n && is_space(s[i]) && !is_space(s[i + 1]))
            ++i;  // the usual single blank, without a loop
        else
            while (i < n && is_space(s[i])) ++i;
    }
    count = pairs;
    data = s.substr(begin, i - begin);
    return i == n || is_statistics_note(s, i);
}

// The text from `begin` to `end` of a line, both within it (unchecked: the scanners' own indices).
std::string_view text(std::string_view s, std::size_t begin, std::size_t end) {
    return {s.data() + begin, end - begin};
}

// Nibble values by byte, with kNotHex set for every byte that is no hexadecimal digit.
constexpr std::uint8_t kNotHex = 0x10;
constexpr auto kHexDigits = [] {
    std::array<std::uint8_t, 256> values{};
    for (std::size_t c = 0; c < values.size(); ++c) values[c] = kChars.classes[c] & hex ? kChars.nibble[c] : kNotHex;
    return values;
}();

// `count` bytes of two hexadecimal digits, each after one space, from `chars` (the first space)
// on, into `out`; false when a character is not what belongs there. The characters are checked
// together after the loop, so random digits cost no mispredicted branches. `out` is a plain
// pointer: a byte store through a vector could alias the vector's own pointer, which the
// compiler would then reload for every byte.
bool read_spaced_bytes(const char* chars, std::size_t count, std::uint8_t* out) {
    unsigned odd = 0;
    for (std::size_t k = 0; k < count; ++k, chars += 3) {
        const unsigned high = kHexDigits[static_cast<unsigned char>(chars[1])];
        const unsigned low = kHexDigits[static_cast<unsigned char>(chars[2])];
        odd |= high | low | static_cast<unsigned>(chars[0] ^ ' ') << 8;
        out[k] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return !(odd & ~0xFu);
}

// The common tail from `i` on: a one-digit DLC and as many bytes, each after one blank, up to
// the end of the line. Gives what is_classic_tail gives for it, and the bytes into `data`;
// false for every other tail (`g` then untouched, `data` unspecified).
bool read_plain_classic_tail(std::string_view s, std::size_t i, ClassicAscLine& g, std::vector<std::uint8_t>& data) {
    const std::size_t n = s.size();
    if (i >= n || !is_digit(s[i])) return false;
    const auto count = static_cast<std::size_t>(s[i] - '0');
    const std::size_t first = i + 1;  // the blank before the first byte
    if (n - first != 3 * count) return false;
    if (data.size() != count) data.resize(count);
    if (!read_spaced_bytes(s.data() + first, count, data.data())) return false;
    g.dlc = text(s, i, first);
    g.data = text(s, first + (count > 0), n);
    return true;
}

// Hexadecimal digits from s[i], optionally followed by one "x", then a blank: the identifier token
// of a classic line. Gives the value (low 32 bits) and the marker; returns the end, or 0 on failure.
std::size_t take_hex_id(std::string_view s, std::size_t i, std::uint32_t& value, bool& extended) {
    const std::size_t n = s.size(), begin = i;
    value = 0;
    for (unsigned digit; i < n && !((digit = kHexDigits[static_cast<unsigned char>(s[i])]) & kNotHex); ++i)
        value = value << 4 | digit;
    if (i == begin) return 0;
    extended = i < n && lower(s[i]) == 'x';
    i += extended;
    return i < n && is_space(s[i]) ? i : 0;
}

// "(?:0x)?[0-9a-f]+x?" as a whole token at s[i], any letter case; returns its end or 0.
std::size_t take_classic_can_id(std::string_view s, std::size_t i, std::uint32_t& value, bool& extended) {
    if (s.size() - i >= 2 && s[i] == '0' && lower(s[i + 1]) == 'x')
        if (const std::size_t end = take_hex_id(s, i + 2, value, extended)) return end;
    return take_hex_id(s, i, value, extended);  // "0x" alone is the digit 0 with the marker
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
        if (!is_hex(c))
            plain = false;
        else
            value = (value << 4) | nibble(c);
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

[[noreturn]] void fail_fd(const std::string& path, std::uint64_t line_number, std::string_view what,
                          KeyedText what_meaning) {
    throw ValueError(where(path, line_number) + " 的 CAN FD " + std::string(what),
                     {"asc_fd_problem", {{"path", path}, {"line", line_number}, {"problem", std::move(what_meaning)}}});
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

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr auto kIntegerPowersOfTen = [] {
    std::array<std::uint64_t, 16> powers{1};
    for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10;
    return powers;
}();

// The time column "\d+(\.\d+)?" as a number; beyond the double range it is infinity or zero.
double timestamp_value(std::string_view text) {
    // Up to 15 characters (so at most 15 digits, fewer than 2^53): one exact integer divided by an exact
    // power of ten, which rounds correctly. Longer texts go the general way.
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
        return static_cast<double>(mantissa) / kPowersOfTen[fraction_digits];
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc()) return value;
    return read_float(text).value_or(0.0);
}

// Channel digits counted from 1 as a channel counted from 0 (0 and 1 both give 0), as
// written up to 19 digits; longer runs stay at the largest channel.
std::int64_t channel_value(std::string_view digits) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (char c : digits) {
        if (value > (kLargest - (c - '0')) / 10) return kLargest - 1;
        value = value * 10 + (c - '0');
    }
    return value > 0 ? value - 1 : 0;
}

// Digits from s[i] and their value (wrapping on long runs, which callers read another way).
std::size_t take_digits(std::string_view s, std::size_t i, std::uint64_t& value) {
    std::uint64_t v = 0;
    for (; i < s.size() && is_digit(s[i]); ++i) v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
    value = v;
    return i;
}

// Matches a classic data line as kAscFramePattern does and reads its time, identifier and payload
// in the same pass, so the line is walked once.
bool scan_classic_asc_line(std::string_view s, ClassicAscLine& g, double& timestamp, std::uint32_t& id, bool& extended,
                           std::vector<std::uint8_t>& data) {
    const std::size_t n = s.size();
    std::size_t i = skip_blanks(s, 0);

    std::size_t begin = i;
    std::uint64_t whole = 0, fraction = 0;
    i = take_digits(s, i, whole);
    if (i == begin) return false;
    std::size_t fraction_digits = 0;
    if (i < n && s[i] == '.') {
        const std::size_t first = i + 1;
        i = take_digits(s, first, fraction);
        if (i == first) return false;
        fraction_digits = i - first;
    }
    g.timestamp = text(s, begin, i);
    if (i >= n || !is_space(s[i])) return false;
    // Up to 15 characters (so at most 15 digits, fewer than 2^53): one exact integer divided by an
    // exact power of ten, which rounds correctly. Longer texts go the general way.
    timestamp = g.timestamp.size() <= 15
                    ? static_cast<double>(whole * kIntegerPowersOfTen[fraction_digits] + fraction) /
                          kPowersOfTen[fraction_digits]
                    : timestamp_value(g.timestamp);

    begin = i = skip_blanks(s, i);
    i = skip_digits(s, i);
    if (i == begin || i >= n || !is_space(s[i])) return false;
    g.channel = text(s, begin, i);

    begin = i = skip_blanks(s, i);
    i = take_classic_can_id(s, i, id, extended);
    if (i == 0) return false;
    g.can_id = text(s, begin, i);

    i = skip_blanks(s, i);
    if (n - i < 3 || !is_space(s[i + 2])) return false;
    const char first = lower(s[i]), second = lower(s[i + 1]);
    if ((first != 'r' && first != 't') || second != 'x') return false;
    g.direction = std::string_view(s.data() + i, 2);

    i = skip_blanks(s, i + 2);
    if (n - i < 2 || lower(s[i]) != 'd' || !is_space(s[i + 1])) return false;

    begin = i = skip_blanks(s, i + 1);
    if (read_plain_classic_tail(s, i, g, data)) return true;
    i = skip_digits(s, i);
    if (i == begin) return false;
    std::array<std::uint8_t, kTailBytes> bytes;
    std::size_t count = 0;
    // The DLC digits are also hexadecimal: when the whole run fails, the pattern would retry
    // with its last digit as the first data character; shorter runs repeat these two cases.
    if (is_classic_tail(s, i, g.data, bytes.data(), count)) {
        g.dlc = s.substr(begin, i - begin);
    } else if (i - begin >= 2 && i < n && is_hex(s[i]) && is_classic_tail(s, i - 1, g.data, bytes.data(), count)) {
        g.dlc = s.substr(begin, i - 1 - begin);
    } else {
        return false;
    }
    data.resize(count);
    if (count <= kTailBytes) {
        std::copy_n(bytes.begin(), count, data.begin());
    } else {  // a payload longer than the buffer: read the data group again
        std::size_t k = 0;
        for (std::uint8_t& byte : data) {
            while (is_space(g.data[k])) ++k;
            byte = static_cast<std::uint8_t>(nibble(g.data[k]) << 4 | nibble(g.data[k + 1]));
            k += 2;
        }
    }
    return true;
}

}  // namespace

bool match_classic_asc_line(std::string_view s, ClassicAscLine& g) {
    double timestamp = 0.0;
    std::uint32_t id = 0;
    bool extended = false;
    std::vector<std::uint8_t> data;
    return scan_classic_asc_line(s, g, timestamp, id, extended, data);
}

bool parse_classic_asc_line(std::string_view line, const std::string& path, std::uint64_t line_number, CanFrame& frame,
                            ClassicAscLine& g) {
    double timestamp = 0.0;
    std::uint32_t id = 0;
    bool extended = false;
    if (!scan_classic_asc_line(line, g, timestamp, id, extended, frame.data)) return false;
    const std::string_view dlc = without_leading_zeros(g.dlc);
    if (digits_value(dlc) != frame.data.size())
        throw ValueError(
            where(path, line_number) + " 的 DLC 为 " + std::string(dlc) + "，但数据字节数为 " +
                std::to_string(frame.data.size()),
            {"asc_dlc_mismatch",
             {{"path", path}, {"line", line_number}, {"dlc", std::string(dlc)}, {"count", frame.data.size()}}});
    frame.timestamp = timestamp;
    frame.can_id = normalize_message_id(id);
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

bool match_can_fd_asc_prefix(std::string_view s) {
    std::size_t i = skip_blanks(s, 0);
    const std::size_t begin = i;
    i = skip_digits(s, i);
    if (i == begin) return false;
    if (i < s.size() && s[i] == '.') {
        const std::size_t fraction = i + 1;
        i = skip_digits(s, fraction);
        if (i == fraction) return false;
    }
    if (i >= s.size() || !is_space(s[i])) return false;
    i = skip_blanks(s, i);
    return take_word(s, i, "canfd") && i < s.size() && is_space(s[i]);
}

std::pair<std::uint32_t, bool> parse_can_id(std::string_view raw_can_id) {
    std::uint32_t id = 0;
    bool extended = false;
    if (!try_parse_can_id(raw_can_id, id, extended))
        throw ValueError("CAN 标识符“" + std::string(raw_can_id) + "”不是十六进制数",
                         {"asc_identifier_not_hex", {{"id", std::string(raw_can_id)}}});
    return {id, extended};
}

namespace {

enum class PayloadByte { ok, invalid, out_of_range };

PayloadByte read_payload_byte(std::string_view token, std::uint8_t& byte) {
    if (token.size() == 2 && is_hex(token[0]) && is_hex(token[1])) {
        byte = static_cast<std::uint8_t>(nibble(token[0]) << 4 | nibble(token[1]));
        return PayloadByte::ok;
    }
    const auto number = read_integer(token, 16);
    if (!number) return PayloadByte::invalid;
    byte = static_cast<std::uint8_t>(number->low_bits);
    const bool out_of_range =
        (number->negative && number->low_bits != 0) || number->exceeds_64_bits || number->low_bits > 255;
    return out_of_range ? PayloadByte::out_of_range : PayloadByte::ok;
}

// Too few tokens is reported first, then the first unreadable one, then any value outside a byte.
void check_payload(std::size_t count, std::size_t expected_length, bool invalid, bool out_of_range,
                   const std::string& path, std::uint64_t line_number) {
    if (count < expected_length)
        throw ValueError(
            where(path, line_number) + " 的数据长度为 " + std::to_string(expected_length) + "，但数据字节不足",
            {"asc_data_short", {{"path", path}, {"line", line_number}, {"length", expected_length}}});
    if (invalid)
        throw ValueError(where(path, line_number) + " 包含无效十六进制数据",
                         {"asc_data_invalid_hex", {{"path", path}, {"line", line_number}}});
    if (out_of_range)
        throw ValueError(where(path, line_number) + " 包含超出范围的数据字节",
                         {"asc_data_out_of_range", {{"path", path}, {"line", line_number}}});
}

// parse_hex_data over the tokens of `line` from position `i`, read in place rather than split first.
void read_payload_tokens(std::string_view line, std::size_t i, std::size_t expected_length, const std::string& path,
                         std::uint64_t line_number, std::vector<std::uint8_t>& out) {
    const std::size_t n = line.size();
    out.resize(expected_length);
    std::size_t count = 0;
    bool invalid = false, out_of_range = false;
    for (; count < expected_length; ++count) {
        if (i + 3 <= n && is_space(line[i]) && (char_class(line[i + 1]) & char_class(line[i + 2]) & hex) &&
            (i + 3 == n || is_space(line[i + 3]))) {  // the usual " HH", without the loops below
            out[count] = static_cast<std::uint8_t>(nibble(line[i + 1]) << 4 | nibble(line[i + 2]));
            i += 3;
            continue;
        }
        i = skip_blanks(line, i);
        if (i == n) break;
        const std::size_t begin = i;
        while (i < n && !is_space(line[i])) ++i;
        const PayloadByte read = read_payload_byte(line.substr(begin, i - begin), out[count]);
        invalid |= read == PayloadByte::invalid;
        out_of_range |= read == PayloadByte::out_of_range;
    }
    check_payload(count, expected_length, invalid, out_of_range, path, line_number);
}

// The time column: plain decimals the exact fast way, other spellings by the general reader.
std::optional<double> fd_timestamp(std::string_view token) {
    const std::size_t point = token.find('.');
    if (all_digits(token.substr(0, point)) && (point == std::string_view::npos || all_digits(token.substr(point + 1))))
        return timestamp_value(token);
    return read_float(token);
}

// Decimal channel digits directly; other spellings ("+2", "1_0") by the general reader.
std::optional<std::int64_t> fd_channel(std::string_view token) {
    if (all_digits(token)) return channel_value(token);
    const auto channel = read_integer(token, 10);
    if (!channel) return std::nullopt;
    return channel->clamped(1, std::numeric_limits<std::int64_t>::max()) - 1;
}

}  // namespace

void parse_hex_data(std::span<const std::string_view> tokens, std::size_t expected_length, const std::string& path,
                    std::uint64_t line_number, std::vector<std::uint8_t>& out) {
    const std::size_t count = std::min(tokens.size(), expected_length);
    out.resize(count);
    bool invalid = false, out_of_range = false;
    for (std::size_t k = 0; k < count && !invalid; ++k) {
        const PayloadByte read = read_payload_byte(tokens[k], out[k]);
        invalid = read == PayloadByte::invalid;
        out_of_range |= read == PayloadByte::out_of_range;
    }
    check_payload(count, expected_length, invalid, out_of_range, path, line_number);
}

std::vector<std::uint8_t> parse_hex_data(std::span<const std::string_view> tokens, std::size_t expected_length,
                                         const std::string& path, std::uint64_t line_number) {
    std::vector<std::uint8_t> data;
    parse_hex_data(tokens, expected_length, path, line_number, data);
    return data;
}

bool parse_can_fd_asc_line(std::string_view line, const std::string& path, std::uint64_t line_number, CanFrame& frame) {
    // Every check looks at the first ten tokens at most, and asks only whether there are at least
    // that many; the payload tokens after them are read in place.
    constexpr std::size_t kHeadTokens = 10;
    std::array<std::string_view, kHeadTokens> tokens;
    std::size_t count = 0;
    for (std::size_t i = skip_blanks(line, 0); i < line.size() && count < kHeadTokens; i = skip_blanks(line, i)) {
        const std::size_t begin = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        tokens[count++] = line.substr(begin, i - begin);
    }
    if (count < 9 || !iequals(tokens[1], "canfd")) fail_fd(path, line_number, "行格式无效", {"asc_fd_line_format"});

    bool direction_first;
    if (is_direction(tokens[3]))
        direction_first = true;
    else if (is_direction(tokens[4]))
        direction_first = false;
    else
        fail_fd(path, line_number, "方向无效", {"asc_fd_direction"});
    const std::string_view direction = tokens[direction_first ? 3 : 4];
    const std::string_view can_id = tokens[direction_first ? 4 : 3];
    if (iequals(can_id, "errorframe")) return false;

    std::size_t k = 5;  // the BRS token
    if (direction_first && !is_flag(tokens[5])) {
        if (!is_message_name(tokens[5]) || count < 10)
            fail_fd(path, line_number, "报文名称或 BRS 字段无效", {"asc_fd_name_or_brs"});
        k = 6;
    }
    if (count < k + 4 || !is_flag(tokens[k]) || !is_flag(tokens[k + 1]))
        fail_fd(path, line_number, "BRS/ESI 字段无效", {"asc_fd_brs_esi"});
    if (!direction_first && (count < 10 || !iequals(tokens[7], "d")))
        fail_fd(path, line_number, "数据帧标识无效", {"asc_fd_data_marker"});

    const std::size_t dlc_index = direction_first ? k + 2 : 8;
    const std::size_t length_index = direction_first ? k + 3 : 9;
    const int dlc_base = direction_first ? 16 : 10;
    const std::string_view length_token = tokens[length_index];
    const auto dlc_number = read_integer(tokens[dlc_index], dlc_base);
    if (!all_digits(length_token) || !dlc_number)
        fail_fd(path, line_number, "DLC 或数据长度无效", {"asc_fd_dlc_or_length"});
    if (dlc_number->negative || dlc_number->exceeds_64_bits || dlc_number->low_bits >= kCanFdDlcLengths.size()) {
        const std::string stated = integer_decimal_text(tokens[dlc_index], dlc_base);
        fail_fd(path, line_number, "DLC " + stated + " 超出范围", {"asc_fd_dlc_range", {{"dlc", stated}}});
    }
    const auto dlc = static_cast<std::size_t>(dlc_number->low_bits);
    const std::size_t expected_length = kCanFdDlcLengths[dlc];
    const std::uint64_t data_length = digits_value(length_token);
    if (data_length == 0 && dlc != 0) return false;  // a remote frame
    if (data_length != expected_length)
        fail_fd(path, line_number,
                "DLC=" + std::to_string(dlc) + " 对应 " + std::to_string(expected_length) + " 字节，实际标记为 " +
                    std::string(without_leading_zeros(length_token)) + " 字节",
                {"asc_fd_dlc_length",
                 {{"dlc", dlc},
                  {"expected", expected_length},
                  {"stated", std::string(without_leading_zeros(length_token))}}});

    const auto timestamp = fd_timestamp(tokens[0]);
    if (!timestamp) fail_fd(path, line_number, "时间戳无效", {"asc_fd_timestamp"});
    std::uint32_t id = 0;
    bool extended = false;
    if (!try_parse_can_id(can_id, id, extended)) fail_fd(path, line_number, "标识符无效", {"asc_fd_identifier"});
    const std::size_t payload = static_cast<std::size_t>(length_token.data() + length_token.size() - line.data());
    read_payload_tokens(line, payload, expected_length, path, line_number, frame.data);
    const auto channel = fd_channel(tokens[2]);
    if (!channel) fail_fd(path, line_number, "通道无效", {"asc_fd_channel"});

    frame.timestamp = *timestamp;
    frame.can_id = id;
    frame.is_extended = extended;
    frame.channel = *channel;
    frame.is_fd = true;
    frame.is_rx = iequals(direction, "rx");
    frame.bitrate_switch = tokens[k] == "1";
    frame.error_state_indicator = tokens[k + 1] == "1";
    return true;
}

namespace {

// A token that ends at a blank or at the end of the line.
bool token_ends(std::string_view s, std::size_t i) { return i == s.size() || is_space(s[i]); }

// "0" or "1" as a whole token at s[i]; advances past it.
bool take_flag(std::string_view s, std::size_t& i, bool& flag) {
    if (i >= s.size() || (s[i] != '0' && s[i] != '1') || !token_ends(s, i + 1)) return false;
    flag = s[i++] == '1';
    return true;
}

// A message name as a whole token at s[i]; advances past it.
bool take_message_name(std::string_view s, std::size_t& i) {
    const std::size_t begin = i;
    while (i < s.size() && !is_space(s[i])) ++i;
    return is_message_name(s.substr(begin, i - begin));
}

// The payload as `expected_length` tokens of two hexadecimal digits each, from s[i].
bool take_plain_payload(std::string_view s, std::size_t i, std::size_t expected_length,
                        std::vector<std::uint8_t>& out) {
    const std::size_t n = s.size();
    out.resize(expected_length);
    // The usual layout, one space before each byte, read as the classic tail is; anything else
    // (other blanks, a bad byte) goes the general way below from the start.
    if (n - i >= 3 * expected_length && read_spaced_bytes(s.data() + i, expected_length, out.data()) &&
        token_ends(s, i + 3 * expected_length))
        return true;
    for (std::uint8_t& byte : out) {
        if (i + 3 <= n && is_space(s[i]) && !is_space(s[i + 1]))
            ++i;  // the usual single blank
        else
            i = skip_blanks(s, i);
        if (i + 2 > n || !(char_class(s[i]) & char_class(s[i + 1]) & hex) || !token_ends(s, i + 2)) return false;
        byte = static_cast<std::uint8_t>(nibble(s[i]) << 4 | nibble(s[i + 1]));
        i += 2;
    }
    return true;
}

}  // namespace

bool read_plain_can_fd_asc_line(std::string_view s, CanFrame& frame) {
    const std::size_t n = s.size();
    std::size_t i = skip_blanks(s, 0);

    // Time: the decimal spelling the full reader reads the exact fast way.
    std::size_t begin = i;
    i = skip_digits(s, i);
    if (i == begin) return false;
    if (i < n && s[i] == '.') {
        const std::size_t first = i + 1;
        i = skip_digits(s, first);
        if (i == first) return false;
    }
    if (!token_ends(s, i) || i == n) return false;
    const std::string_view time = s.substr(begin, i - begin);

    i = skip_blanks(s, i);
    if (!take_word(s, i, "canfd") || i == n || !is_space(s[i])) return false;

    begin = i = skip_blanks(s, i);
    i = skip_digits(s, i);
    if (i == begin || i == n || !is_space(s[i])) return false;
    const std::string_view channel = s.substr(begin, i - begin);

    i = skip_blanks(s, i);
    if (n - i < 3 || !is_direction(s.substr(i, 2)) || !is_space(s[i + 2])) return false;
    const bool is_rx = lower(s[i]) == 'r';

    // The identifier without a "0x" prefix, so neither "errorframe" nor another spelling passes.
    i = skip_blanks(s, i + 2);
    std::uint32_t id = 0;
    bool extended = false;
    i = take_hex_id(s, i, id, extended);
    if (i == 0) return false;

    i = skip_blanks(s, i);
    bool brs = false, esi = false;
    if (!take_flag(s, i, brs)) {
        if (!take_message_name(s, i)) return false;
        i = skip_blanks(s, i);
        if (!take_flag(s, i, brs)) return false;
    }
    i = skip_blanks(s, i);
    if (!take_flag(s, i, esi)) return false;

    // One hexadecimal DLC digit, then the data length it requires (a remote frame's 0 goes the full way).
    i = skip_blanks(s, i);
    if (i >= n || !is_hex(s[i]) || !token_ends(s, i + 1)) return false;
    const std::size_t expected_length = kCanFdDlcLengths[nibble(s[i])];
    begin = i = skip_blanks(s, i + 1);
    std::uint64_t data_length = 0;
    i = take_digits(s, i, data_length);
    if (i == begin || i - begin > 3 || !token_ends(s, i) || data_length != expected_length) return false;

    if (!take_plain_payload(s, i, expected_length, frame.data)) return false;
    frame.timestamp = timestamp_value(time);
    frame.can_id = normalize_message_id(id);
    frame.is_extended = extended;
    frame.channel = channel_value(channel);
    frame.is_fd = true;
    frame.is_rx = is_rx;
    frame.bitrate_switch = brs;
    frame.error_state_indicator = esi;
    return true;
}

std::optional<CanFrame> parse_can_fd_asc_line(std::string_view line, const std::string& path,
                                              std::uint64_t line_number) {
    CanFrame frame;
    if (!parse_can_fd_asc_line(line, path, line_number, frame)) return std::nullopt;
    return frame;
}

}  // namespace tolvane
