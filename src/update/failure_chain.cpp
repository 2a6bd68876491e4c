/*
 * Turns an exception and the causes nested in it into one text for the log, outermost failure
 * first and each cause on a new line. The exception_ptr overload rethrows to reach the object,
 * then joins the same path.
 */
#include "update/failure_chain.hpp"

#include "common/errors.hpp"
#include "i18n/app_text.hpp"
#include "i18n/language.hpp"
#include "update/shortened_text.hpp"

namespace tolvane {
namespace {

// A chain longer than this is cut; no real one comes near.
constexpr int kMaxCauses = 16;

std::string describe(const std::exception& error) {
    const auto* own = dynamic_cast<const Error*>(&error);
    const std::string kind = own ? own->kind() : "Exception";
    const std::string message = shortened_for_log(error.what());
    return message.empty() ? kind : kind + ": " + message;
}

// Adds the causes nested in `error`, each described while it is being handled.
void append_causes(const std::exception& error, std::string& text, int depth) {
    // Succeeds for exceptions thrown with std::throw_with_nested, which also derive from
    // nested_exception. The pointer check matters: rethrow_nested on an empty one calls
    // std::terminate.
    const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
    if (!nested || !nested->nested_ptr() || depth == kMaxCauses) return;
    try {
        nested->rethrow_nested();
    } catch (const std::exception& cause) {
        text += "\n原因：" + describe(cause);
        append_causes(cause, text, depth + 1);
    } catch (...) {
        // A cause that is no std::exception cannot be searched further, so the chain ends here.
        text += "\n原因：" + translate(kLogLanguage, "unknown_failure");
    }
}

}  // namespace

std::string failure_chain(const std::exception& error) {
    std::string text = describe(error);
    append_causes(error, text, 0);
    return text;
}

// `failure` must not be null, as std::rethrow_exception requires.
std::string failure_chain(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return failure_chain(error);
    } catch (...) {
        return translate(kLogLanguage, "unknown_failure");
    }
}

}  // namespace tolvane
