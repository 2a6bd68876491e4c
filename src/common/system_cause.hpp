#pragma once
// What the operating system said went wrong with a file, a folder or a program, as a
// typed cause that the window can say in every language; the system's own text, which
// speaks one language only, goes along with it.
#include <array>
#include <string>
#include <string_view>

#include "common/errors.hpp"

namespace tolvane {

enum class SystemCause {
    no_space,
    quota_exceeded,
    permission_denied,
    read_only,
    is_a_folder,
    not_a_folder,
    not_found,
    already_exists,
    in_use,
    too_many_open_files,
    file_too_large,
    name_too_long,
    not_seekable,
    device_error,
    out_of_memory,
    other,
};

inline constexpr std::array kSystemCauses{
    SystemCause::no_space,
    SystemCause::quota_exceeded,
    SystemCause::permission_denied,
    SystemCause::read_only,
    SystemCause::is_a_folder,
    SystemCause::not_a_folder,
    SystemCause::not_found,
    SystemCause::already_exists,
    SystemCause::in_use,
    SystemCause::too_many_open_files,
    SystemCause::file_too_large,
    SystemCause::name_too_long,
    SystemCause::not_seekable,
    SystemCause::device_error,
    SystemCause::out_of_memory,
    SystemCause::other,
};

// The key of the cause's phrase in the window's failure catalogue ("cause_no_space").
std::string_view system_cause_key(SystemCause cause) noexcept;

// The key of the sentence that says a system failure: its cause, its subject and the
// system's own text in parentheses.
inline constexpr std::string_view kSystemFailureKey = "system_failure";

// The meaning of a failure the system reported for `subject` (a path or a program).
KeyedText system_failure_meaning(SystemCause cause, std::string subject, std::string system_text);

// The system's own text of an errno value as the command line prints it: "[Errno 28] No space left on device".
std::string errno_text(int error_number);

}  // namespace tolvane
