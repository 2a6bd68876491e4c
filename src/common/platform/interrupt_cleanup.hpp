#pragma once
// Files that must not outlive the process when a signal ends it: SIGINT (Ctrl+C), SIGTERM
// and, where they exist, SIGHUP (the terminal closed) and SIGQUIT.
#include <filesystem>

namespace tolvane::platform {

// While it lives, `path` is deleted should one of these signals end the process; the
// signal then ends it as it would have. Where the program has its own handler for
// a signal, or ignores it, that stays as it is.
class RemovedOnInterrupt {
public:
    explicit RemovedOnInterrupt(const std::filesystem::path& path);
    ~RemovedOnInterrupt();
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

private:
    int slot_;  // -1 when every slot was taken: the next run's clean-up is then the fallback
};

}  // namespace tolvane::platform
