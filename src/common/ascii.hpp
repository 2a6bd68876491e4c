#pragma once
// Case folding of ASCII letters only: file extensions, URL schemes and host names compare so,
// whatever the process's locale.
#include <string>
#include <string_view>

namespace tolvane {

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace tolvane
