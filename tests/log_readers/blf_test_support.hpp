#pragma once
// Reading whole BLF files in tests.
#include <string>
#include <vector>

#include "log_readers/blf_reader.hpp"

namespace tolvane::test {

// Every record of the file, in file order.
inline std::vector<LogMessage> read_blf_messages(const std::string& path) {
    BlfReader reader(path);
    std::vector<LogMessage> out;
    LogMessage message;
    while (reader.next(message)) out.push_back(message);
    return out;
}

}  // namespace tolvane::test
