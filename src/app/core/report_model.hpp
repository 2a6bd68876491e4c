#pragma once
// The report side of the window's model: the checks before a report, its path, the report
// job and its result, and opening the latest report with the system's application.
#include <exception>
#include <optional>
#include <string>

#include "app/core/analysis_model.hpp"
#include "app/core/job_runner.hpp"
#include "app/core/model_context.hpp"
#include "app/core/report_job.hpp"

namespace tolvane::app {

class ReportModel {
public:
    ReportModel(ModelContext& context, JobRunner& jobs, AnalysisModel& analysis)
        : context_(context), jobs_(jobs), analysis_(analysis) {}

    // Checks what the report needs, asks where to save it, then starts the job.
    void generate_report();
    void open_report();
    void open_failed(const OpenFailed& failed);

    const std::optional<std::string>& latest_report() const { return latest_report_; }

private:
    std::optional<std::string> select_report_path();
    void start(ReportJob job);
    void finished(const JobResult& result, std::optional<int> channel);
    bool offer_to_leave_out_short_frames(const std::exception_ptr& failure);

    ModelContext& context_;
    JobRunner& jobs_;
    AnalysisModel& analysis_;
    std::optional<std::string> latest_report_;
    std::optional<ReportJob> last_job_;  // the running or last report job, to run again without short frames
};

}  // namespace tolvane::app
