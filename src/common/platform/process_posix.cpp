#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "common/errors.hpp"
#include "common/platform/process.hpp"
#include "common/platform/system_cause_of.hpp"
#include "common/system_cause.hpp"

extern char** environ;

namespace tolvane::platform {
namespace {

struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

void start_process(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& working_folder) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    FileActions actions;
    int error = posix_spawn_file_actions_addchdir_np(&actions.actions, working_folder.c_str());
    // The program gets standard input, output and error, and no other open file of ours.
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&actions.actions, 3);
    pid_t child = 0;
    if (error == 0) error = posix_spawn(&child, program.c_str(), &actions.actions, nullptr, argv.data(), environ);
    if (error != 0)
        throw IoError(errno_text(error) + ": '" + program + "'",
                      system_failure_meaning(cause_of_errno(error), program, errno_text(error)));
    // Collected in the background so that the finished program leaves no zombie behind.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

}  // namespace tolvane::platform
