// Feeds arbitrary bytes to the BLF reader as a file: it must fail cleanly or deliver
// records, never crash, hang or read outside its buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/errors.hpp"
#include "log_readers/blf_reader.hpp"

namespace {

const std::string& scratch_path() {
    static const std::string path = "/tmp/blf_fuzz_" + std::to_string(getpid()) + ".blf";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratch_path();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    try {
        tolvane::BlfReader reader(path);
        tolvane::LogMessage message;
        std::uint64_t count = 0;
        while (reader.next(message)) {
            if (message.length > message.bytes.size()) __builtin_trap();
            ++count;
        }
        (void)count;
    } catch (const tolvane::Error&) {
    }
    return 0;
}
