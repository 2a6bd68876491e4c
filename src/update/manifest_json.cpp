/*
 * Checks a text against the JSON grammar and, in the same pass, writes the copy that the JSON
 * library will parse. Each reading method advances the position in the input and appends what it
 * accepted to the shared output; a false result abandons the whole read, so half-written output is
 * never returned. White space between tokens is dropped, numbers shrink to one digit and a
 * replaced escape keeps its length, so the copy never outgrows the input.
 */
#include "update/manifest_json.hpp"

#include <vector>

namespace tolvane {
namespace {

class GrammarReader {
public:
    // Only a view is kept, so the text must outlive the reader.
    explicit GrammarReader(std::string_view json) : in_(json) { out_.reserve(json.size()); }

    std::optional<std::string> read() {
        // Anything but white space after the value fails the read, as in "1,2". The output is
        // moved out, so a reader serves one call.
        if (!value() || (skip_space(), at_ != in_.size())) return std::nullopt;
        return std::move(out_);
    }

private:
    bool at_end() const { return at_ == in_.size(); }
    // The NUL returned at the end matches no token, so callers need no end test of their own.
    char peek() const { return at_end() ? '\0' : in_[at_]; }
    bool take(char c) {
        if (peek() != c) return false;
        out_ += c;
        ++at_;
        return true;
    }
    void skip_space() {
        while (!at_end() && (in_[at_] == ' ' || in_[at_] == '\t' || in_[at_] == '\n' || in_[at_] == '\r')) ++at_;
    }
    bool take_digits() {
        const std::size_t start = at_;
        while (!at_end() && in_[at_] >= '0' && in_[at_] <= '9') ++at_;
        return at_ > start;
    }

    // One value; objects and arrays on a stack of their own instead of the call stack.
    bool value() {
        // For {"a":[1]} the stack grows to '{', '[' and shrinks again as each is closed, giving
        // {"a":[0]}.
        std::vector<char> open;  // '{' or '[' of each container being read
        for (;;) {
            skip_space();
            if (take('{')) {
                skip_space();
                if (!take('}')) {  // not empty: its first member's value comes next
                    open.push_back('{');
                    if (!member_name()) return false;
                    continue;
                }
            } else if (take('[')) {
                skip_space();
                if (!take(']')) {
                    open.push_back('[');
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // after a value: close containers, or go on to the next element
            for (;;) {
                if (open.empty()) return true;
                skip_space();
                // A comma commits to another element: in "[1,]" the outer loop then meets ']',
                // which is no scalar, and fails.
                if (take(',')) {
                    if (open.back() == '{' && !member_name()) return false;
                    break;
                }
                if (!take(open.back() == '{' ? '}' : ']')) return false;
                open.pop_back();
            }
        }
    }

    // A member's name and its colon.
    bool member_name() {
        skip_space();
        if (!string()) return false;
        skip_space();
        return take(':');
    }

    bool scalar() {
        const char c = peek();
        if (c == '"') return string();
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        for (std::string_view word : {"true", "false", "null"}) {
            if (in_.substr(at_).starts_with(word)) {
                out_ += word;
                at_ += word.size();
                return true;
            }
        }
        return false;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, written as 0.
    bool number() {
        if (peek() == '-') ++at_;
        // A leading zero ends the integer part, so in "01" the 1 is left over and the caller
        // refuses it.
        if (peek() == '0')
            ++at_;
        else if (!take_digits())
            return false;
        if (peek() == '.') {
            ++at_;
            if (!take_digits()) return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            if (!take_digits()) return false;
        }
        // Nothing was copied while reading, so "-12.5e3" leaves just "0" in the output.
        out_ += '0';
        return true;
    }

    // Four hexadecimal digits after "\u"; none when they are not.
    std::optional<unsigned> hex4(std::size_t from) const {
        // Callers pass a position no greater than the input's size, otherwise this unsigned
        // subtraction would wrap.
        if (in_.size() - from < 4) return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = from; i < from + 4; ++i) {
            const char c = in_[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return value;
    }

    // Copies member names and text values alike, keeping escapes as written except those of lone
    // surrogates.
    bool string() {
        if (!take('"')) return false;
        for (;;) {
            if (at_end()) return false;
            const char c = in_[at_];
            if (c == '"') return take('"');
            // Control characters must be escaped inside a JSON string, so a raw line break fails
            // here.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out_ += c;
                ++at_;
                continue;
            }
            if (in_.size() - at_ < 2) return false;
            const char escaped = in_[at_ + 1];
            if (escaped != 'u') {
                if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) return false;
                out_.append(in_.substr(at_, 2));
                at_ += 2;
                continue;
            }
            const auto unit = hex4(at_ + 2);
            if (!unit) return false;
            const bool high = *unit >= 0xD800 && *unit <= 0xDBFF;
            const bool low = *unit >= 0xDC00 && *unit <= 0xDFFF;
            // The four digits just read guarantee that position at_ + 6 is within the input or at
            // its end.
            if (high && in_.substr(at_ + 6).starts_with("\\u")) {
                const auto next = hex4(at_ + 8);
                if (next && *next >= 0xDC00 && *next <= 0xDFFF) {  // a pair: one character
                    out_.append(in_.substr(at_, 12));
                    at_ += 12;
                    continue;
                }
            }
            out_.append(high || low ? std::string_view("\\ufffd") : in_.substr(at_, 6));
            at_ += 6;
        }
    }

    std::string_view in_;
    std::size_t at_ = 0;
    std::string out_;
};

}  // namespace

std::optional<std::string> library_readable_json(std::string_view json) { return GrammarReader(json).read(); }

}  // namespace tolvane
