#pragma once
// The window's jobs: one at a time, each on a worker that reports its progress and returns
// a typed result; the result comes back on the UI thread to the handler given at its
// start, the one place that finishes it. A job may be cancelled; closing the window stops
// every worker and handles nothing more. Background tasks that are not jobs (opening a
// report, the update workers) run here too, so every thread is joined at the close.
#include <deque>
#include <functional>
#include <stop_token>
#include <string>

#include "app/core/model_context.hpp"
#include "app/core/owned_workers.hpp"
#include "app/core/window_event_channel.hpp"
#include "app/core/window_events.hpp"

namespace tolvane::app {

enum class JobKind { none, report, conversion };

// What a job's body sees on its worker.
class JobContext {
public:
    JobContext(std::stop_token stop, std::function<void(int)> progress)
        : stop_(std::move(stop)), progress_(std::move(progress)) {}

    void progress(int percent) const { progress_(percent); }
    bool stop_requested() const { return stop_.stop_requested(); }
    // Leaves the job at once (WorkerStopped) when a stop was requested.
    void check_stop() const;

private:
    std::stop_token stop_;
    std::function<void(int)> progress_;
};

using JobBody = std::function<JobResult(const JobContext&)>;
using JobFinished = std::function<void(const JobResult&)>;

class JobRunner {
public:
    // The bar's value while a job prepares, before its first progress.
    static constexpr int kStartPercent = 5;

    JobRunner(ModelContext& context, std::function<void()> wake);
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;
    ~JobRunner() { shutdown(); }

    JobKind running() const { return kind_; }
    bool busy() const { return kind_ != JobKind::none; }
    // The running job's status line in the current language; empty when none runs.
    std::string status_line() const { return status_ ? status_() : std::string(); }
    int progress() const { return progress_; }
    bool progress_completed() const { return completed_; }

    // Starts `body` on a worker unless a job runs (then false). `status` words the status
    // line in the language of the moment. A body that throws ends as JobFailed; one that
    // leaves through WorkerStopped after a cancel ends as JobCancelled.
    bool start(JobKind kind, std::function<std::string()> status, JobBody body, JobFinished finished);
    // Asks the running job to stop; it ends as JobCancelled once its worker has left.
    void cancel();

    // Runs `task` on a worker of its own, stopped at the close like the jobs.
    void run_in_background(std::function<void(const std::stop_token&)> task);
    // Any thread: an event for the UI thread.
    void post(WindowEvent event) { events_.post(std::move(event)); }

    // Handles every posted event in order on the UI thread: the jobs' own here, the
    // others through `other`. Each through the context's handler guard.
    void deliver_events(const std::function<void(const WindowEvent&)>& other);

    // Stops every worker and waits for them; nothing is handled after it.
    void shutdown();
    std::size_t workers_running() const { return workers_.running(); }

private:
    void set_progress(int percent, bool completed = false);
    void end(const JobResult& result);

    ModelContext& context_;
    JobKind kind_ = JobKind::none;
    std::function<std::string()> status_;
    JobFinished finished_;
    std::stop_source cancel_;
    int progress_ = 0;
    bool completed_ = false;
    bool closed_ = false;
    WindowEventChannel events_;
    std::deque<WindowEvent> pending_;  // taken from the channel, not yet handled
    OwnedWorkers workers_;             // last: joined before anything the workers might reach goes
};

}  // namespace tolvane::app
