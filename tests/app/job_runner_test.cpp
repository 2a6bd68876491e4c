// The job runner through a recording view: one job at a time, its typed result handed to
// the handler given at its start on the UI thread, cancel, and failures.
#include "app/core/job_runner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "common/errors.hpp"
#include "recording_view.hpp"

namespace tolvane::app::test {
namespace {

// Runs jobs on real worker threads while the test thread plays the UI thread. Each test starts a
// job with `keep` as its handler; the ended job's result reaches `result` only through
// deliver_events, so finish() has to run before a result is read. The tests then look at which
// alternative the result holds and at what the view recorded.
class JobRunnerTest : public testing::Test {
protected:
    // Delivers events until the job has ended.
    void finish() {
        // A job that never ends must not hang the run: after 30 seconds the loop gives up and the
        // checks that follow fail instead.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (jobs.busy() && std::chrono::steady_clock::now() < deadline) {
            jobs.deliver_events([](const WindowEvent&) {});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The order of these members matters: context is built on view and jobs on context, so jobs is
    // destroyed before the two it uses.
    RecordingView view;
    ModelContext context{view, Language::en};
    JobRunner jobs{context, [this] { view.wake_ui_thread(); }};
    std::optional<JobResult> result;
    std::function<void(const JobResult&)> keep = [this](const JobResult& ended) { result = ended; };
};

TEST_F(JobRunnerTest, AJobsResultReachesItsHandlerAndASecondJobWaitsForIt) {
    const bool started = jobs.start(
        JobKind::conversion, [] { return std::string("converting"); },
        [](const JobContext& on) -> JobResult {
            on.progress(40);
            return ConversionOutput{"out.blf", 7};
        },
        keep);
    ASSERT_TRUE(started);
    EXPECT_EQ(context.status(), "converting");
    EXPECT_EQ(jobs.status_line(), "converting");
    // The first job's work may be over by now, yet it still counts as running, because its end is
    // taken in only when events are delivered.
    EXPECT_FALSE(jobs.start(
        JobKind::report, [] { return std::string("second"); }, nullptr, nullptr))
        << "one job at a time";
    finish();
    ASSERT_TRUE(result.has_value());
    const auto* output = std::get_if<ConversionOutput>(&*result);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->output_path, "out.blf");
    EXPECT_EQ(output->count, 7);
    EXPECT_EQ(view.progress, 100);
    EXPECT_TRUE(view.completed);
    EXPECT_EQ(jobs.running(), JobKind::none);
}

TEST_F(JobRunnerTest, ACancelledJobEndsAsCancelledWithTheBarEmpty) {
    jobs.start(
        JobKind::report, [] { return std::string("generating"); },
        [](const JobContext& on) -> JobResult {
            // The loop never returns, so the one way out is an exception from check_stop() once
            // cancel() has asked for the stop.
            while (true) {
                on.check_stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        keep);
    jobs.cancel();
    finish();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(std::holds_alternative<JobCancelled>(*result));
    EXPECT_EQ(view.progress, 0);
    EXPECT_FALSE(view.completed);
    EXPECT_FALSE(jobs.busy());
}

TEST_F(JobRunnerTest, AThrowingJobEndsAsFailedWithItsException) {
    jobs.start(
        JobKind::report, [] { return std::string("generating"); },
        [](const JobContext&) -> JobResult { throw IoError("disk full"); }, keep);
    finish();
    ASSERT_TRUE(result.has_value());
    const auto* failed = std::get_if<JobFailed>(&*result);
    ASSERT_NE(failed, nullptr);
    // The exception crosses from the worker as an exception_ptr; rethrowing it shows that its type
    // was kept.
    EXPECT_THROW(std::rethrow_exception(failed->failure), IoError);
    EXPECT_EQ(view.progress, 0);
}

TEST_F(JobRunnerTest, AfterTheCloseNothingIsHandled) {
    jobs.start(
        JobKind::report, [] { return std::string("generating"); },
        [](const JobContext& on) -> JobResult {
            on.progress(50);
            return ReportOutput{"r.html", {}};
        },
        keep);
    jobs.shutdown();
    EXPECT_EQ(jobs.workers_running(), 0u);
    // The worker may have posted its progress and its end before the shutdown; such events are
    // dropped, not handed out.
    jobs.deliver_events([](const WindowEvent&) { FAIL() << "delivered after the close"; });
    EXPECT_FALSE(result.has_value());
}

}  // namespace
}  // namespace tolvane::app::test
