/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call measures, the second fills a
 * string of exactly that length. Invalid UTF-8 raises an error, while an unpaired surrogate in
 * UTF-16 becomes U+FFFD.
 */
#include "common/platform/wide_text.hpp"

#include <windows.h>

#include "common/errors.hpp"

namespace tolvane::platform {

std::wstring wide_from_utf8(std::string_view text) {
    // The system call treats a size of 0 as a failure, so empty text would otherwise raise
    // IoError.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) throw IoError("not UTF-8 text: '" + std::string(text) + "'");
    // The size is passed explicitly, so length includes no terminating null.
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    // A failed measurement gives an empty string instead of an exception.
    std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace tolvane::platform
