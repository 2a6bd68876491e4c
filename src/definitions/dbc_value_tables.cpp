/*
 * Collects the VAL_ statements of a DBC text from lines handed over one at a time and puts their
 * texts on the matching signals. take() buffers an unfinished statement in pending_, finish()
 * looks for its closing semicolon and has parse_value_statement() read it, and attach_to() merges
 * the gathered tables by message and signal name. open_ is true exactly while pending_ holds an
 * unfinished statement. attach_to() uses only statements already closed, so it belongs after the
 * last line has been taken.
 */
#include "definitions/dbc_value_tables.hpp"

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include "common/white_space.hpp"

namespace tolvane {
namespace {

// A statement longer than this is not one a tool wrote; it is dropped rather than held.
constexpr std::size_t kMaxStatementBytes = 1 << 20;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A cursor over text it does not own; the views word() returns point into that text. peek() and
// advance() do not check for the end, so done() has to be tested first.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void skip_blanks() {
        while (at_ < text_.size() && is_ascii_space(text_[at_])) ++at_;
    }
    bool done() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }
    void advance() { ++at_; }

    // A run of characters up to the next blank; empty at the end.
    std::string_view word() {
        // Stopping at ";" as well lets "Sig;" yield "Sig" and leaves the semicolon for the caller
        // to find.
        const std::size_t start = at_;
        while (at_ < text_.size() && !is_ascii_space(text_[at_]) && text_[at_] != ';') ++at_;
        return text_.substr(start, at_ - start);
    }

    // A quoted text with \" and \\ as escapes.
    std::optional<std::string> quoted() {
        if (done() || peek() != '"') return std::nullopt;
        advance();
        std::string out;
        while (!done()) {
            const char c = peek();
            advance();
            if (c == '"') return out;
            // A backslash before any other character stays in the text as written.
            if (c == '\\' && !done() && (peek() == '"' || peek() == '\\')) {
                out += peek();
                advance();
                continue;
            }
            out += c;
        }
        // The closing quote never came, so the partial text is discarded.
        return std::nullopt;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

std::optional<std::int64_t> integer_of(std::string_view word) {
    bool negative = false;
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    if (word.empty()) return std::nullopt;
    // Accumulated as a negative number so that the most negative value fits too.
    std::int64_t value = 0;
    constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
    for (char c : word) {
        if (!is_digit(c)) return std::nullopt;
        const int digit = c - '0';
        // Tests the bound before multiplying, since signed overflow is undefined. With value at
        // -922337203685477580, a digit 8 just passes and gives the lowest int64, while a 9 moves
        // the bound to -922337203685477579 and is refused.
        if (value < (kLowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // 9223372036854775808 without a minus has no int64 counterpart, and negating the lowest value
    // would overflow.
    if (value == kLowest) return std::nullopt;
    return -value;
}

bool all_digits(std::string_view word) {
    if (word.empty()) return false;
    for (char c : word)
        if (!is_digit(c)) return false;
    return true;
}

// Where the statement in `text` ends (just past its ";"), or npos; `in_quote` tells
// whether the text stops inside a quoted text.
std::size_t statement_end(std::string_view text, bool& in_quote) {
    in_quote = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Must treat escapes as Scanner::quoted() does; otherwise an escaped quote would end the
        // text early and a ";" inside it would cut the statement short.
        if (in_quote) {
            if (c == '\\' && i + 1 < text.size())
                ++i;
            else if (c == '"')
                in_quote = false;
        } else if (c == '"') {
            in_quote = true;
        } else if (c == ';') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

bool starts_statement(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && is_ascii_space(line[i])) ++i;
    line.remove_prefix(i);
    // The blank after the keyword keeps longer keywords such as "VAL_TABLE_" from matching.
    return line.size() > 4 && line.starts_with("VAL_") && is_ascii_space(line[4]);
}

// A later line may carry on an open statement with values, texts or its ";"; a line that
// starts with a keyword or a name begins something else.
bool can_continue(std::string_view line, bool in_quote) {
    // Inside a text any line is content, even one that looks like a keyword.
    if (in_quote) return true;
    for (char c : line) {
        if (is_ascii_space(c)) continue;
        return is_digit(c) || c == '-' || c == '+' || c == '"' || c == ';';
    }
    // A blank line leaves the statement open.
    return true;
}

}  // namespace

// The characters are not checked here, so callers must pass digits only. "2147483649" is
// 0x80000001, which gives identifier 1 with the extended flag set.
MessageIdentity dbc_message_identity(std::string_view digits) {
    std::uint32_t raw = 0;
    for (char c : digits) raw = raw * 10u + static_cast<std::uint32_t>(c - '0');
    return MessageIdentity{normalize_message_id(raw), (raw & 0x80000000u) != 0};
}

std::optional<DbcValueStatement> parse_value_statement(std::string_view text) {
    Scanner scan(text);
    scan.skip_blanks();
    if (scan.word() != "VAL_") return std::nullopt;
    scan.skip_blanks();
    const std::string_view id = scan.word();
    if (!all_digits(id)) return std::nullopt;
    scan.skip_blanks();
    const std::string_view signal = scan.word();
    if (signal.empty()) return std::nullopt;

    DbcValueStatement statement{dbc_message_identity(id), std::string(signal), {}};
    for (;;) {
        scan.skip_blanks();
        // Text that runs out before the ";" rejects the whole statement, including the pairs
        // already read.
        if (scan.done()) return std::nullopt;
        if (scan.peek() == ';') break;
        // A blank must separate value and text: 1"On" is taken as one word, which is no integer.
        const auto value = integer_of(scan.word());
        if (!value) return std::nullopt;
        scan.skip_blanks();
        auto description = scan.quoted();
        if (!description) return std::nullopt;
        statement.table.push_back(ValueDescription{*value, std::move(*description)});
    }
    scan.advance();
    scan.skip_blanks();
    if (!scan.done()) return std::nullopt;
    return statement;
}

bool DbcValueStatements::take(std::string_view line) {
    if (open_) {
        bool in_quote = false;
        // Called only for in_quote; an open statement has no ending ";" yet.
        statement_end(pending_, in_quote);
        // A line that drops the open statement is not lost: it falls through and may start a
        // statement of its own.
        if (!can_continue(line, in_quote) || pending_.size() + line.size() > kMaxStatementBytes) {
            pending_.clear();
            open_ = false;
        } else {
            // The line break keeps the last word of one line from fusing with the first of the
            // next; within a text it becomes part of that text.
            pending_ += '\n';
            pending_ += line;
            finish();
            return true;
        }
    }
    if (!starts_statement(line)) return false;
    pending_.assign(line);
    open_ = true;
    finish();
    return true;
}

void DbcValueStatements::finish() {
    bool in_quote = false;
    const std::size_t end = statement_end(pending_, in_quote);
    // The statement stays open, and the next take() continues it.
    if (end == std::string::npos) return;
    if (auto statement = parse_value_statement(std::string_view(pending_).substr(0, end)))
        statements_.push_back(std::move(*statement));
    // Anything after the ";" on the same line is not part of a statement we use.
    pending_.clear();
    open_ = false;
}

void DbcValueStatements::interrupt() {
    pending_.clear();
    open_ = false;
}

void DbcValueStatements::attach_to(SignalDefinitions& signals) const {
    if (statements_.empty()) return;
    using Target = std::pair<MessageIdentity, std::string_view>;
    // Target keys view the names held in statements_, which this const method leaves unchanged, so
    // they stay valid while the map lives.
    struct TargetHash {
        std::size_t operator()(const Target& t) const noexcept {
            return MessageIdentityHash{}(t.first) ^ (std::hash<std::string_view>{}(t.second) << 1);
        }
    };
    // position maps a raw value to its index in entries, which finds duplicates without a search
    // and keeps file order.
    struct Table {
        ValueTable entries;
        std::unordered_map<std::int64_t, std::size_t> position;
    };
    std::unordered_map<Target, Table, TargetHash> tables;
    for (const DbcValueStatement& statement : statements_) {
        Table& table = tables[Target{statement.message, statement.signal_name}];
        for (const ValueDescription& entry : statement.table) {
            // A repeated value keeps its first place but takes the later text: 1 "A", 2 "B", then
            // 1 "C" ends as 1 "C", 2 "B".
            const auto [it, added] = table.position.try_emplace(entry.raw_value, table.entries.size());
            if (added)
                table.entries.push_back(entry);
            else
                table.entries[it->second].text = entry.text;
        }
    }
    for (SignalDefinition& signal : signals) {
        const auto found = tables.find(Target{MessageIdentity{signal.message_id, signal.is_extended}, signal.name});
        // Copied rather than moved, because several signals may share message and name. Signals
        // without a statement keep the table they had.
        if (found != tables.end()) signal.value_table = found->second.entries;
    }
}

}  // namespace tolvane
