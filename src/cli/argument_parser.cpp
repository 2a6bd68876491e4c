#include "cli/argument_parser.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

#include "common/ascii.hpp"

namespace tolvane::cli {
namespace {

constexpr std::size_t kLineWidth = 80;
constexpr std::size_t kHelpColumn = 24;
const char* const kHelpKey = "help";

std::string strip(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    return text.substr(first, last - first + 1);
}

// Tells "-5", "-.5" and "-1.5" from options so that they can stand as values. "-5." and "-1e5" do
// not count and are taken for options; such a value has to be joined to its option, as in
// "--time-start=-1e5".
bool is_negative_number(const std::string& text) {
    if (text.size() < 2 || text[0] != '-') return false;
    std::size_t i = 1;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return true;  // -5
    if (text[i] != '.' || i + 1 == text.size()) return false;
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i == text.size();  // -.5, -1.5
}

// An argument that starts an option rather than being a value.
bool looks_like_option(const std::string& text) {
    return text.size() > 1 && text[0] == '-' && !is_negative_number(text);
}

std::optional<double> to_real(const std::string& raw) {
    const std::string text = strip(raw);
    // strtod also reads hexadecimal, so an x anywhere rules the text out: "0x10" is refused
    // instead of becoming 16.
    if (text.empty() || text.find_first_of("xX") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, which refuses "1.5s"; blanks at the end were stripped
    // beforehand and do no harm.
    if (end != text.c_str() + text.size()) return std::nullopt;
    // Seconds on a time axis: "nan", "inf" and magnitudes beyond the double range are no limits.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

enum class IntegerParse { ok, invalid, out_of_range };

IntegerParse to_integer(const std::string& raw, long long& value) {
    std::string text = strip(raw);
    // from_chars accepts no leading plus, so one is removed: "+5" reads as 5, while "++5" is
    // invalid.
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    if (text.empty() || text[0] == '+') return IntegerParse::invalid;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Checked before the range, because from_chars runs past all the digits even on overflow: a
    // number too large but followed by letters is invalid rather than out of range.
    if (end != text.data() + text.size()) return IntegerParse::invalid;
    if (error == std::errc::result_out_of_range) return IntegerParse::out_of_range;
    return error == std::errc{} ? IntegerParse::ok : IntegerParse::invalid;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string argument_prefix(const OptionSpec& option) { return "argument " + option.name + ": "; }

// Writes out each number of the inclusive range, {1, 3} as "1, 2, 3", so it suits short ranges.
std::string choices_text(std::pair<long long, long long> range) {
    std::string text;
    for (long long n = range.first; n <= range.second; ++n) {
        if (!text.empty()) text += ", ";
        text += std::to_string(n);
    }
    return text;
}

OptionValue convert(const OptionSpec& option, const std::string& raw) {
    switch (option.kind) {
        case ValueKind::real:
            if (auto value = to_real(raw)) return *value;
            throw ArgumentError(argument_prefix(option) + "invalid float value: " + quoted(raw));
        case ValueKind::integer: {
            long long value = 0;
            const IntegerParse result = to_integer(raw, value);
            if (result == IntegerParse::invalid)
                throw ArgumentError(argument_prefix(option) + "invalid int value: " + quoted(raw));
            // An overflow leaves value at 0, so the result is tested as well. With a range of 1 to
            // 8, both 9 and a number of thirty digits report an invalid choice; without a range
            // the overflow is reported as an invalid int below.
            if (option.integer_range && (result == IntegerParse::out_of_range || value < option.integer_range->first ||
                                         value > option.integer_range->second))
                throw ArgumentError(argument_prefix(option) + "invalid choice: " + strip(raw) + " (choose from " +
                                    choices_text(*option.integer_range) + ")");
            if (result == IntegerParse::out_of_range)
                throw ArgumentError(argument_prefix(option) + "invalid int value: " + quoted(raw));
            return value;
        }
        case ValueKind::flag: return true;
        case ValueKind::text: break;
    }
    return raw;
}

std::string usage_part(const OptionSpec& option) {
    if (option.key == kHelpKey) return "-h";
    return option.kind == ValueKind::flag ? option.name : option.name + " " + option.value_name;
}

std::string invocation(const OptionSpec& option) { return option.key == kHelpKey ? "-h, --help" : usage_part(option); }

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + temporary string.
std::string enclosed(const char* open, const std::string& inner, const char* close) {
    std::string text(open);
    text += inner;
    text += close;
    return text;
}

// The pointer leads into the vector, so it must not be kept while options are being added.
const OptionSpec* named(const std::vector<OptionSpec>& options, const std::string& name) {
    const auto it = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.name == name; });
    return it == options.end() ? nullptr : &*it;
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty()) text += separator;
        text += item;
    }
    return text;
}

// "  NAME    help", the help starting in its column, or on the next line after a long name.
std::string help_line(const std::string& name, const std::string& help) {
    std::string line = "  " + name;
    // The name needs two blanks after it: 20 characters plus the indent of 2 make 22 and still fit
    // before column 24, while 21 characters move the help to the next line.
    if (line.size() + 2 <= kHelpColumn) {
        line.append(kHelpColumn - line.size(), ' ');
    } else {
        line += "\n" + std::string(kHelpColumn, ' ');
    }
    return line + help + "\n";
}

}  // namespace

