#pragma once
// UTF-8 and the UTF-16 of the Windows interfaces (Windows builds only).
#include <string>
#include <string_view>

namespace tolvane::platform {

// Raises IoError naming `text` when it is not valid UTF-8.
std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

}  // namespace tolvane::platform
