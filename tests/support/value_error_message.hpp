#pragma once
// The message a refused input gives, so one assertion can compare it in full.
#include <string>

#include "common/errors.hpp"

namespace tolvane::test {

// The message of the `Kind` failure that `action` raises, or "no " and the kind's name.
template <typename Kind, typename Action>
std::string error_message(Action action) {
    try {
        action();
    } catch (const Kind& error) {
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
