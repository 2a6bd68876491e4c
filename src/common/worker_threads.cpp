/*
 * Settles how many threads read a log: a usable environment setting wins, otherwise the processor
 * count decides, each under its own upper limit.
 */
#include "common/worker_threads.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "common/platform/processors.hpp"
#include "common/platform/user_folders.hpp"

namespace tolvane {

unsigned worker_threads() {
    if (const std::optional<std::string> setting = platform::environment_variable("TOLVANE_CAN_THREADS")) {
        const std::string_view text(*setting);
        unsigned threads = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
        // A setting of "8x" fails the end test; 300 gives 256, as kMaxWorkerThreads bounds only
        // the detected count.
        if (error == std::errc() && end == text.data() + text.size() && threads >= 1) return std::min(threads, 256u);
    }
    return std::clamp(platform::available_processors(), 1u, kMaxWorkerThreads);
}

}  // namespace tolvane
