#include "common/platform/default_application.hpp"

#include <cerrno>

#include "common/errors.hpp"
#include "common/file_io.hpp"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "common/platform/system_error_text.hpp"
#else
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;
#endif

namespace tolvane::platform {

#ifdef _WIN32

void open_with_default_application(const std::string& path) {
    const std::wstring wide = native_path(path).wstring();
    SetLastError(ERROR_SUCCESS);
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) return;
    // The shell leaves the system's own error code behind; its return value is coarser.
    DWORD code = GetLastError();
    if (code == ERROR_SUCCESS) code = result == 0 ? ERROR_OUTOFMEMORY : static_cast<DWORD>(result);
    throw_windows_error(code, path);
}

// Nothing is polled here, so the stop token is not used.
void open_with_default_application_and_wait(const std::string& path, const std::stop_token&) {
    open_with_default_application(path);  // the shell's verdict is its return value
}

#else
namespace {

pid_t start_opener(const std::string& path) {
    // A leading dash would read as an option of the opener.
    std::string argument = !path.empty() && path.front() == '-' ? "./" + path : path;
    // The array must end with a null pointer. It points into argument, which lives until the spawn
    // call has returned.
    std::vector<char*> argv{const_cast<char*>("xdg-open"), argument.data(), nullptr};
    pid_t child = 0;
    // The error number is the return value and not errno; the PATH is searched for the program.
    const int error = posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv.data(), environ);
    if (error != 0) throw_io_error("xdg-open", error);
    return child;
}

}  // namespace

void open_with_default_application(const std::string& path) {
    const pid_t child = start_opener(path);
    // The opener may run as long as the application it starts; reap it off the caller's thread.
    std::thread([child] {
        int status = 0;
        // Repeats when a signal interrupts the wait. Without the wait the finished child would
        // stay as a zombie while this program runs.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

void open_with_default_application_and_wait(const std::string& path, const std::stop_token& stop) {
    using namespace std::chrono_literals;
    const pid_t child = start_opener(path);
    int status = 0;
    while (true) {
        // WNOHANG returns 0 while the child still runs, which leads on to the stop check and the
        // 20 ms pause. A stop request is therefore noticed within about that time.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        // An interrupted call is simply tried again in the next round.
        if (done < 0 && errno != EINTR) throw_io_error("xdg-open", errno);
        if (stop.stop_requested()) return;  // the program is closing; the opener is left to itself
        std::this_thread::sleep_for(20ms);
    }
    // Only a normal exit with status 0 counts as success.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        throw IoError("xdg-open 以状态 " + std::to_string(code) + " 结束：'" + path + "'",
                      {"opener_exit_status", {{"program", "xdg-open"}, {"status", code}, {"path", path}}});
    }
    // Without WUNTRACED, waitpid reports only children that exited or were killed, so a signal
    // number is present here.
    const int signal_number = WTERMSIG(status);
    throw IoError("xdg-open 被信号 " + std::to_string(signal_number) + " 终止：'" + path + "'",
                  {"opener_killed", {{"program", "xdg-open"}, {"signal", signal_number}, {"path", path}}});
}

#endif

}  // namespace tolvane::platform
