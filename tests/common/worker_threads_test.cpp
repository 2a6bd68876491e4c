/*
 * Checks how the TOLVANE_CAN_THREADS setting and the processor count combine into a thread count.
 * Each case changes the process environment through a scoped guard, asks for the count, and
 * restores the variable before the next case.
 */
#include "common/worker_threads.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/platform/processors.hpp"
#include "scoped_environment.hpp"

namespace tolvane {
namespace {

// Sets TOLVANE_CAN_THREADS for one scope and puts back what was there.
class ThreadsSetting {
public:
    // A null value unsets the variable. The old text is copied first, because changing the
    // environment may invalidate the pointer from getenv.
    explicit ThreadsSetting(const char* value) {
        if (const char* old = std::getenv("TOLVANE_CAN_THREADS")) old_ = old;
        if (value)
            test::set_environment_variable("TOLVANE_CAN_THREADS", value);
        else
            test::unset_environment_variable("TOLVANE_CAN_THREADS");
    }
    ~ThreadsSetting() {
        if (old_)
            test::set_environment_variable("TOLVANE_CAN_THREADS", old_->c_str());
        else
            test::unset_environment_variable("TOLVANE_CAN_THREADS");
    }

private:
    // Empty means the variable was not set, which is different from set to "".
    std::optional<std::string> old_;
};

TEST(WorkerThreads, SettingOverridesTheProcessorCountWhenItIsAWholeNumber) {
    const unsigned processors = std::min(platform::available_processors(), kMaxWorkerThreads);
    EXPECT_GE(platform::available_processors(), 1u);
    struct Case {
        const char* setting;
        unsigned expected;
    };
    // A number too large to parse falls back to the processor count, while 100000 parses and is
    // capped at 256.
    for (const Case& c :
         {Case{nullptr, processors}, Case{"1", 1}, Case{"2", 2}, Case{"16", 16}, Case{"40", 40}, Case{"0", processors},
          Case{"-3", processors}, Case{"", processors}, Case{"4x", processors}, Case{" 4", processors},
          Case{"two", processors}, Case{"99999999999999999999", processors}, Case{"100000", 256}}) {
        ThreadsSetting setting(c.setting);
        EXPECT_EQ(worker_threads(), c.expected) << (c.setting ? c.setting : "(unset)");
    }
}

}  // namespace
}  // namespace tolvane
