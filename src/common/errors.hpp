#pragma once
// The five failure kinds every part of the program raises. Messages are complete
// and shown to the user unchanged.
//
// A failure may also carry what it means apart from its Chinese text: the key of its
// text in the window's failure catalogue and the values of that text's placeholders,
// so that the window can say the same thing in its own language.
#include <concepts>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct KeyedText;

// One placeholder's value: a text shown as it is (a path, a number, a library's own
// text) or a catalogue phrase said in the reader's language.
struct TextArgument {
    TextArgument(std::string_view argument_name, std::string value) : name(argument_name), text(std::move(value)) {}
    TextArgument(std::string_view argument_name, const char* value) : name(argument_name), text(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TextArgument(std::string_view argument_name, T number)
        : name(argument_name), text(std::to_string(number)) {}
    TextArgument(std::string_view argument_name, KeyedText value);
    // An inner failure: its meaning when it has one, else its message as it is.
    TextArgument(std::string_view argument_name, const std::exception& cause);

    std::string_view name;  // names are literals of the program
    std::string text;
    std::shared_ptr<const KeyedText> phrase;  // when set, said instead of text
};

// A catalogue key and its placeholders' values.
struct KeyedText {
    std::string_view key;  // keys are literals of the program
    std::vector<TextArgument> arguments;
};

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    explicit Error(const char* message) : std::runtime_error(message) {}
    Error(const std::string& message, KeyedText meaning);

    // Name of the failure's kind, shown when the message is empty.
    virtual const char* kind() const noexcept = 0;
    // The failure's catalogue key and values; none for a failure known only by its text.
    const KeyedText* meaning() const noexcept { return meaning_.get(); }

private:
    std::shared_ptr<const KeyedText> meaning_;  // shared, so copying a failure cannot throw
};

// Bad input data or a bad request.
class ValueError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "ValueError"; }
};

// A missing component; also the base of UpdateError.
class RuntimeError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "RuntimeError"; }
};

// File or network system failures.
class IoError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "OSError"; }
};

class FileNotFoundError : public IoError {
public:
    using IoError::IoError;
    const char* kind() const noexcept override { return "FileNotFoundError"; }
};

// Every failure the update client anticipates.
class UpdateError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
    const char* kind() const noexcept override { return "UpdateError"; }
};

// The message of a failure, or the name of its kind when the message is empty.
std::string failure_text(const std::exception& error);

// The meaning of a failure of this program's hierarchy; none for any other failure
// and for one known only by its text.
const KeyedText* failure_meaning(const std::exception& error) noexcept;

}  // namespace tolvane
