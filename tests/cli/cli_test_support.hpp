#pragma once
// Small definition and log files, and two ways to run the command line on them:
// in-process through run() and as the built executable.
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
    result.status = tolvane::test::run_program(executable, arguments, directory.path(),
                                               directory.file("stdout.txt"), directory.file("stderr.txt"));
    result.out = tolvane::test::read_text_output(directory.file("stdout.txt"));
    result.err = tolvane::test::read_text_output(directory.file("stderr.txt"));
    return result;
}

}  // namespace tolvane::cli::test
