#pragma once
// Small definition and log files, and two ways to run the command line on them:
// in-process through run() and as the built executable.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.hpp"
#include "common/file_io.hpp"
#include "run_program.hpp"
#include "temp_dir.hpp"
#include "text_output.hpp"

namespace tolvane::cli::test {

// Engine (0x100) on CAN 1 and 2, Body (0x200) on both, OnlyTwo (0x300) on CAN 2 only.
inline constexpr const char* kDbc =
    "VERSION \"\"\n"
    "\n"
    "BO_ 256 Engine: 8 ECU\n"
    " SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" Vector__XXX\n"
    " SG_ Temp : 16|8@1- (1,-40) [-40|215] \"C\" Vector__XXX\n"
    "\n"
    "BO_ 512 Body: 2 ECU\n"
    " SG_ Door : 0|1@1+ (1,0) [0|1] \"\" Vector__XXX\n"
    "\n"
    "BO_ 768 OnlyTwo: 1 ECU\n"
    " SG_ Level : 0|8@1+ (1,0) [0|255] \"\" Vector__XXX\n";

inline constexpr const char* kAsc =
    "date Wed Aug 23 10:23:45.123 am 2023\n"
    "base hex  timestamps absolute\n"
    "Begin Triggerblock Wed Aug 23 10:23:45.123 am 2023\n"
    "   0.010000 1  100  Rx   d 8 10 00 20 00 00 00 00 00\n"
    "   1.000000 2  100  Rx   d 8 20 00 30 00 00 00 00 00\n"
    "   2.000000 2  300  Rx   d 1 07\n"
    "   5.000000 1  200  Rx   d 2 01 00\n"
    "   6.000000 2  200  Tx   d 2 00 00\n"
    "End TriggerBlock\n";

// A working folder holding signals.dbc (kDbc) and drive.asc (kAsc) for runs of the program.
class ProgramFolderTest : public testing::Test {
protected:
    tolvane::test::TempDir dir;
    void SetUp() override {
        dir.write("signals.dbc", kDbc);
        dir.write("drive.asc", kAsc);
    }
};

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

inline Result run_in_process(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    Result result;
    result.status = run(arguments, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// Runs `executable` (tolvane-can-cli unless told) in `directory`, capturing both streams in files there.
inline Result run_executable(const std::vector<std::string>& arguments, const tolvane::test::TempDir& directory,
                             const std::string& executable = TOLVANE_CLI_EXECUTABLE) {
    Result result;
    result.status = tolvane::test::run_program(executable, arguments, directory.path(), directory.file("stdout.txt"),
                                               directory.file("stderr.txt"));
    result.out = tolvane::test::read_text_output(directory.file("stdout.txt"));
    result.err = tolvane::test::read_text_output(directory.file("stderr.txt"));
    return result;
}

#ifndef _WIN32
// Runs with two users and through a shell: POSIX only.
using tolvane::test::shell_quoted;

// A user other than the one running the tests, for runs that need two (files owned by
// someone else); only root can switch to it.
inline constexpr int kOtherUser = 65534;
inline bool can_switch_user() { return ::geteuid() == 0; }

// Runs a shell command line, returning its exit status.
inline int run_shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The shell words that run what follows them as kOtherUser.
inline std::string as_other_user() {
    const std::string id = std::to_string(kOtherUser);
    return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
}

// The shell words that start tolvane-can-cli with `arguments`, as kOtherUser when asked.
inline std::string executable_command(const std::vector<std::string>& arguments, bool other_user = false) {
    std::string command = other_user ? as_other_user() : "";
    command += shell_quoted(TOLVANE_CLI_EXECUTABLE);
    for (const auto& argument : arguments) command += ' ' + shell_quoted(argument);
    return command;
}

// Runs tolvane-can-cli in `directory` with the streams captured in a folder of their own,
// so that the working folder may be closed to the user; `standard_output` replaces the
// captured standard output when given (such as "/dev/full").
inline Result run_executable_in(const std::vector<std::string>& arguments, const tolvane::test::TempDir& directory,
                                bool other_user = false, const std::string& standard_output = "") {
    tolvane::test::TempDir capture;
    std::filesystem::permissions(capture.path(), std::filesystem::perms::all);
    const std::string out_path = standard_output.empty() ? capture.file("stdout.txt") : standard_output;
    Result result;
    result.status =
        run_shell("cd " + shell_quoted(directory.path()) + " && " + executable_command(arguments, other_user) + " >" +
                  shell_quoted(out_path) + " 2>" + shell_quoted(capture.file("stderr.txt")));
    if (standard_output.empty()) result.out = read_file(out_path);
    result.err = read_file(capture.file("stderr.txt"));
    return result;
}
#endif

}  // namespace tolvane::cli::test
