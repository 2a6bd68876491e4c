#pragma once
// The conversion side of the window's model: between ASC and BLF, the source and the
// output, the job and its result; the converted log becomes the current one.
#include <optional>
#include <string>

#include "app/core/analysis_model.hpp"
#include "app/core/job_runner.hpp"
#include "app/core/model_context.hpp"

namespace tolvane::app {

class ConversionModel {
public:
    ConversionModel(ModelContext& context, JobRunner& jobs, AnalysisModel& analysis)
        : context_(context), jobs_(jobs), analysis_(analysis) {}

    // Converts the current log, or one picked for it when there is none.
    void convert_log();

private:
    std::optional<std::string> select_output_path(const std::string& source, const std::string& target_extension);
    void finished(const JobResult& result);

    ModelContext& context_;
    JobRunner& jobs_;
    AnalysisModel& analysis_;
};

}  // namespace tolvane::app
