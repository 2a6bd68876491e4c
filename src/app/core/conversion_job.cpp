#include "app/core/conversion_job.hpp"

#include "conversion/convert_log.hpp"

namespace tolvane::app {

ConversionOutput run_conversion_job(const std::string& source_path, const std::string& output_path,
                                    const JobContext& context) {
    try {
        const auto count = convert_log(source_path, output_path, [&context] { return context.stop_requested(); });
        return {output_path, static_cast<std::int64_t>(count)};
    } catch (const ConversionStopped&) {
        throw WorkerStopped();
    }
}

}  // namespace tolvane::app
