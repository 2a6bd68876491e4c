/*
 * Maps a typed system cause to its catalogue key, and builds the keyed message and errno text that
 * report a failure. The cause goes into the message as a nested KeyedText with a key of its own,
 * while the subject and the system's text go in as plain strings.
 */
#include "common/system_cause.hpp"

#include <cstring>

namespace tolvane {

std::string_view system_cause_key(SystemCause cause) noexcept {
    switch (cause) {
        case SystemCause::no_space: return "cause_no_space";
        case SystemCause::quota_exceeded: return "cause_quota_exceeded";
        case SystemCause::permission_denied: return "cause_permission_denied";
        case SystemCause::read_only: return "cause_read_only";
        case SystemCause::is_a_folder: return "cause_is_a_folder";
        case SystemCause::not_a_folder: return "cause_not_a_folder";
        case SystemCause::not_found: return "cause_not_found";
        case SystemCause::already_exists: return "cause_already_exists";
        case SystemCause::in_use: return "cause_in_use";
        case SystemCause::too_many_open_files: return "cause_too_many_open_files";
        case SystemCause::file_too_large: return "cause_file_too_large";
        case SystemCause::name_too_long: return "cause_name_too_long";
        case SystemCause::not_seekable: return "cause_not_seekable";
        case SystemCause::device_error: return "cause_device_error";
        case SystemCause::out_of_memory: return "cause_out_of_memory";
        // `other` and a value outside the enumeration both leave the switch for the return below.
        // With no default label, a compiler can warn when a new cause has no key.
        case SystemCause::other: break;
    }
    return "cause_other";
}

KeyedText system_failure_meaning(SystemCause cause, std::string subject, std::string system_text) {
    return {kSystemFailureKey,
            {{"cause", KeyedText{system_cause_key(cause), {}}},
             {"subject", std::move(subject)},
             {"system", std::move(system_text)}}};
}

// strerror's buffer may be overwritten by a later call, so its text is copied into the result at
// once.
std::string errno_text(int error_number) {
    return "[Errno " + std::to_string(error_number) + "] " + std::strerror(error_number);
}

}  // namespace tolvane
