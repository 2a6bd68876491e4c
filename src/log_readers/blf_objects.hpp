#pragma once
// The object loop over the inflated data of BLF containers, shared by the reading thread and
// the workers that parse containers ahead, so that both read objects by the same steps.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/errors.hpp"
#include "log_readers/log_message.hpp"

namespace tolvane::blf {

// Zero bytes of padding allowed in front of an object, at the top level and in containers.
inline constexpr int kMaxPadding = 7;

// Where the object loop stands in a stream of container data.
struct ObjectScan {
    std::size_t pos = 0;
    std::size_t end = 0;
    std::uint64_t skip = 0;          // bytes of a passed-over object still to drop
    int zero_run = 0;                // padding bytes skipped before the next object
    std::size_t stop_at = SIZE_MAX;  // where the next run parsed ahead begins
};

// What the object loop needs to know besides the bytes: the file, for messages, the header's
// start, for times, and the offset of the container being read, which failures name.
struct ObjectPlace {
    const std::string& path;
    double start_timestamp;
    std::uint64_t container_offset;
};

[[noreturn]] void fail_at(const std::string& path, const std::string& what, KeyedText what_meaning,
                          std::uint64_t offset);

enum class ScanStep { message, need_more, at_stop };

// One step of the object loop over `stream`: the next CAN record into `message`; need_more
// when the bytes end before it; at_stop at the scan's stop, an object boundary. The reading
// thread and the workers that parse ahead both read objects by this one loop.
ScanStep scan_object(const std::uint8_t* stream, ObjectScan& s, const ObjectPlace& at, LogMessage& message);

// Where the first object that starts in a container's data probably is: the first "LOBJ" with
// a header the object loop would take. A payload may hold such bytes too; the reading thread
// uses a run only where its own reading arrives at the run's start.
std::optional<std::size_t> first_plausible_object(const std::uint8_t* data, std::size_t size);

}  // namespace tolvane::blf
