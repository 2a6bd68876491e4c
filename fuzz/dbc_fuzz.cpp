// Any bytes as a DBC file: parse_dbc returns signals or raises one of the program's errors.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/errors.hpp"
#include "common/file_io.hpp"
#include "definitions/dbc_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/tolvane_dbc_fuzz_" + std::to_string(getpid()) + ".dbc";
    tolvane::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        for (const auto& signal : tolvane::parse_dbc(path)) {
            if (signal.length <= 0 || signal.start_bit < 0 || signal.message_id > 0x1FFFFFFFu) __builtin_trap();
            // A float or double signal has exactly the length of its type.
            const int bits = tolvane::ieee_bits(signal.value_type);
            if (bits != 0 && signal.length != bits) __builtin_trap();
        }
    } catch (const tolvane::Error&) {
    }
    return 0;
}
