#pragma once
// The main window without Qt: the composition root that wires the model's parts (the
// shared context, the job runner, the analysis, report and conversion models and the
// update adapter) and owns what spans them: the language, the controls, the start and
// the close. The widgets call the parts directly. All of it runs on the UI thread except
// the workers, whose typed events come back through the job runner's one channel.
#include <string>

#include "app/core/analysis_model.hpp"
#include "app/core/conversion_model.hpp"
#include "app/core/job_runner.hpp"
#include "app/core/main_window_view.hpp"
#include "app/core/model_context.hpp"
#include "app/core/report_model.hpp"
#include "app/core/update_adapter.hpp"

namespace tolvane::app {

class MainWindowModel {
public:
    MainWindowModel(MainWindowView& view, const ModelSettings& settings = {});
    MainWindowModel(const MainWindowModel&) = delete;
    MainWindowModel& operator=(const MainWindowModel&) = delete;
    ~MainWindowModel();

    // Shows the restored state and reads the saved definition file when it still exists.
    void start();
    // Stops every worker and waits for them; a stopped job leaves no result and no file.
    void shutdown();

    std::string window_title() const;
    Language language() const { return context_.language(); }
    std::string_view language_code() const { return context_.language_code(); }
    void choose_language(const std::string& display_name);

    // Handles every event the workers have posted, in order (UI thread).
    void deliver_events();

    ModelContext& context() { return context_; }
    const ModelContext& context() const { return context_; }
    JobRunner& jobs() { return jobs_; }
    const JobRunner& jobs() const { return jobs_; }
    AnalysisModel& analysis() { return analysis_; }
    const AnalysisModel& analysis() const { return analysis_; }
    ReportModel& report() { return report_; }
    const ReportModel& report() const { return report_; }
    ConversionModel& conversion() { return conversion_; }
    UpdateAdapter& updates() { return updates_; }
    const UpdateAdapter& updates() const { return updates_; }

private:
    MainWindowModel(MainWindowView& view, const ModelSettings& settings, const SavedState& state);
    ControlState controls() const;

    ModelContext context_;
    JobRunner jobs_;
    AnalysisModel analysis_;
    ReportModel report_;
    ConversionModel conversion_;
    UpdateAdapter updates_;
};

}  // namespace tolvane::app
