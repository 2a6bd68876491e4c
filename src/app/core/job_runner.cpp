/*
 * Carries a job from the UI thread to a worker and back. A start records the callbacks and
 * launches the body, the worker posts progress and one final event, and the delivery loop takes
 * these on the UI thread and returns the runner to idle before the handler sees the result. The
 * worker's wrapper touches none of the job's fields, so they need no lock.
 */
#include "app/core/job_runner.hpp"

#include <algorithm>

namespace tolvane::app {

void JobContext::check_stop() const {
    if (stop_.stop_requested()) throw WorkerStopped();
}

JobRunner::JobRunner(ModelContext& context, std::function<void()> wake) : context_(context), events_(std::move(wake)) {}

bool JobRunner::start(JobKind kind, std::function<std::string()> status, JobBody body, JobFinished finished) {
    if (busy() || closed_) return false;
    kind_ = kind;
    status_ = std::move(status);
    finished_ = std::move(finished);
    // A requested stop cannot be taken back, so each job gets a new source. The worker's copy
    // shares its stop state, which is how cancel() reaches the body.
    cancel_ = std::stop_source();
    context_.set_status(status_());
    context_.set_status_details({});  // the last job's details go with it
    set_progress(kStartPercent);
    context_.refresh_controls();
    workers_.start([this, body = std::move(body), cancel = cancel_](const std::stop_token& closing) mutable {
        // Either the user's cancel or the window's close stops the job.
        const std::stop_callback on_close(closing, [&cancel] { cancel.request_stop(); });
        const JobContext job(cancel.get_token(), [this](int percent) { post(JobProgress{percent}); });
        JobResult result = JobCancelled{};
        try {
            result = body(job);
        } catch (const WorkerStopped&) {
            result = JobCancelled{};
        } catch (...) {
            result = JobFailed{std::current_exception()};
        }
        // Posted on each way out of the body, because busy() stays true until this event is
        // handled.
        post(JobEnded{std::move(result)});
    });
    return true;
}

void JobRunner::cancel() {
    if (busy()) cancel_.request_stop();
}

void JobRunner::run_in_background(std::function<void(const std::stop_token&)> task) { workers_.start(std::move(task)); }

void JobRunner::set_progress(int percent, bool completed) {
    progress_ = std::clamp(percent, 0, 100);
    // The flag counts only at a full bar: 130 with `completed` gives 100 and true, 99 gives 99 and
    // false.
    completed_ = completed && progress_ == 100;
    context_.view().show_progress(progress_, completed_);
}

void JobRunner::end(const JobResult& result) {
    const bool done = !std::holds_alternative<JobFailed>(result) && !std::holds_alternative<JobCancelled>(result);
    kind_ = JobKind::none;
    status_ = nullptr;
    // Moved to a local because the handler may start the next job, which assigns finished_ again
    // while this one is still running.
    const JobFinished finished = std::exchange(finished_, nullptr);
    set_progress(done ? 100 : 0, done);
    context_.refresh_controls();
    if (finished) finished(result);
}

void JobRunner::deliver_events(const std::function<void(const WindowEvent&)>& other) {
    if (closed_) return;
    for (auto& event : events_.take_all()) pending_.push_back(std::move(event));
    // A message box opened by one event runs a nested event loop that may deliver again:
    // both loops take from the one queue, so events are still handled in posting order.
    while (!pending_.empty() && !closed_) {
        // Taken off the queue before it is handled, so a nested delivery cannot handle it twice.
        const WindowEvent event = std::move(pending_.front());
        pending_.pop_front();
        context_.run_handler([&] {
            if (const auto* progress = std::get_if<JobProgress>(&event)) {
                if (busy()) set_progress(progress->percent);
            } else if (const auto* ended = std::get_if<JobEnded>(&event)) {
                end(ended->result);
            } else {
                other(event);
            }
        });
    }
}

void JobRunner::shutdown() {
    // Set before the join: start refuses new jobs from here on, and a delivery loop further up the
    // stack ends after its current event.
    closed_ = true;
    workers_.stop_and_join();
}

}  // namespace tolvane::app
