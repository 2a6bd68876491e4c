#pragma once
// Text that the programs write in text mode on purpose (reports, console streams) has CR LF
// line ends on Windows; the tests compare it with LF line ends.
#include <string>

#include "common/file_io.hpp"

namespace tolvane::test {

inline std::string with_lf_line_ends(const std::string& text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
    }
    return lines;
}

inline std::string read_text_output(const std::string& path) { return with_lf_line_ends(read_file(path)); }

}  // namespace tolvane::test
