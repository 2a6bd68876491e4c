#pragma once
// A small long-option parser with the behaviour users of common option parsers expect:
// unambiguous prefixes, "--opt=value" or "--opt value", typed values, one required
// mutually exclusive group, required positional texts, usage errors reported with the
// usage line.
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tolvane::cli {

enum class ValueKind { text, real, integer, flag };

struct OptionSpec {
    std::string name;  // "--log"
    std::string key;   // where the value goes; options may share one
    ValueKind kind = ValueKind::text;
    std::string value_name;  // shown after the name in usage and help
    std::string help;
    bool hidden = false;  // accepted but absent from usage and help
    bool required = false;
    std::optional<std::pair<long long, long long>> integer_range;  // inclusive choices
    bool repeatable = false;  // a text option given several times keeps every value (texts())
};

// A required text taken from the arguments that are no options, in declaration order.
struct PositionalSpec {
    std::string name;  // shown in usage and help ("INPUT")
    std::string key;
    std::string help;
    bool repeatable = false;  // takes every text the other positionals leave (texts()); one at most
};

using OptionValue = std::variant<std::string, double, long long, bool, std::vector<std::string>>;

// Values by key; options not given are absent.
class ParsedArguments {
public:
    void set(const std::string& key, OptionValue value) { values_[key] = std::move(value); }
    void append(const std::string& key, std::string value) {
        values_[key] = value;
        repeated_[key].push_back(std::move(value));
    }
    std::optional<std::string> text(const std::string& key) const { return get<std::string>(key); }
    // Every value of a repeatable option in command-line order (the last one is text()).
    std::vector<std::string> texts(const std::string& key) const {
        const auto it = repeated_.find(key);
        return it == repeated_.end() ? std::vector<std::string>{} : it->second;
    }
    std::optional<double> real(const std::string& key) const { return get<double>(key); }
    std::optional<long long> integer(const std::string& key) const { return get<long long>(key); }
    bool flag(const std::string& key) const { return get<bool>(key).value_or(false); }

private:
    template <typename T>
    std::optional<T> get(const std::string& key) const {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        if (const T* value = std::get_if<T>(&it->second)) return *value;
        return std::nullopt;
    }
    std::map<std::string, OptionValue> values_;
    std::map<std::string, std::vector<std::string>> repeated_;
};

// A malformed command line; the message follows the program name and ": error: ".
class ArgumentError : public std::exception {
public:
    explicit ArgumentError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// -h or --help was given; the caller prints format_help() and ends with status 0.
struct HelpRequested {};

class ArgumentParser {
public:
    ArgumentParser(std::string program_name, std::string description);

    ArgumentParser& add_option(OptionSpec option);
    ArgumentParser& add_positional(PositionalSpec positional);
    // Exactly one of the named options (already added) must be given.
    ArgumentParser& add_required_exclusive_group(std::vector<std::string> names);

    // Throws ArgumentError for a usage error and HelpRequested for -h/--help.
    ParsedArguments parse(const std::vector<std::string>& arguments) const;

    const std::string& program_name() const { return program_name_; }
    std::string format_usage() const;
    std::string format_help() const;

private:
    const OptionSpec* resolve(const std::string& name) const;
    const std::vector<std::string>* group_of(const std::string& name) const;

    std::string program_name_;
    std::string description_;
    std::vector<OptionSpec> options_;
    std::vector<PositionalSpec> positionals_;
    std::vector<std::vector<std::string>> exclusive_groups_;
};

}  // namespace tolvane::cli
