#pragma once
// The message a refused input gives, so one assertion can compare it in full.
#include <gtest/gtest.h>

#include <string>

#include "common/errors.hpp"
#include "common/system_cause.hpp"
#include "i18n/failure_messages.hpp"

namespace tolvane::test {

// A failure that names its text in the window's catalogue reads there, in Chinese, word
// for word as its own message: so every refusal a test provokes also checks the key and
// values the failure carries for the window's other languages. A failure the system reported
// keeps the system's words in its message, which names the same subject as its meaning.
inline void expect_catalogue_says_message(const std::exception& error) {
    const KeyedText* meaning = failure_meaning(error);
    if (!meaning) return;
    std::string said;
    try {
        said = render_keyed_text("zh-CN", *meaning);
    } catch (const std::exception& unsayable) {
        said = "the catalogue cannot say " + std::string(meaning->key) + ": " + unsayable.what();
    }
    if (meaning->key == kSystemFailureKey) {
        const std::string& subject = meaning->arguments.at(1).text;
        EXPECT_NE(std::string(error.what()).find(subject), std::string::npos) << error.what();
        EXPECT_NE(said.find(subject), std::string::npos) << said;
        return;
    }
    EXPECT_EQ(said, error.what()) << "catalogue text " << meaning->key;
}

// The message of the `Kind` failure that `action` raises, or "no " and the kind's name.
template <typename Kind, typename Action>
std::string error_message(Action action) {
    try {
        action();
    } catch (const Kind& error) {
        expect_catalogue_says_message(error);
        return error.what();
    }
    return std::string("no ") + Kind("").kind();
}

// The message of the ValueError that `action` raises, or "no ValueError".
template <typename Action>
std::string value_error_message(Action action) {
    return error_message<ValueError>(action);
}

}  // namespace tolvane::test
