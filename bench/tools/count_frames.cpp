// Counts the data frames of an ASC or BLF log as the program reads them, for scaling the
// python-can reference time from one log size to another.
//
//   count_frames LOG.asc|LOG.blf
#include <cstdio>
#include <exception>

#include "log_readers/log_files.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: count_frames LOG\n");
        return 2;
    }
    try {
        tolvane::FrameSourcePtr frames = tolvane::parse_log(argv[1]);
        tolvane::CanFrame frame;
        unsigned long long count = 0;
        while (frames->next(frame)) ++count;
        std::printf("frames=%llu\n", count);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
