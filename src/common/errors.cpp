/*
 * Builds failures with a translatable meaning and reads text or meaning back from an exception.
 * Meanings are held as shared constant objects, so copies of an error or argument share them.
 */
#include "common/errors.hpp"

#include <typeinfo>

namespace tolvane {

TextArgument::TextArgument(std::string_view argument_name, KeyedText value)
    : name(argument_name), phrase(std::make_shared<const KeyedText>(std::move(value))) {}

TextArgument::TextArgument(std::string_view argument_name, const std::exception& cause) : name(argument_name) {
    // The inner failure's meaning is copied, so the argument does not depend on the lifetime of
    // cause.
    if (const KeyedText* meaning = failure_meaning(cause))
        phrase = std::make_shared<const KeyedText>(*meaning);
    else
        text = failure_text(cause);
}

Error::Error(const std::string& message, KeyedText meaning)
    : std::runtime_error(message), meaning_(std::make_shared<const KeyedText>(std::move(meaning))) {}

std::string failure_text(const std::exception& error) {
    std::string message = error.what();
    if (!message.empty()) return message;
    if (const auto* own = dynamic_cast<const Error*>(&error)) return own->kind();
    // Reached only by foreign exceptions with an empty message; the name's form depends on the
    // compiler.
    return typeid(error).name();
}

const KeyedText* failure_meaning(const std::exception& error) noexcept {
    const auto* own = dynamic_cast<const Error*>(&error);
    return own ? own->meaning() : nullptr;
}

}  // namespace tolvane