ArgumentParser::ArgumentParser(std::string program_name, std::string description)
    : program_name_(std::move(program_name)), description_(std::move(description)) {
    // Help is an ordinary entry at the front of options_, so it takes part in prefix matching and
    // is listed first; parse recognises it by its key.
    OptionSpec help;
    help.name = "--help";
    help.key = kHelpKey;
    help.kind = ValueKind::flag;
    help.help = "显示此帮助信息并退出";
    options_.push_back(std::move(help));
}

ArgumentParser& ArgumentParser::add_option(OptionSpec option) {
    // An option that takes a value but has no name for it gets one from its key; a flag takes no
    // value and needs none.
    if (option.value_name.empty() && option.kind != ValueKind::flag) {
        option.value_name = ascii_upper(option.key);
        std::ranges::replace(option.value_name, '-', '_');
    }
    options_.push_back(std::move(option));
    return *this;
}

ArgumentParser& ArgumentParser::add_positional(PositionalSpec positional) {
    positionals_.push_back(std::move(positional));
    return *this;
}

ArgumentParser& ArgumentParser::add_required_exclusive_group(std::vector<std::string> names) {
    exclusive_groups_.push_back(std::move(names));
    return *this;
}

// An exact name wins before prefixes are tried, so an option whose name begins another's stays
// reachable. With "--time-start" and "--time-end" declared, "--time-s" finds the first and
// "--time" is ambiguous. Hidden options are candidates too.
const OptionSpec* ArgumentParser::resolve(const std::string& name) const {
    if (const OptionSpec* exact = named(options_, name)) return exact;
    std::vector<const OptionSpec*> candidates;
    for (const auto& option : options_)
        if (option.name.starts_with(name)) candidates.push_back(&option);
    if (candidates.size() > 1) {
        std::vector<std::string> names;
        for (const auto* option : candidates) names.push_back(option->name);
        throw ArgumentError("ambiguous option: " + name + " could match " + join(names, ", "));
    }
    return candidates.empty() ? nullptr : candidates.front();
}

const std::vector<std::string>* ArgumentParser::group_of(const std::string& name) const {
    for (const auto& group : exclusive_groups_)
        if (std::find(group.begin(), group.end(), name) != group.end()) return &group;
    return nullptr;
}

