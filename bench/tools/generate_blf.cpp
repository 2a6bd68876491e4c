// Writes the BLF twin of a generated ASC benchmark log (bench/tools/generate_log.cpp): the
// same data frames, ~10 % of them CAN FD and ~30 % of identifiers absent from its DBC,
// stamped with the ASC header's start time read as local time.
//
//   generate_blf LOG.asc OUT.blf [CONTAINER_BYTES]
//
// CONTAINER_BYTES (default 128 KiB) packs the objects into containers of that many bytes,
// down to a few: the log of a logger that writes tiny containers.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "common/errors.hpp"
#include "common/platform/local_time.hpp"
#include "log_readers/asc_reader.hpp"
#include "log_readers/blf_writer.hpp"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: generate_blf LOG.asc OUT.blf [CONTAINER_BYTES]\n");
        return 2;
    }
    try {
        const auto start = tolvane::parse_asc_start_time(argv[1]);
        const double base = start ? tolvane::platform::epoch_from_local(*start) : 0.0;
        auto frames = tolvane::parse_asc(argv[1]);
        tolvane::ReplacingFile output(argv[2]);
        tolvane::BlfWriterOptions options;
        if (argc == 4) options.container_size = std::strtoull(argv[3], nullptr, 10);
        tolvane::BlfWriter writer(output, options);
        tolvane::CanFrame frame;
        std::uint64_t count = 0, fd = 0;
        while (frames->next(frame)) {
            writer.write(tolvane::make_log_message(base + frame.timestamp, frame.can_id, frame.is_extended, frame.is_fd,
                                                   frame.is_rx, frame.bitrate_switch, frame.error_state_indicator,
                                                   frame.channel, frame.data));
            ++count;
            fd += frame.is_fd;
        }
        writer.finish();
        output.commit();
        std::printf("frames=%llu fd=%llu\n", static_cast<unsigned long long>(count),
                    static_cast<unsigned long long>(fd));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
