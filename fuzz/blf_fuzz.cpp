// Feeds arbitrary bytes to the BLF reader as a file: it must fail cleanly or deliver
// records, never crash, hang or read outside its buffers; with containers inflated ahead on
// worker threads it must deliver the same records and fail the same way.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "log_readers/blf_reader.hpp"

namespace {

const std::string& scratch_path() {
    static const std::string path = "/tmp/blf_fuzz_" + std::to_string(getpid()) + ".blf";
    return path;
}

struct Reading {
    std::vector<tolvane::LogMessage> messages;
    std::vector<std::uint64_t> positions;
    std::string failure;
};

Reading read(const std::string& path, unsigned inflate_workers) {
    Reading reading;
    try {
        tolvane::BlfReader reader(path, inflate_workers);
        tolvane::LogMessage message;
        while (reader.next(message)) {
            if (message.length > message.bytes.size()) __builtin_trap();
            reading.messages.push_back(message);
            reading.positions.push_back(reader.position());
        }
    } catch (const tolvane::Error& error) {
        reading.failure = error.what();
    }
    return reading;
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
    const Reading one = read(path, 0);
    const Reading ahead = read(path, 2);
    if (ahead.failure != one.failure || ahead.positions != one.positions || ahead.messages != one.messages)
        __builtin_trap();
    return 0;
}
