#include "i18n/failure_messages.hpp"

#include <stdexcept>
#include <vector>

#include "common/system_cause.hpp"
#include "i18n/app_text.hpp"
#include "i18n/failure_catalogue.hpp"
#include "i18n/text_template.hpp"

namespace tolvane {

namespace {

// Throws std::out_of_range for an absent template. said_in absorbs that for a failure's own key,
// but a frame key missing from the catalogue reaches the caller.
std::string_view failure_template(std::optional<std::string_view> language, std::string_view key) {
    const auto text_template = find_failure_template(language, key);
    if (!text_template) throw std::out_of_range("unknown failure text key: " + std::string(key));
    return *text_template;
}

std::string framed(std::optional<std::string_view> language, std::string_view frame_key, const std::string& error) {
    const NamedValue value{"error", error};
    return fill_template(failure_template(language, frame_key), {&value, 1});
}

// Normalises first, so an absent or unknown code such as "fr" counts as zh-CN.
bool is_default(std::optional<std::string_view> language) { return normalize_language(language) == kDefaultLanguage; }

// The keyed failure in the language's words; none for an unkeyed one, or for a key or
// value that the catalogue lacks.
std::optional<std::string> said_in(std::optional<std::string_view> language, const std::exception& error) {
    const KeyedText* meaning = failure_meaning(error);
    if (!meaning) return std::nullopt;
    try {
        // A missing key or value (std::out_of_range) and a malformed template
        // (std::invalid_argument) are both std::logic_error, so they end as "none"; std::bad_alloc
        // still passes through.
        return render_keyed_text(language, *meaning);
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
}

// Whether the text says what the operating system reported, itself or in one of its phrases.
bool speaks_of_system(const KeyedText& text) {
    if (text.key == kSystemFailureKey) return true;
    for (const TextArgument& argument : text.arguments)
        if (argument.phrase && speaks_of_system(*argument.phrase)) return true;
    return false;
}

// A failure's own message is said as it is in zh-CN, the command line's text, unless the
// system's text in it, which is not Chinese, needs the catalogue's words.
bool said_as_it_is(std::optional<std::string_view> language, const std::exception& error) {
    const KeyedText* meaning = failure_meaning(error);
    return is_default(language) && !(meaning && speaks_of_system(*meaning));
}

// A system failure names no action of its own: the sentence around it says what failed.
bool is_system_failure(const std::exception& error) {
    const KeyedText* meaning = failure_meaning(error);
    return meaning && meaning->key == kSystemFailureKey;
}

}  // namespace

// Recurses into phrase arguments, so an inner phrase is finished text before the outer template is
// filled. One unknown key at any depth fails the whole text.
std::string render_keyed_text(std::optional<std::string_view> language, const KeyedText& text) {
    const std::string_view text_template = failure_template(language, text.key);
    std::vector<NamedValue> values;
    values.reserve(text.arguments.size());
    for (const TextArgument& argument : text.arguments)
        values.push_back(
            {argument.name, argument.phrase ? render_keyed_text(language, *argument.phrase) : argument.text});
    return fill_template(text_template, values);
}

std::string render_failure(std::optional<std::string_view> language, const std::exception& error,
                           std::string_view frame_key) {
    std::string message = failure_text(error);
    if (said_as_it_is(language, error)) return message;
    if (auto said = said_in(language, error))
        return is_system_failure(error) ? framed(language, frame_key, *said) : std::move(*said);
    return is_default(language) ? message : framed(language, frame_key, message);
}

std::string render_failure(std::optional<std::string_view> language, const std::exception_ptr& error,
                           std::string_view frame_key) {
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& caught) {
            return render_failure(language, caught, frame_key);
        } catch (...) {
            // not a std::exception: it has no text of its own
        }
    }
    // The one text of a failure of no known kind, in the window's language.
    const std::string unknown = translate(language, "unknown_failure");
    return is_default(language) ? unknown : framed(language, frame_key, unknown);
}

std::string render_failure_words(std::optional<std::string_view> language, const std::exception& error) {
    const auto said = said_as_it_is(language, error) ? std::nullopt : said_in(language, error);
    return said ? *said : failure_text(error);
}

std::string render_failure_within(std::optional<std::string_view> language, std::string_view sentence_key,
                                  const std::exception& error) {
    return framed(language, sentence_key, render_failure_words(language, error));
}

}  // namespace tolvane
