#pragma once
// The options of tolvane-can-cli and the typed view of a parsed command line.
#include <optional>
#include <string>
#include <vector>

#include "cli/argument_parser.hpp"
#include "cli/definition_files.hpp"

namespace tolvane::cli {

inline constexpr const char* kProgramName = "tolvane-can-cli";
inline constexpr const char* kDefaultOutput = "can_signals.html";

ArgumentParser build_argument_parser();

struct CommandLine {
    std::vector<std::string> logs;  // the parts of one recording, as given
    DefinitionFiles definitions;
    std::optional<std::string> signals;
    std::string output = kDefaultOutput;
    std::optional<double> time_start;
    std::optional<double> time_end;
    std::optional<int> channel;  // as typed, 1 to 8
    bool relative_time = false;
    bool list_signals = false;
    bool skip_short_frames = false;
};

// Reads the typed values out of an accepted parse; throws ArgumentError for --definition
// values that are no usable set of files (read_definition_values).
CommandLine to_command_line(const ParsedArguments& parsed);

}  // namespace tolvane::cli
