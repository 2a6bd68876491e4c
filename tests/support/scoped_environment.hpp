#pragma once
// Sets and clears environment variables for one test and puts the old values back.
// The one test helper that knows how each system changes its environment.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "common/platform/wide_text.hpp"
#endif

namespace tolvane::test {

// Windows: values are UTF-8 (never the ANSI code page), and both the C library's copy and the
// system's environment change; only the system's one can hold an empty value.
inline void set_environment_variable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    const std::wstring wide_name = platform::wide_from_utf8(name);
    const std::wstring wide_value = platform::wide_from_utf8(value);
    ::_wputenv_s(wide_name.c_str(), wide_value.c_str());  // an empty value removes it from the C library's copy
    ::SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unset_environment_variable(const std::string& name) {
#ifdef _WIN32
    const std::wstring wide_name = platform::wide_from_utf8(name);
    ::_wputenv_s(wide_name.c_str(), L"");
    ::SetEnvironmentVariableW(wide_name.c_str(), nullptr);
#else
    ::unsetenv(name.c_str());
#endif
}

inline std::optional<std::string> environment_variable_value(const std::string& name) {
#ifdef _WIN32
    const std::wstring wide_name = platform::wide_from_utf8(name);
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), size));
    return platform::utf8_from_wide(value);
#else
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
#endif
}

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_)
            value ? set_environment_variable(name, *value) : unset_environment_variable(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::string& value) {
        remember(name);
        set_environment_variable(name, value);
    }
    void unset(const std::string& name) {
        remember(name);
        unset_environment_variable(name);
    }

private:
    void remember(const std::string& name) {
        if (!saved_.count(name)) saved_[name] = environment_variable_value(name);
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace tolvane::test