ParsedArguments ArgumentParser::parse(const std::vector<std::string>& arguments) const {
    ParsedArguments parsed;
    std::set<std::string> seen;
    std::vector<std::string> unrecognized;
    std::vector<std::string> loose;  // the positionals' values, in order
    bool options_ended = false;
    const bool one_repeats = std::any_of(positionals_.begin(), positionals_.end(),
                                         [](const PositionalSpec& positional) { return positional.repeatable; });

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options_ended || !looks_like_option(argument)) {
            (one_repeats || loose.size() < positionals_.size() ? loose : unrecognized).push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        if (argument == "-h") throw HelpRequested{};
        if (!argument.starts_with("--")) {
            unrecognized.push_back(argument);
            continue;
        }

        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        std::optional<std::string> explicit_value;
        if (equals != std::string::npos) explicit_value = argument.substr(equals + 1);

        const OptionSpec* option = resolve(name);
        if (option == nullptr) {
            unrecognized.push_back(argument);
            continue;
        }
        if (option->key == kHelpKey) throw HelpRequested{};

        OptionValue value = true;
        if (option->kind == ValueKind::flag) {
            if (explicit_value)
                throw ArgumentError(argument_prefix(*option) + "ignored explicit argument " + quoted(*explicit_value));
        } else {
            if (!explicit_value) {
                if (i + 1 >= arguments.size() || looks_like_option(arguments[i + 1]))
                    throw ArgumentError(argument_prefix(*option) + "expected one argument");
                explicit_value = arguments[++i];
            }
            value = convert(*option, *explicit_value);
        }

        if (const auto* group = group_of(option->name)) {
            for (const auto& other : *group)
                if (other != option->name && seen.contains(other))
                    throw ArgumentError(argument_prefix(*option) + "not allowed with argument " + other);
        }
        seen.insert(option->name);
        if (option->repeatable && std::holds_alternative<std::string>(value))
            parsed.append(option->key, std::get<std::string>(std::move(value)));
        else
            parsed.set(option->key, std::move(value));
    }

    std::vector<std::string> missing;
    // A repeatable positional takes what the others leave over.
    const std::size_t spare = loose.size() > positionals_.size() ? loose.size() - positionals_.size() : 0;
    std::size_t next = 0;
    for (const PositionalSpec& positional : positionals_) {
        if (next >= loose.size()) {
            missing.push_back(positional.name);
        } else if (positional.repeatable) {
            for (std::size_t taken = 0; taken <= spare; ++taken) parsed.append(positional.key, loose[next++]);
        } else {
            parsed.set(positional.key, loose[next++]);
        }
    }
    for (const auto& option : options_)
        if (option.required && !seen.contains(option.name)) missing.push_back(option.name);
    if (!missing.empty()) throw ArgumentError("the following arguments are required: " + join(missing, ", "));

    for (const auto& group : exclusive_groups_) {
        const bool given =
            std::any_of(group.begin(), group.end(), [&](const auto& name) { return seen.contains(name); });
        if (given) continue;
        std::vector<std::string> shown;
        for (const auto& name : group) {
            const OptionSpec* option = named(options_, name);
            if (option && !option->hidden) shown.push_back(name);
        }
        throw ArgumentError("one of the arguments " + join(shown, " ") + " is required");
    }

    if (!unrecognized.empty()) throw ArgumentError("unrecognized arguments: " + join(unrecognized, " "));
    return parsed;
}

std::string ArgumentParser::format_usage() const {
    std::vector<std::string> parts;
    std::set<std::string> grouped;
    for (const auto& option : options_) {
        if (option.hidden || grouped.contains(option.name)) continue;
        if (const auto* group = group_of(option.name)) {
            std::vector<std::string> members;
            for (const auto& name : *group) {
                grouped.insert(name);
                const OptionSpec* member = named(options_, name);
                if (member && !member->hidden) members.push_back(usage_part(*member));
            }
            parts.push_back(members.size() > 1 ? enclosed("(", join(members, " | "), ")") : join(members, ""));
        } else if (option.required) {
            parts.push_back(usage_part(option));
        } else {
            parts.push_back(enclosed("[", usage_part(option), "]"));
        }
    }
    for (const auto& positional : positionals_)
        parts.push_back(positional.repeatable ? positional.name + " [" + positional.name + " ...]" : positional.name);

    const std::string lead = "usage: " + program_name_ + " ";
    const std::string indent(lead.size(), ' ');
    std::string text = lead;
    std::size_t column = lead.size();
    bool line_empty = true;
    for (const auto& part : parts) {
        if (!line_empty && column + 1 + part.size() > kLineWidth) {
            text += "\n" + indent;
            column = indent.size();
            line_empty = true;
        }
        if (!line_empty) {
            text += " ";
            ++column;
        }
        text += part;
        column += part.size();
        line_empty = false;
    }
    return text + "\n";
}

std::string ArgumentParser::format_help() const {
    std::string text = format_usage() + "\n" + description_ + "\n";
    if (!positionals_.empty()) {
        text += "\npositional arguments:\n";
        for (const auto& positional : positionals_) text += help_line(positional.name, positional.help);
    }
    text += "\noptions:\n";
    for (const auto& option : options_)
        if (!option.hidden) text += help_line(invocation(option), option.help);
    return text;
}

}  // namespace tolvane::cli
