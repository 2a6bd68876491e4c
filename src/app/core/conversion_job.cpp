#include "app/core/conversion_job.hpp"

#include <algorithm>

#include "conversion/convert_log.hpp"

namespace tolvane::app {
namespace {

// The source's read fraction on the bar, between the job's start and its end; only growth
// is shown, so a source read twice (a log out of time order) holds the bar where it was.
class ConversionProgress {
public:
    explicit ConversionProgress(const JobContext& context) : context_(context) {}

    void advance(double fraction) {
        const int percent =
            kFirst + static_cast<int>(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(kLast - kFirst));
        if (percent <= last_sent_) return;
        last_sent_ = percent;
        context_.progress(percent);
    }

private:
    static constexpr int kFirst = JobRunner::kStartPercent, kLast = 95;
    const JobContext& context_;
    int last_sent_ = kFirst;
};

}  // namespace

ConversionOutput run_conversion_job(const std::vector<std::string>& source_paths, const std::string& output_path,
                                    const JobContext& context) {
    ConversionProgress progress(context);
    try {
        const auto count = convert_logs(
            source_paths, output_path, [&context] { return context.stop_requested(); },
            [&progress](double fraction) { progress.advance(fraction); });
        return {output_path, static_cast<std::int64_t>(count)};
    } catch (const ConversionStopped&) {
        throw WorkerStopped();
    }
}

}  // namespace tolvane::app
