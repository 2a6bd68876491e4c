#pragma once
// The message a refused input gives, so one assertion can compare it in full.
#include <string>

#include "common/errors.hpp"

namespace tolvane::test {

// The message of the ValueError that `action` raises, or "no ValueError".
template <typename Action>
std::string value_error_message(Action action) {
    try {
        action();
    } catch (const ValueError& error) {
        return error.what();
    }
    return "no ValueError";
}

}  // namespace tolvane::test
