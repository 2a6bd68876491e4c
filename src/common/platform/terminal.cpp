/*
 * Asks the C runtime whether the descriptor behind standard error is a terminal.
 */
#include "common/platform/terminal.hpp"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tolvane::platform {

bool standard_error_is_terminal() {
#ifdef _WIN32
    // Success is any nonzero value here, not necessarily 1.
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

}  // namespace tolvane::platform
