#pragma once
// The conversion side of the window's model: between ASC and BLF (and from MF4), the source
// (a log, or the parts of one recording, joined into one output) and the output, the job and
// its result; the converted log becomes the current one.
#include <optional>
#include <string>
#include <vector>

#include "app/core/analysis_model.hpp"
#include "app/core/job_runner.hpp"
#include "app/core/model_context.hpp"

namespace tolvane::app {

class ConversionModel {
public:
    ConversionModel(ModelContext& context, JobRunner& jobs, AnalysisModel& analysis)
        : context_(context), jobs_(jobs), analysis_(analysis) {}

    // Converts the current log (all its parts into one), or files picked for it when it is
    // none the converter reads.
    void convert_log();

private:
    std::optional<std::string> select_output_path(const std::string& first_source,
                                                  const std::vector<std::string>& targets);
    void finished(const JobResult& result);

    ModelContext& context_;
    JobRunner& jobs_;
    AnalysisModel& analysis_;
};

}  // namespace tolvane::app
