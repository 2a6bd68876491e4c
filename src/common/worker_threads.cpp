#include "common/worker_threads.hpp"

#include <algorithm>
#include <charconv>
#include <thread>

namespace tolvane {

unsigned worker_threads() {
    if (const char* setting = std::getenv("TOLVANE_CAN_THREADS")) {
        const std::string_view text(setting);
        unsigned threads = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
        if (error == std::errc() && end == text.data() + text.size() && threads >= 1) return std::min(threads, 256u);
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, MAX_WORKER_THREADS);
}

}  // namespace tolvane
