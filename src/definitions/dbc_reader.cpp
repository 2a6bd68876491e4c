#include "definitions/dbc_reader.hpp"

#include <limits>
#include <optional>
#include <unordered_map>

#include "common/errors.hpp"
#include "common/regex.hpp"
#include "common/text_lines.hpp"
#include "definitions/dbc_value_tables.hpp"
#include "definitions/number_text.hpp"

namespace tolvane {
namespace {

struct CurrentMessage {
    MessageIdentity identity;
    std::string name;
};

std::optional<std::int64_t> digits_value(std::string_view digits, std::int64_t maximum) {
    // Saturated at `maximum`, so never empty: the file format sets no bound on these numbers,
    // and loading accepts them all. A start bit or length beyond any payload stays beyond it,
    // and the decoder refuses such a signal with its own message once a frame of it arrives;
    // a multiplex value above 2^63 - 1 becomes 2^63 - 1, which no multiplexer shorter than
    // 63 bits can show.
    std::int64_t value = 0;
    for (char c : digits) {
        if (value > (maximum - (c - '0')) / 10) return maximum;
        value = value * 10 + (c - '0');
    }
    return value;
}

double number_or_fail(std::string_view text) {
    if (const auto value = read_float(text)) return *value;
    throw ValueError("无法将“" + std::string(text) + "”读作数值", {"dbc_not_a_number", {{"text", std::string(text)}}});
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view without_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The unit of a signal line from what follows its factor and offset: `[min|max] "unit"`.
// A line that writes no unit in quotes there has none.
std::string unit_from(std::string_view rest) {
    rest = without_blanks(rest);
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return {};
        rest = without_blanks(rest.substr(close + 1));
    }
    if (!rest.starts_with('"')) return {};
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return {};
    return std::string(without_blanks(rest.substr(1, close - 1)));
}

SignalDefinition signal_from(const Regex::Match& m, std::string_view line, const CurrentMessage& message) {
    const auto start_bit = digits_value(m.group(3), std::numeric_limits<int>::max());
    const auto length = digits_value(m.group(4), std::numeric_limits<int>::max());
    if (*start_bit < 0 || *length <= 0) throw ValueError("起始位必须非负且长度必须大于 0", {"bit_range_invalid"});

    SignalDefinition signal;
    signal.message_id = message.identity.message_id;
    signal.is_extended = message.identity.is_extended;
    signal.message_name = message.name;
    signal.name = std::string(m.group(1));
    signal.start_bit = static_cast<int>(*start_bit);
    signal.length = static_cast<int>(*length);
    signal.byte_order = m.group(5) == "1" ? ByteOrder::little : ByteOrder::big;
    signal.is_signed = m.group(6) == "-";
    signal.factor = number_or_fail(m.group(7));
    signal.offset = number_or_fail(m.group(8));
    const std::string_view token = m.group(2);
    signal.is_multiplexer = token == "M";
    if (token.size() > 1) {
        const auto value = digits_value(token.substr(1), std::numeric_limits<std::int64_t>::max());
        signal.multiplex_value = *value;
    }
    const std::string_view whole = m.group(0);
    signal.unit = unit_from(line.substr(static_cast<std::size_t>(whole.data() - line.data()) + whole.size()));
    return signal;
}

// A "SIG_VALTYPE_" line, kept until every signal is read: it may stand anywhere in the file.
struct ValueTypeStatement {
    MessageIdentity message;
    std::string signal_name;
    ValueType type;
    std::uint64_t line_number;
};

std::optional<ValueTypeStatement> value_type_from(const Regex::Match& m, std::uint64_t line_number) {
    const std::string_view type = m.group(3);
    ValueType value_type;
    if (type == "0")
        value_type = ValueType::integer;
    else if (type == "1")
        value_type = ValueType::ieee_float;
    else if (type == "2")
        value_type = ValueType::ieee_double;
    else
        return std::nullopt;  // no type this reader knows: skipped, as other unknown lines are
    return ValueTypeStatement{dbc_message_identity(m.group(1)), std::string(m.group(2)), value_type, line_number};
}

// Sets the declared types; a float of other than 32 bits or a double of other than 64 bits
// cannot be read as one and fails, naming the signal. The later of two statements wins.
void apply_value_types(const std::vector<ValueTypeStatement>& statements, SignalDefinitions& signals,
                       const std::string& path) {
    if (statements.empty()) return;
    std::unordered_map<std::string, const ValueTypeStatement*> by_signal;
    const auto target = [](const MessageIdentity& message, std::string_view name) {
        return std::to_string(message.message_id) + (message.is_extended ? "x " : " ") + std::string(name);
    };
    for (const ValueTypeStatement& statement : statements)
        by_signal.insert_or_assign(target(statement.message, statement.signal_name), &statement);
    for (SignalDefinition& signal : signals) {
        const auto found = by_signal.find(target(MessageIdentity{signal.message_id, signal.is_extended}, signal.name));
        if (found == by_signal.end()) continue;
        const ValueTypeStatement& statement = *found->second;
        signal.value_type = statement.type;
        const int bits = ieee_bits(statement.type);
        if (bits != 0 && signal.length != bits)
            throw ValueError(path + ":" + std::to_string(statement.line_number) + " 的信号 " + signal.key() +
                                 " 声明为 " + std::to_string(bits) + " 位 IEEE 浮点数，但其长度为 " +
                                 std::to_string(signal.length) + " 位",
                             {"dbc_float_length",
                              {{"path", path},
                               {"line", statement.line_number},
                               {"signal", signal.key()},
                               {"bits", bits},
                               {"length", signal.length}}});
    }
}

}  // namespace

SignalDefinitions parse_dbc(const std::string& path) {
    static const Regex message_pattern(kDbcMessagePattern);
    static const Regex signal_pattern(kDbcSignalPattern);
    static const Regex value_type_pattern(kDbcValueTypePattern);
    Regex::Match message_match(message_pattern);
    Regex::Match signal_match(signal_pattern);
    Regex::Match value_type_match(value_type_pattern);

    // Checked before reading: the signals of a file this large would not fit in memory.
    if (const std::optional<std::uint64_t> size = file_size(path); size && *size > kMaxDbcFileSize)
        throw ValueError(path + " 超过 " + std::to_string(kMaxDbcFileSize >> 20) + " MiB，不能作为 DBC 文件读取",
                         {"dbc_too_large", {{"path", path}, {"limit", kMaxDbcFileSize >> 20}}});
    TextLineReader lines(path);
    SignalDefinitions signals;
    std::optional<CurrentMessage> message;
    std::string_view line;
    DbcValueStatements value_statements;
    std::vector<ValueTypeStatement> value_types;
    while (lines.next(line)) {
        if (message_pattern.search(line, message_match)) {
            value_statements.interrupt();
            message = CurrentMessage{dbc_message_identity(message_match.group(1)), std::string(message_match.group(2))};
            continue;
        }
        if (message && signal_pattern.search(line, signal_match)) {
            value_statements.interrupt();
            try {
                signals.push_back(signal_from(signal_match, line, *message));
            } catch (const ValueError& error) {
                throw ValueError(
                    path + ":" + std::to_string(lines.line_number()) + " 的信号定义无效：" + error.what(),
                    {"dbc_invalid_signal", {{"path", path}, {"line", lines.line_number()}, {"reason", error}}});
            }
            continue;
        }
        if (line.find("SIG_VALTYPE_") != std::string_view::npos && value_type_pattern.search(line, value_type_match)) {
            value_statements.interrupt();
            if (auto statement = value_type_from(value_type_match, lines.line_number()))
                value_types.push_back(std::move(*statement));
            continue;
        }
        value_statements.take(line);
    }
    value_statements.attach_to(signals);
    apply_value_types(value_types, signals, path);
    if (signals.empty())
        throw ValueError("未在 " + path + " 中找到可解析的 DBC 信号定义", {"dbc_no_signals", {{"path", path}}});
    return signals;
}

}  // namespace tolvane
