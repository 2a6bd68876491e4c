#pragma once
// Filling the named placeholders of a window text: "{name}", and "{count:,}" for an
// integer with thousands separators.
#include <concepts>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace tolvane {

// A value for a placeholder: a text or an integer. Paths become their UTF-8 text,
// failures their message text.
class TextValue {
public:
    TextValue(const char* text) : value_(std::string(text)) {}
    TextValue(std::string_view text) : value_(std::string(text)) {}
    TextValue(const std::string& text) : value_(text) {}
    TextValue(std::string&& text) : value_(std::move(text)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TextValue(T number) {
        if constexpr (std::is_signed_v<T>)
            value_ = static_cast<std::int64_t>(number);
        else
            value_ = static_cast<std::uint64_t>(number);
    }
    template <std::same_as<std::filesystem::path> Path>
    TextValue(const Path& path) : value_(path_text(path)) {}
    TextValue(const std::exception& error);

    bool is_integer() const { return !std::holds_alternative<std::string>(value_); }
    // Integers in plain decimal, with "," between groups of three digits when grouped.
    std::string text(bool grouped = false) const;

private:
    static std::string path_text(const std::filesystem::path& path);
    std::variant<std::string, std::int64_t, std::uint64_t> value_;
};

struct NamedValue {
    std::string_view name;
    TextValue value;
};

// Replaces every placeholder with the value of the same name; unused values are
// ignored. A placeholder without a value throws std::out_of_range; a malformed
// placeholder, or "{name:,}" given a text, throws std::invalid_argument.
std::string fill_template(std::string_view text_template, std::span<const NamedValue> values);

}  // namespace tolvane
