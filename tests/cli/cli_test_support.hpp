#pragma once
// Small definition and log files, and two ways to run the command line on them:
// in-process through run() and as the built executable.
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.hpp"
#include "common/file_io.hpp"
#include "temp_dir.hpp"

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

inline std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

// Runs `executable` (tolvane-can-cli unless told) in `directory`, capturing both streams in files there.
inline Result run_executable(const std::vector<std::string>& arguments, const tolvane::test::TempDir& directory,
                             const std::string& executable = TOLVANE_CLI_EXECUTABLE) {
    std::string command = "cd ";
    command += shell_quoted(directory.path());
    command += " && ";
    command += shell_quoted(executable);
    for (const auto& argument : arguments) {
        command += ' ';
        command += shell_quoted(argument);
    }
    command += " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    Result result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_file(directory.file("stdout.txt"));
    result.err = read_file(directory.file("stderr.txt"));
    return result;
}

}  // namespace tolvane::cli::test
