#pragma once
// Sets and clears environment variables for one test and puts the old values back.
// The one test helper that knows how each system changes its environment.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace tolvane::test {

inline void set_environment_variable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value.c_str());  // an empty value removes the variable there
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unset_environment_variable(const std::string& name) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), "");
#else
    ::unsetenv(name.c_str());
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
        if (saved_.count(name)) return;
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace tolvane::test
