#pragma once
// The report side of the window's model: the checks before a report, its path, the report
// job and its result, and opening the latest report with the system's application.
#include <optional>
#include <string>

#include "app/core/analysis_model.hpp"
#include "app/core/job_runner.hpp"
#include "app/core/model_context.hpp"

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
    void finished(const JobResult& result, std::optional<int> channel);

    ModelContext& context_;
    JobRunner& jobs_;
    AnalysisModel& analysis_;
    std::optional<std::string> latest_report_;
};

}  // namespace tolvane::app
