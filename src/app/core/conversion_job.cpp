/*
 * Runs one log conversion and turns its end into at most one event: the output path and count on
 * success, the exception itself on failure, nothing after a stop.
 */
#include "app/core/conversion_job.hpp"

#include "conversion/convert_log.hpp"

namespace tolvane::app {

void run_conversion_job(const std::string& source_path, const std::string& output_path, const std::stop_token& stop,
                        const EventSink& post) {
    std::int64_t count = 0;
    try {
        count =
            static_cast<std::int64_t>(convert_log(source_path, output_path, [&stop] { return stop.stop_requested(); }));
    } catch (const ConversionStopped&) {
        // This handler has to stand before the catch-all, or a requested stop would be posted as a
        // failure.
        return;
    } catch (...) {
        post(ConversionFailed{std::current_exception()});
        return;
    }
    post(ConversionComplete{output_path, count});
}

}  // namespace tolvane::app
