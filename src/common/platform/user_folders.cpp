/*
 * Reads environment variables and finds the user's home folder, preferring the environment and
 * asking the system's account data when the variable is unset or empty.
 */
#include "common/platform/user_folders.hpp"

#include <string>

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>

#include "common/platform/wide_text.hpp"
#else
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>
#endif

namespace tolvane::platform {

#ifdef _WIN32
std::optional<std::string> environment_variable(std::string_view name) {
    const std::wstring wide_name = wide_from_utf8(name);
    // Cleared first, so that a size of 0 can be told apart: not found, or no such error and thus
    // empty.
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(size, L'\0');
    // The size counts the terminator but this length does not: for "abc" they are 4 and 3.
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    if (length >= size) return std::nullopt;  // changed under us
    value.resize(length);
    return utf8_from_wide(value);
}

std::optional<std::string> home_folder() {
    if (auto profile = environment_variable("USERPROFILE"); profile && !profile->empty()) return profile;
    PWSTR folder = nullptr;
    std::optional<std::string> result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder)) && folder && *folder)
        result = utf8_from_wide(folder);
    // Freed whether or not the call succeeded; a null pointer is accepted.
    CoTaskMemFree(folder);
    return result;
}

#else

std::optional<std::string> environment_variable(std::string_view name) {
    // The view need not end in a terminator, so getenv gets a copy.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no suggestion; 16384 bytes are used then.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing account also returns 0, with found left null. pw_dir points into the buffer, so
    // the text is copied out before returning.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return std::string(found->pw_dir);
    return std::nullopt;
}

#endif

}  // namespace tolvane::platform
