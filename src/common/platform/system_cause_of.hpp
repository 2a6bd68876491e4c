#pragma once
// The typed cause of a system error number, read the way the platform numbers its errors.
#include "common/system_cause.hpp"

namespace tolvane::platform {

// The cause of an errno value (the C runtime's numbering, Windows' included).
SystemCause cause_of_errno(int error_number) noexcept;

#ifdef _WIN32
// The cause of a Windows error code (GetLastError).
SystemCause cause_of_windows_error(unsigned long code) noexcept;
#endif

}  // namespace tolvane::platform
