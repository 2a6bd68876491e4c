#pragma once
// Whether a person watches standard error, for output meant for a terminal only.

namespace tolvane::platform {

// True when standard error is a terminal (a console window on Windows), not a file or a pipe.
bool standard_error_is_terminal();

}  // namespace tolvane::platform
